#pragma once
// The manager "TimeManager": runs its timer events every `interval` seconds of scaled time.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/routine/Routine.h"
#include "host/frame/Base.h"

namespace LuaFramework {

class ITimerBehaviour {
public:
    virtual ~ITimerBehaviour() = default;
    virtual void TimerUpdate() = 0;
};

class TimerInfo {
public:
    TimerInfo(std::string className, std::shared_ptr<ITimerBehaviour> target)
        : target(std::move(target)), className(std::move(className)) {}

    int64_t tick = 0;
    bool stop = false;
    bool delete_ = false;  // `delete` in the scripts' view; a keyword here
    std::shared_ptr<ITimerBehaviour> target;
    std::string className;
};

class TimerManager : public Manager {
public:
    void Start() override;

    float Interval() const { return interval; }
    void SetInterval(float value) { interval = value; }

    // Sets the interval and starts another repeating Run, the first at once. A value that is
    // not zero and not above 0.00001 s is refused with an error; zero runs once.
    void StartTimer(float value);
    // Cancels every repeating Run.
    void StopTimer();

    void AddTimerEvent(const std::shared_ptr<TimerInfo>& info);
    void RemoveTimerEvent(const std::shared_ptr<TimerInfo>& info);
    void StopTimerEvent(const std::shared_ptr<TimerInfo>& info);
    void ResumeTimerEvent(const std::shared_ptr<TimerInfo>& info);

    void Run();

    float interval = 0;
    std::vector<std::shared_ptr<TimerInfo>> objects;

private:
    std::shared_ptr<TimerInfo>* Find(const std::shared_ptr<TimerInfo>& info);
    std::vector<engine::RoutineHandle> repeats_;
};

}  // namespace LuaFramework
