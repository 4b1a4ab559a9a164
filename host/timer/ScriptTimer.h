#pragma once
// Logic-frame timers for the scripts: a logic frame is counted every third fixed step, and each
// time point (a logic-frame number) the scripts register is reported once when its frame comes.

#include <cstdint>
#include <functional>
#include <memory>
#include <set>

#include "host/frame/GameModule.h"

namespace LuaFramework {

class ScriptTimer : public GameModule {
public:
    static constexpr uint64_t INTERVAL = 3;  // fixed steps per logic frame

    // (time point, scalable): the one callback both timers report to.
    using OnTimeCallback = std::function<void(double, bool)>;

    // Replaces the shared callback; an empty one unregisters it.
    static void RegisterOnTimeCallback(OnTimeCallback callback);
    static bool HasOnTimeCallback();

    // Adds a pending point (held once) and returns it.
    uint64_t Register(uint64_t timePoint);
    // Drops every pending point; the counters keep running.
    void Reset();

    bool IsScalable() const { return _scalable; }
    size_t PendingCount() const { return _time_points.size(); }

protected:
    explicit ScriptTimer(bool scalable) : _scalable(scalable) {}

    // One fixed step of the timer's clock (scaled or unscaled, as the timer is): every INTERVAL steps counts
    // a logic frame in `logicFrame` and reports the points due by then.
    void Step(uint64_t frame, uint64_t& prevFrame, int32_t& logicFrame);

    // Reports and removes every pending point at or below `now`, including points the callback
    // itself registers while this runs. Without a callback the points stay pending until one is
    // registered, so nothing the scripts asked for is lost.
    void FireDue(uint64_t now);

    std::set<uint64_t> _time_points;
    bool _scalable;

private:
    static std::shared_ptr<const OnTimeCallback>& SharedCallback();
};

}  // namespace LuaFramework
