#pragma once
// Logic frames on scaled steps: time that follows the time scale, for battles.

#include <cstdint>

#include "host/timer/ScriptTimer.h"

namespace LuaFramework {

class ScalableScriptTimer final : public ScriptTimer {
public:
    ScalableScriptTimer() : ScriptTimer(true) {}

    void OnScaledFixedUpdate(uint64_t frame) override;

    int32_t GetBattleLogicFrame() const { return BattleLogicFrame; }

    uint64_t PrevFrame = 0;
    int32_t BattleLogicFrame = 0;
};

}  // namespace LuaFramework
