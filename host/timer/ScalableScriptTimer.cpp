/*
 * Drives the shared step logic from scaled fixed updates, counting in BattleLogicFrame.
 */
#include "host/timer/ScalableScriptTimer.h"

namespace LuaFramework {

void ScalableScriptTimer::OnScaledFixedUpdate(uint64_t frame) { Step(frame, PrevFrame, BattleLogicFrame); }

}  // namespace LuaFramework
