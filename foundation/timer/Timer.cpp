/*
 * Drives timers from the delta times passed in. TimerMgr::OnUpdate calls Update on the running
 * timers; Update waits out the trigger time, then counts the hold time and fires through Do, which
 * runs the virtual hooks and the event lists. m_bTricking is the running flag that links the two
 * classes: while it is false, Update does nothing and the manager's next pass drops the timer.
 */
#include "foundation/timer/Timer.h"

#include <algorithm>

#include "engine/log/Log.h"

namespace GameBase {
namespace {
constexpr double kTriggerTolerance = 0.00001;  // compared in double precision
constexpr float kTolerance = 0.0001f;          // hold and interval comparisons
}  // namespace

Timer::Timer(float trigger, float hold)
    : m_fTriggerTime(trigger), m_fHoldTime(hold), m_fIntervalTime(-1), m_fCurIntervalTime(-1) {}

Timer::Timer(float trigger, float hold, float interval) : Timer(trigger, hold) { Restart(trigger, hold, interval); }

void Timer::Restart(float trigger, float hold, float interval) {
    m_bTricking = true;
    m_fTriggerTime = trigger;
    m_fCurTriggerTime = 0;
    m_fHoldTime = hold;
    m_fCurHoldTime = 0;
    m_fIntervalTime = interval;
    m_fCurIntervalTime = interval;
    // A restarted timer reports its start and end again.
    m_bInit = false;
    m_bEnd = false;
}

// Clears the flag and nothing else: when called between updates, the end callbacks do not follow,
// because Update returns before reaching ReportEnd.
void Timer::Stop() { m_bTricking = false; }

void Timer::ResetTriggerTime(float s) {
    m_fTriggerTime = s;
    m_fCurTriggerTime = 0;
}

void Timer::ResetHoldTime(float s) {
    m_fHoldTime = s;
    m_fCurHoldTime = 0;
}

void Timer::Update(float dt) {
    if (!m_bTricking) return;
    if (static_cast<double>(m_fCurTriggerTime) + kTriggerTolerance >= static_cast<double>(m_fTriggerTime)) {
        // A hold below -0.0001 never runs out. A hold of 0 runs out on the first triggered update,
        // and without an interval Do still runs once after that, which makes a one-shot.
        if (!(m_fHoldTime + kTolerance < 0)) {
            if (m_fCurHoldTime + kTolerance >= m_fHoldTime) m_bTricking = false;
        }
        // Counted before Do, so a callback that resets the hold time leaves it at 0, not at dt.
        m_fCurHoldTime += dt;
        // Zero or negative intervals must stay out of the loop below: subtracting them would never
        // bring the counter under the limit.
        if (m_fIntervalTime <= kTolerance) {
            Do(dt);
        } else {
            // Catches up when dt spans several intervals: with interval 0.1 and the counter at
            // 0.25, it fires at 0.25 and 0.15 and leaves 0.05. The flag test lets a Stop from a
            // callback end the loop.
            while (m_fCurIntervalTime + kTolerance >= m_fIntervalTime && m_bTricking) {
                m_fCurIntervalTime -= m_fIntervalTime;
                Do(dt);
            }
            m_fCurIntervalTime += dt;
            // A hold that runs out stops the timer before its last firing, so Do never reports the end;
            // report it here or the end callbacks of interval timers would be lost.
            if (!m_bTricking) ReportEnd();
        }
    }
    m_fCurTriggerTime += dt;
}

void Timer::Do(float dt) {
    if (!m_bInit) {
        m_bInit = true;
        OnInit();
        EventInit.Invoke();
    }
    OnUpdate(dt);
    EventUpdate.Invoke();
    EventUpdatePara.Invoke(ParaObject);
    if (!m_bTricking) ReportEnd();
}

// Do and Update can both get here for the same stop; m_bEnd keeps the callbacks to one run until
// Restart clears it.
void Timer::ReportEnd() {
    if (m_bEnd) return;
    m_bEnd = true;
    OnEnd();
    EventEnd.Invoke();
}

TimerPtr TimerMgr::Wait(float trigger, EventHandler event) { return Wait(trigger, 0, std::move(event)); }

TimerPtr TimerMgr::Wait(float trigger, float hold, EventHandler event) {
    auto t = std::make_shared<Timer>(trigger, hold);
    t->EventUpdate += std::move(event);
    AddTimer(t);
    return t;
}

TimerPtr TimerMgr::Wait(float trigger, float hold, float interval, EventHandler event) {
    auto t = std::make_shared<Timer>(trigger, hold, interval);
    t->EventUpdate += std::move(event);
    AddTimer(t);
    return t;
}

TimerPtr TimerMgr::Wait(float trigger, std::any para, EventHandlerPara event) {
    return Wait(trigger, 0, std::move(para), std::move(event));
}

TimerPtr TimerMgr::Wait(float trigger, float hold, std::any para, EventHandlerPara event) {
    auto t = std::make_shared<Timer>(trigger, hold);
    t->ParaObject = std::move(para);
    t->EventUpdatePara += std::move(event);
    AddTimer(t);
    return t;
}

TimerPtr TimerMgr::Wait(float trigger, float hold, float interval, std::any para, EventHandlerPara event) {
    auto t = std::make_shared<Timer>(trigger, hold, interval);
    t->ParaObject = std::move(para);
    t->EventUpdatePara += std::move(event);
    AddTimer(t);
    return t;
}

void TimerMgr::AddTimer(TimerPtr timer) {
    if (timer) m_kTimers.push_back(std::move(timer));
}

bool TimerMgr::OnUpdate(float dt) {
    // By index, re-reading the length: timers added by callbacks are advanced in the same pass.
    for (size_t i = 0; i < m_kTimers.size();) {
        TimerPtr timer = m_kTimers[i];  // kept alive even if a callback clears the list
        if (!timer) {
            engine::Log::Error("Update kTimer == null");
            ++i;
            continue;
        }
        // A timer that finishes in this pass is erased in the next, so the empty result comes one
        // pass later. The index stays put because the following timer moves into the slot.
        if (timer->IsFinish()) {
            m_kTimers.erase(m_kTimers.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        timer->Update(dt);
        ++i;
    }
    return m_kTimers.empty();
}

void TimerMgr::Clear() { m_kTimers.clear(); }

void TimerMgr::Clear(const TimerPtr& timer) {
    auto it = std::find(m_kTimers.begin(), m_kTimers.end(), timer);
    if (it != m_kTimers.end()) m_kTimers.erase(it);
}

// A timer set for 5 seconds with 2 elapsed has 3 left: a limit of 3 removes it, 4 keeps it. Going
// backwards, an erase does not shift the entries still to be visited.
void TimerMgr::Clear(float time) {
    for (size_t i = m_kTimers.size(); i-- > 0;) {
        if (i >= m_kTimers.size()) continue;  // a Stop override may have shortened the list
        TimerPtr timer = m_kTimers[i];
        if (timer && timer->GetTriggerReleaseTime() >= time) {
            timer->Stop();
            // Searched for again because a Stop override may have moved the timer away from index
            // i.
            auto it = std::find(m_kTimers.begin(), m_kTimers.end(), timer);
            if (it != m_kTimers.end()) m_kTimers.erase(it);
        }
    }
}

void TimerMgr::StopAll() {
    const std::vector<TimerPtr> timers = m_kTimers;
    for (const TimerPtr& t : timers) {
        if (t) t->Stop();
    }
    m_kTimers.clear();
}

void TimerMgr::Foreach(const std::function<void(const TimerPtr&)>& func) {
    const std::vector<TimerPtr> timers = m_kTimers;
    for (const TimerPtr& t : timers) func(t);
}

// Fires without advancing the time counters or removing anything, so a waiting timer still fires
// later at its own time.
void TimerMgr::ForceExecuteNow() {
    const std::vector<TimerPtr> timers = m_kTimers;
    for (const TimerPtr& t : timers) {
        if (t) t->Do(9999);
    }
}

}  // namespace GameBase
