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
    static inline Slot<bool()> sdkIsLogoutSucc{"FrameServices.sdkIsLogoutSucc", "platform (SDK bridge)"};
    static inline Slot<bool()> sdkIsSwitchAcc{"FrameServices.sdkIsSwitchAcc", "platform (SDK bridge)"};
    static inline Slot<void()> sdkClearSwitchAcc{"FrameServices.sdkClearSwitchAcc", "platform (SDK bridge)"};
    // Clears the SDK's login state, the logout and account-switch flags among it.
    static inline Slot<void()> sdkInitialize{"FrameServices.sdkInitialize", "platform (SDK bridge)"};

    // Starts a logout through the start-up module; returns at once.
    static inline Slot<void()> startUpLogout{"FrameServices.startUpLogout", "startup (StartUpModule)"};

    // Game manager start: device performance report, tween defaults (linear easing, target supervision),
    // screen kept awake, no depth texture for the pipeline, GPU class.
    static inline Slot<void()> performanceReport{"FrameServices.performanceReport", "platform (device performance)"};
    static inline Slot<void()> tweenDefaults{"FrameServices.tweenDefaults", "ui (tweens)"};
    static inline Slot<void()> keepScreenAwake{"FrameServices.keepScreenAwake", "platform (device)"};
    static inline Slot<void()> noDepthTexture{"FrameServices.noDepthTexture", "render (pipeline)"};
    static inline Slot<void()> setGpuType{"FrameServices.setGpuType", "platform (device)"};

    // On resume: restore the scaled resolution.
    static inline Slot<void()> keepResolution{"FrameServices.keepResolution", "platform (device)"};

    // When the scripts report readiness: analytics end of initialisation, screen-tap effect.
    static inline Slot<void()> analyticsInitEnd{"FrameServices.analyticsInitEnd", "platform (analytics)"};
    static inline Slot<void()> createClickEffect{"FrameServices.createClickEffect", "effects (screen-tap effect)"};
};

}  // namespace LuaFramework
