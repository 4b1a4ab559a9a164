#pragma once
// Wires the small interface components into the client: their names for templates. Called after the
// interface root is installed.

namespace YarvGame::UI {

void InstallUiWidgets();

}  // namespace YarvGame::UI
