#pragma once
// Logic frames on unscaled steps: wall-clock time for interface and world logic.

#include <cstdint>

#include "host/timer/ScriptTimer.h"

namespace LuaFramework {

class NormalScriptTimer final : public ScriptTimer {
public:
    NormalScriptTimer() : ScriptTimer(false) {}

    void OnUnscaledFixedUpdate(uint64_t frame) override;

    int32_t GetLogicFrame() const { return LogicFrame; }

    uint64_t PrevFrame = 0;
    int32_t LogicFrame = 0;
};

}  // namespace LuaFramework
