#include "ui_widgets/install/InstallUiWidgets.h"

#include "ui_widgets/atlas/AtlasComponents.h"
#include "ui_widgets/text/TextComponents.h"
#include "ui_widgets/widgets/WidgetComponents.h"

namespace YarvGame::UI {

void InstallUiWidgets() {
    RegisterWidgetComponents();
    UIWidgets::RegisterAtlasComponents();
    UIWidgets::RegisterTextComponents();
}

}  // namespace YarvGame::UI
