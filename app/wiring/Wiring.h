#pragma once
// The client put together: each folder built so far fills the slots of what it provides.

namespace app {

// Calls the installers bottom first; the start-up sequence creates the game manager and the facade that
// use what they fill. The client calls it once, before its deployment settings are applied.
void InstallBuiltFolders();

}  // namespace app
