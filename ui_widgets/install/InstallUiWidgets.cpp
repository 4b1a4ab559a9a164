#include "ui_widgets/install/InstallUiWidgets.h"

#include "ui_widgets/graphics/GraphicsComponents.h"
#include "ui_widgets/widgets/WidgetComponents.h"

namespace YarvGame::UI {

void InstallUiWidgets() {
    RegisterWidgetComponents();
    RegisterGraphicsComponents();
}

}  // namespace YarvGame::UI
