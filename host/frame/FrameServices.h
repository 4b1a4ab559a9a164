#pragma once
// Calls the frame makes into subsystems built above it (platform SDK, start-up, device,
// analytics, tweens, effects, rendering). Each of those fills its slot when it starts; an empty
// slot is skipped, so the frame runs on its own before they exist.

#include <functional>

namespace LuaFramework {

struct FrameServices {
    // Platform SDK account state, read every frame.
    std::function<bool()> sdkIsLogoutSucc;
    std::function<bool()> sdkIsSwitchAcc;
    std::function<void()> sdkClearSwitchAcc;
    // Clears the SDK's login state, the logout and account-switch flags among it.
    std::function<void()> sdkInitialize;

    // Starts a logout through the start-up module; returns at once.
    std::function<void()> startUpLogout;

    // Game manager start: device performance report, tween defaults (linear easing, target
    // supervision), screen kept awake, no depth texture for the pipeline, GPU class.
    std::function<void()> performanceReport;
    std::function<void()> tweenDefaults;
    std::function<void()> keepScreenAwake;
    std::function<void()> noDepthTexture;
    std::function<void()> setGpuType;

    // On resume: restore the scaled resolution.
    std::function<void()> keepResolution;

    // When the scripts report readiness: analytics end of initialisation, screen-tap effect.
    std::function<void()> analyticsInitEnd;
    std::function<void()> createClickEffect;

    static FrameServices& Get();
    // Empties every slot (teardown of tests).
    static void Reset();
};

}  // namespace LuaFramework
