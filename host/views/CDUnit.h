#pragma once
// Click throttling: a cooldown on game time (seconds since start, following the time scale), and the
// pooled click handler the script-bound views attach to buttons, toggles and short presses.

#include <memory>
#include <vector>

#include "engine/script/LuaState.h"

namespace LuaFramework {

class CDUnit {
public:
    CDUnit() = default;
    explicit CDUnit(float interval) : Interval(interval) {}
    virtual ~CDUnit() = default;

    void Trigger();
    void Reset() { _prevTime = 0.0f; }
    // True while less than Interval has passed since the last trigger.
    bool IsInCountDown() const;

    float Interval = 1.0f;

protected:
    float _prevTime = 0.0f;
};

class DelayLuaFun : public CDUnit, public std::enable_shared_from_this<DelayLuaFun> {
public:
    DelayLuaFun() = default;

    // A handler from the pool, a new one when the pool is empty.
    static std::shared_ptr<DelayLuaFun> Get();
    // Back to the pool, without its function.
    void Release();
    static void _Clear(DelayLuaFun* handler);

    // Refused while the client resets (with a warning); else allowed when throttling is off or a
    // whole Interval has passed since the last accepted click.
    bool CanInvoke() const;
    // When allowed: calls the function (when there is one), then stamps the click time. A script
    // error is thrown as engine::LuaException; the click time is then not stamped.
    void Invoke(const std::vector<engine::LuaValue>& args);
    // As above for toggles, with their own time and a strict comparison; true when accepted.
    bool CanInvokeToggle() const;
    bool InvokeToggle(const std::vector<engine::LuaValue>& args);

    float LastTriggerTime() const { return _prevTime; }
    float LastToggleTime() const { return lastToggleTime_; }

    engine::LuaFunction Func;
    bool EnableDelay = true;

    // Handlers waiting in the pool, and emptying it (teardown of tests; the world reset does it too).
    static size_t PoolSize();
    static void ClearPool();

private:
    float lastToggleTime_ = 0.0f;
};

}  // namespace LuaFramework
