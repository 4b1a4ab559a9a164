#include "host/timer/ScriptTimer.h"

#include <utility>

namespace LuaFramework {

std::shared_ptr<const ScriptTimer::OnTimeCallback>& ScriptTimer::SharedCallback() {
    static std::shared_ptr<const OnTimeCallback> callback;
    return callback;
}

void ScriptTimer::RegisterOnTimeCallback(OnTimeCallback callback) {
    if (callback)
        SharedCallback() = std::make_shared<const OnTimeCallback>(std::move(callback));
    else
        SharedCallback().reset();
}

bool ScriptTimer::HasOnTimeCallback() { return SharedCallback() != nullptr; }

uint64_t ScriptTimer::Register(uint64_t timePoint) {
    _time_points.insert(timePoint);
    return timePoint;
}

void ScriptTimer::Reset() { _time_points.clear(); }

void ScriptTimer::Step(uint64_t frame, uint64_t& prevFrame, int32_t& logicFrame) {
    // Unsigned on purpose: at most one logic frame per step, however far the steps jumped.
    if (frame - prevFrame < INTERVAL) return;
    prevFrame += INTERVAL;
    // Wraps like the 32-bit counter it is.
    logicFrame = static_cast<int32_t>(static_cast<uint32_t>(logicFrame) + 1u);
    FireDue(static_cast<uint64_t>(static_cast<int64_t>(logicFrame)));
}

void ScriptTimer::FireDue(uint64_t now) {
    while (!_time_points.empty()) {
        const uint64_t point = *_time_points.begin();  // the set is ordered: the smallest is the first due
        if (point > now) return;
        // Held for the call, so that the callback may replace itself while it runs.
        const std::shared_ptr<const OnTimeCallback> callback = SharedCallback();
        if (!callback) return;
        (*callback)(static_cast<double>(point), _scalable);
        // By value: the callback may have registered or reset points meanwhile.
        _time_points.erase(point);
    }
}

}  // namespace LuaFramework
