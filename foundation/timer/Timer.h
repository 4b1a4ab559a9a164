#pragma once
// A countdown with an optional holding phase and repeat interval, driven by the delta times its
// owner feeds it, and the per-owner list that advances such timers once per frame. Times are
// seconds as 32-bit floats.

#include <any>
#include <functional>
#include <memory>
#include <vector>

namespace GameBase {

using EventHandler = std::function<void()>;
// Receives the timer's ParaObject (an engine object handle, for instance).
using EventHandlerPara = std::function<void(const std::any&)>;

// A list of callbacks run in the order they were added. An invocation runs the handlers present
// when it started; handlers added or a clear asked for by a callback take effect when it ends, in
// the order they were asked for. No allocation unless the list changes.
template <typename Handler>
class EventList {
public:
    EventList& operator+=(Handler h) {
        if (!h) return *this;
        if (depth_ > 0) {
            pending_.push_back(std::move(h));
        } else {
            handlers_.push_back(std::move(h));
        }
        return *this;
    }
    void Clear() {
        if (depth_ > 0) {
            pending_.push_back(nullptr);  // marks the clear among the pending additions
        } else {
            handlers_.clear();
        }
    }
    bool Empty() const { return handlers_.empty(); }
    template <typename... Args>
    void Invoke(const Args&... args) {
        ++depth_;
        struct Done {
            EventList* list;
            ~Done() {
                if (--list->depth_ == 0) list->ApplyPending();
            }
        } done{this};
        const size_t n = handlers_.size();
        for (size_t i = 0; i < n; ++i) handlers_[i](args...);
    }

private:
    void ApplyPending() {
        for (Handler& h : pending_) {
            if (h) {
                handlers_.push_back(std::move(h));
            } else {
                handlers_.clear();
            }
        }
        pending_.clear();
    }

    std::vector<Handler> handlers_;
    std::vector<Handler> pending_;
    int depth_ = 0;
};

class Timer {
public:
    // Runs; interval and its counter -1 (every update once triggered).
    Timer(float trigger, float hold);
    // Runs; the interval counter starts at the interval, so the first firing comes with the first
    // update after the trigger.
    Timer(float trigger, float hold, float interval);
    virtual ~Timer() = default;

    void Restart(float trigger, float hold, float interval);
    bool IsFinish() const { return !m_bTricking; }
    virtual void Stop();

    void ResetTriggerTime(float s);
    float GetTriggerTime() const { return m_fTriggerTime; }
    float GetTriggerReleaseTime() const { return m_fTriggerTime - m_fCurTriggerTime; }
    void ResetHoldTime(float s);
    float GetHoldReleaseTime() const { return m_fHoldTime - m_fCurHoldTime; }

    void Update(float _fDeltaTime);
    void Do(float _fDeltaTime);

    EventList<EventHandler> EventInit;
    EventList<EventHandler> EventEnd;
    EventList<EventHandler> EventUpdate;
    EventList<EventHandlerPara> EventUpdatePara;
    std::any ParaObject;

protected:
    virtual void OnInit() {}
    virtual void OnEnd() {}
    virtual void OnUpdate(float _fDeltaTime) {}
    void ReportEnd();

    bool m_bTricking = true;
    float m_fCurTriggerTime = 0;
    float m_fTriggerTime = 0;
    float m_fHoldTime = 0;
    float m_fCurHoldTime = 0;
    float m_fIntervalTime = -1;
    float m_fCurIntervalTime = -1;
    bool m_bInit = false;
    bool m_bEnd = false;

public:
    // Read access for owners and tests.
    float CurTriggerTime() const { return m_fCurTriggerTime; }
    float CurHoldTime() const { return m_fCurHoldTime; }
    float CurIntervalTime() const { return m_fCurIntervalTime; }
    float IntervalTime() const { return m_fIntervalTime; }
};

using TimerPtr = std::shared_ptr<Timer>;

class TimerMgr {
public:
    TimerMgr() = default;

    // `event` runs once, `trigger` seconds after the timer was added.
    TimerPtr Wait(float trigger, EventHandler event);
    // `event` runs every update from the trigger until the hold time has passed.
    TimerPtr Wait(float trigger, float hold, EventHandler event);
    TimerPtr Wait(float trigger, float hold, float interval, EventHandler event);
    // The same, passing `para` to the event at each firing.
    TimerPtr Wait(float trigger, std::any para, EventHandlerPara event);
    TimerPtr Wait(float trigger, float hold, std::any para, EventHandlerPara event);
    TimerPtr Wait(float trigger, float hold, float interval, std::any para, EventHandlerPara event);

    void AddTimer(TimerPtr timer);
    // Advances every timer; true when the list is empty afterwards.
    bool OnUpdate(float _fDeltaTime);
    void Clear();
    void Clear(const TimerPtr& timer);
    // Stops and removes, from the last to the first, every timer still waiting at least `_fTime`.
    void Clear(float _fTime);
    void StopAll();
    void Foreach(const std::function<void(const TimerPtr&)>& func);
    void ForceExecuteNow();

    size_t Count() const { return m_kTimers.size(); }

private:
    std::vector<TimerPtr> m_kTimers;
};

}  // namespace GameBase
