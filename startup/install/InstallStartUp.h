#pragma once
// Wires the start-up module into the running client: the frame's start-up logout and the bundle
// download receiver's message box reach it through these slots.

namespace YarvGame::StartUp {

void InstallStartUp();

}  // namespace YarvGame::StartUp
