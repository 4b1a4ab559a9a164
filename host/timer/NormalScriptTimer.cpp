#include "host/timer/NormalScriptTimer.h"

namespace LuaFramework {

void NormalScriptTimer::OnUnscaledFixedUpdate(uint64_t frame) {
    // Unsigned on purpose: at most one logic frame per step, however far the steps jumped.
    if (frame - PrevFrame < INTERVAL) return;
    PrevFrame += INTERVAL;
    // Wraps like the 32-bit counter it is.
    LogicFrame = static_cast<int32_t>(static_cast<uint32_t>(LogicFrame) + 1u);
    FireDue(static_cast<uint64_t>(static_cast<int64_t>(LogicFrame)));
}

}  // namespace LuaFramework
