/*
 * Drives the shared step logic from unscaled fixed updates, counting in LogicFrame.
 */
#include "host/timer/NormalScriptTimer.h"

namespace LuaFramework {

void NormalScriptTimer::OnUnscaledFixedUpdate(uint64_t frame) { Step(frame, PrevFrame, LogicFrame); }

}  // namespace LuaFramework
