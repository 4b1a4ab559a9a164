#pragma once
// Start-up step 1: the splash sequence of "logo_config.json", shown on the built-in logo panel.
//
// A missing or unreadable configuration, or a panel that cannot be made, is logged with code 10101 and
// ends the step: start-up goes on without logos rather than waiting at a blank screen. Main thread only.

#include <vector>

#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "startup/framework/StartUpStep.h"
#include "startup/steps/UI_Logo_Ctrl.h"

namespace YarvGame::StartUp {

class StepShowLogo : public StartUpStep {};

class SubStepShowLogo : public GuardedSubStep, public IStartUpStepAction {
public:
    static constexpr const char* kConfigFile = "logo_config.json";

    void Start() override;
    // Makes the panel and starts its sequence; false (logged) when the panel cannot be made.
    bool ShowLogoUI(std::vector<LogoConfig> configs);
    void OnSuccess() override { FinishAndPause(); }
    void OnFailure() override {}
    void OnDestroy() override { hasDestroy = true; }

    ShowOneLogoCallBack showOneLogoCallBack;
    AlignBGCallBack alignBGCallBack;
    CustomWaitCallBack customWaitCallBack;
    // Set once a logo sub-step is destroyed with the start-up module; the sequence's end then does nothing.
    static inline bool hasDestroy = false;

    // The panel while it shows (tests and diagnostics).
    engine::SceneObject* Panel() const { return panel_.Get(); }

private:
    void Fail(const std::string& cause);

    engine::Handle<engine::SceneObject> panel_;
};

}  // namespace YarvGame::StartUp
