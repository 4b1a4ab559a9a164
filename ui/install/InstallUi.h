#pragma once
// Wires the interface folders into the running client: the built-in UI canvas, the game manager's
// "UIManager" module, the facade's "PanelManager" manager and the rectangle layout the component
// helpers stretch with.

namespace YarvGame::UI {

void InstallUi();

}  // namespace YarvGame::UI
