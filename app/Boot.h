#pragma once
// Puts the start-up controller to work in the running client: the built-in resources it loads, the login
// scene, the bundle configuration and the controller on "StartUp", with a console line per stage as the
// funnel reports it.

#include <string>

namespace app {

struct BootSettings {
    // Identities the package supplies ("app_settings.json"); empty when it names none.
    std::string analyticsAppId;
    std::string crashReportAppId;
};

// Reads "app_settings.json" of the package; a missing file leaves the defaults, a bad one is an error line
// and false.
bool LoadBootSettings(const std::string& packageDir, BootSettings& settings);

// Registers what the controller loads and creates it; its first frame is the next one. Prints one line
// per funnel stage from then on.
void BootStartUp(const BootSettings& settings);

// "step <n>" for a funnel stage id (1xxyyy: step xx), or "" for an id outside the start-up range.
std::string StageStep(int id);

}  // namespace app
