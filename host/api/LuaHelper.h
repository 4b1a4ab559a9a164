#pragma once
// The scripts' service facade: each operation forwards to one native service and adapts its arguments
// between the scripts and that service. Native code calls a few of them too.

#include <cstdint>

#include "engine/wiring/Slot.h"

namespace LuaFramework {

class LuaHelper {
public:
    // The server clock in whole seconds (its milliseconds divided by 1000, truncated).
    static uint64_t GetCurTime();
    // The configuration variant is a review one: its name holds "review" or "_sp" (case as written).
    static bool IsReviewMode();

    // Configures the automatic landscape flip: on or off, seconds between checks, the acceleration that flips.
    static void SetScreenOrientationConfig(bool iEnable, float fCheckOffTime, float fSensitivity);
    // The orientation control's GetInst().SetConfig; while empty the configuration is dropped with a warning.
    static inline engine::Slot<void(bool iEnable, float fCheckOffTime, float fSensitivity)> screenOrientationConfig{
        "LuaHelper.screenOrientationConfig", "platform (ScreenOrientationControl)"};
};

}  // namespace LuaFramework
