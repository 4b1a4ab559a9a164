#pragma once
// Calls the frame makes into subsystems built above it (platform SDK, start-up, device, analytics, tweens,
// effects, rendering). Each of those fills its slot when it starts; an empty slot is skipped, so the frame
// runs on its own before they exist.

#include "engine/wiring/Slot.h"

namespace LuaFramework {

struct FrameServices {
    template <class F>
    using Slot = engine::Slot<F>;

    // Platform SDK account state, read every frame.
    static inline Slot<bool()> sdkIsLogoutSucc{"FrameServices.sdkIsLogoutSucc", "yarv_platform_sdk"};
    static inline Slot<bool()> sdkIsSwitchAcc{"FrameServices.sdkIsSwitchAcc", "yarv_platform_sdk"};
    static inline Slot<void()> sdkClearSwitchAcc{"FrameServices.sdkClearSwitchAcc", "yarv_platform_sdk"};
    // Clears the SDK's login state, the logout and account-switch flags among it.
    static inline Slot<void()> sdkInitialize{"FrameServices.sdkInitialize", "yarv_platform_sdk"};

    // Starts a logout through the start-up module; returns at once.
    static inline Slot<void()> startUpLogout{"FrameServices.startUpLogout", "yarv_startup_framework"};

    // Game manager start: device performance report, screen kept awake, no depth texture for the pipeline,
    // GPU class.
    static inline Slot<void()> performanceReport{"FrameServices.performanceReport", "yarv_platform_analytics"};
    static inline Slot<void()> keepScreenAwake{"FrameServices.keepScreenAwake", "yarv_platform_device"};
    static inline Slot<void()> noDepthTexture{"FrameServices.noDepthTexture", "yarv_render_features"};
    static inline Slot<void()> setGpuType{"FrameServices.setGpuType", "yarv_platform_device"};

    // On resume: restore the scaled resolution.
    static inline Slot<void()> keepResolution{"FrameServices.keepResolution", "yarv_platform_device"};

    // When the scripts report readiness: analytics end of initialisation, screen-tap effect.
    static inline Slot<void()> analyticsInitEnd{"FrameServices.analyticsInitEnd", "yarv_platform_analytics"};
    static inline Slot<void()> createClickEffect{"FrameServices.createClickEffect", "yarv_effects_ui"};
};

}  // namespace LuaFramework
