#include "ui_widgets/install/InstallUiWidgets.h"

#include "ui_widgets/widgets/WidgetComponents.h"

namespace YarvGame::UI {

void InstallUiWidgets() { RegisterWidgetComponents(); }

}  // namespace YarvGame::UI
