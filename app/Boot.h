#pragma once
// Puts the start-up controller to work in the running client: the built-in resources it loads, the login
// scene, the bundle configuration and the controller on "StartUp", with the console lines of
// ConsoleReporter.h.

#include "app/BootSettings.h"

namespace app {

// Registers what the controller loads and creates it; its first frame is the next one. Prints the
// console's lines from then on.
void BootStartUp(const BootSettings& settings);

}  // namespace app
