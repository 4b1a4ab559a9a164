#include "host/timer/ScalableScriptTimer.h"

namespace LuaFramework {

void ScalableScriptTimer::OnScaledFixedUpdate(uint64_t frame) {
    // Unsigned on purpose: at most one logic frame per step, however far the steps jumped.
    if (frame - PrevFrame < INTERVAL) return;
    PrevFrame += INTERVAL;
    // Wraps like the 32-bit counter it is.
    BattleLogicFrame = static_cast<int32_t>(static_cast<uint32_t>(BattleLogicFrame) + 1u);
    FireDue(static_cast<uint64_t>(static_cast<int64_t>(BattleLogicFrame)));
}

}  // namespace LuaFramework
