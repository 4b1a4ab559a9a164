/*
 * Pins down the timing rules of Timer and TimerMgr and the change rules of EventList by stepping
 * time by hand. A timer runs through a wait, a hold and an optional repeating interval; the
 * manager drives it from OnUpdate and drops it in the update after it finishes. An update judges
 * the time gathered before it, so a wait fires one update later than the plain sum suggests.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/timer/Timer.h"

using GameBase::Timer;
using GameBase::TimerMgr;
using GameBase::TimerPtr;

namespace {

struct Counts {
    int init = 0, update = 0, end = 0;
};

// The callbacks keep a reference to c, so the counters must live as long as the timer may still
// raise these events.
void Watch(const TimerPtr& t, Counts& c) {
    t->EventInit += [&c] { ++c.init; };
    t->EventEnd += [&c] { ++c.end; };
}

TEST(TimerMgr, WaitRunsOnceAtTheTrigger) {
    TimerMgr mgr;
    std::vector<int> firedAt;
    int update = 0;
    Counts c;
    TimerPtr t = mgr.Wait(2, [&] { firedAt.push_back(update); });
    Watch(t, c);
    // The wait of 2 is full after four steps of 0.5, but the check comes before the step is added,
    // so the fifth update fires. The sixth removes the finished timer.
    for (update = 1; update <= 6; ++update) mgr.OnUpdate(0.5f);
    EXPECT_EQ(firedAt, std::vector<int>{5});
    EXPECT_EQ(c.init, 1);
    EXPECT_EQ(c.end, 1);
    EXPECT_EQ(mgr.Count(), 0u);  // removed in the update after it finished
}

TEST(TimerMgr, FinishedTimerIsRemovedOnTheNextUpdate) {
    TimerMgr mgr;
    mgr.Wait(0, [] {});
    EXPECT_FALSE(mgr.OnUpdate(0.1f));
    EXPECT_EQ(mgr.Count(), 1u);
    EXPECT_TRUE(mgr.OnUpdate(0.1f));
}

TEST(TimerMgr, HoldFiresEveryUpdateUntilItHasPassed) {
    TimerMgr mgr;
    std::vector<float> holds;
    Counts c;
    TimerPtr t;
    // t is declared first because the callback reads it. Subtracting the step gives the hold time
    // at the start of the update; 1.0 still fires, so five of the eight updates do.
    t = mgr.Wait(0, 1, [&] { holds.push_back(t->CurHoldTime() - 0.25f); });
    Watch(t, c);
    for (int i = 0; i < 8; ++i) mgr.OnUpdate(0.25f);
    EXPECT_EQ(holds, (std::vector<float>{0, 0.25f, 0.5f, 0.75f, 1.0f}));
    EXPECT_EQ(c.end, 1);
}

TEST(TimerMgr, IntervalCatchesUpAfterALongFrame) {
    TimerMgr mgr;
    std::vector<float> counters;
    TimerPtr t;
    t = mgr.Wait(0, -1, 0.5f, [&] { counters.push_back(t->CurIntervalTime()); });
    mgr.OnUpdate(1.6f);
    ASSERT_EQ(counters.size(), 1u);
    EXPECT_FLOAT_EQ(counters[0], 0.0f);
    EXPECT_FLOAT_EQ(t->CurIntervalTime(), 1.6f);
    // The interval counter starts full, so the first update fired once and then added 1.6. This
    // one takes 0.5 off before each firing, going to 1.1, 0.6 and 0.1, and stops when less than an
    // interval is left.
    mgr.OnUpdate(1.6f);
    ASSERT_EQ(counters.size(), 4u);
    EXPECT_NEAR(counters[1], 1.1f, 1e-5);
    EXPECT_NEAR(counters[2], 0.6f, 1e-5);
    EXPECT_NEAR(counters[3], 0.1f, 1e-5);
    EXPECT_FALSE(t->IsFinish());  // a negative hold holds for ever
}

TEST(TimerMgr, ATimerWhoseHoldRanOutDoesNotFireItsIntervalButReportsItsEndOnce) {
    TimerMgr mgr;
    int fired = 0;
    Counts c;
    TimerPtr t = mgr.Wait(0, 0.5f, 0.2f, [&] { ++fired; });
    Watch(t, c);
    for (int i = 0; i < 10; ++i) mgr.OnUpdate(0.25f);
    // Updates with hold counters 0, 0.25 fire; at 0.5 the timer stops before its interval loop,
    // and its end callbacks still run, once.
    EXPECT_EQ(fired, 2);
    EXPECT_EQ(c.init, 1);
    EXPECT_EQ(c.end, 1);
    EXPECT_TRUE(t->IsFinish());
}

TEST(TimerMgr, ClearByRemainingWait) {
    TimerMgr mgr;
    TimerPtr soon = mgr.Wait(0.5f, [] {});
    TimerPtr late = mgr.Wait(3, [] {});
    // The limit applies to the wait still to run: 0.5 is within 1.0 and stays, 3 is beyond it, so
    // late is stopped as well as removed.
    mgr.Clear(1.0f);
    EXPECT_EQ(mgr.Count(), 1u);
    EXPECT_FALSE(soon->IsFinish());
    EXPECT_TRUE(late->IsFinish());
}

TEST(TimerMgr, ClearWithoutStoppingAndStopAll) {
    TimerMgr mgr;
    TimerPtr a = mgr.Wait(1, [] {});
    mgr.AddTimer(a);
    mgr.AddTimer(nullptr);
    // The same timer is listed twice and the null is ignored. Clear below takes out one entry,
    // which is why StopAll can still reach a and finish it.
    EXPECT_EQ(mgr.Count(), 2u);
    mgr.Clear(a);
    EXPECT_EQ(mgr.Count(), 1u);
    EXPECT_FALSE(a->IsFinish());

    int fired = 0;
    mgr.Wait(0, [&] { ++fired; });
    mgr.StopAll();
    EXPECT_EQ(mgr.Count(), 0u);
    EXPECT_TRUE(a->IsFinish());
    mgr.OnUpdate(1);
    EXPECT_EQ(fired, 0);
}

TEST(TimerMgr, StopFromAnUpdateCallbackEndsInTheSameFiring) {
    TimerMgr mgr;
    std::vector<std::string> order;
    TimerPtr t;
    t = mgr.Wait(0, -1, [&] {
        order.push_back("update");
        t->Stop();
    });
    t->EventEnd += [&] { order.push_back("end"); };
    mgr.OnUpdate(0.1f);
    mgr.OnUpdate(0.1f);
    EXPECT_EQ(order, (std::vector<std::string>{"update", "end"}));
}

TEST(TimerMgr, TimersAddedByCallbacksRunInTheSamePass) {
    TimerMgr mgr;
    int inner = 0;
    mgr.Wait(0, [&] { mgr.Wait(0, [&] { ++inner; }); });
    mgr.OnUpdate(0.1f);
    EXPECT_EQ(inner, 1);
}

TEST(TimerMgr, ParaEventsReceiveTheirObject) {
    TimerMgr mgr;
    std::string got;
    mgr.Wait(0, std::any(std::string("actor-7")), [&](const std::any& p) { got = std::any_cast<std::string>(p); });
    mgr.OnUpdate(0.1f);
    EXPECT_EQ(got, "actor-7");
}

TEST(TimerMgr, ForceExecuteNowFiresOnceAndKeepsTimersRunning) {
    TimerMgr mgr;
    int fired = 0;
    Counts c;
    TimerPtr t = mgr.Wait(100, [&] { ++fired; });
    Watch(t, c);
    mgr.ForceExecuteNow();
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(c.init, 1);
    EXPECT_FALSE(t->IsFinish());
    EXPECT_EQ(mgr.Count(), 1u);
}

TEST(Timer, TriggerToleranceAndAccessors) {
    // Ten steps of 0.1f sum to slightly less than 1 in float; the tolerance still lets it fire.
    Timer t(1.0f, 0);
    int fired = 0;
    t.EventUpdate += [&] { ++fired; };
    for (int i = 0; i < 10; ++i) t.Update(0.1f);
    t.Update(0.1f);
    EXPECT_EQ(fired, 1);

    Timer r(2, 3, 0.5f);
    r.Update(0.5f);
    EXPECT_FLOAT_EQ(r.GetTriggerReleaseTime(), 1.5f);
    r.ResetTriggerTime(4);
    EXPECT_FLOAT_EQ(r.GetTriggerReleaseTime(), 4);
    EXPECT_FLOAT_EQ(r.GetTriggerTime(), 4);
    r.ResetHoldTime(2);
    EXPECT_FLOAT_EQ(r.GetHoldReleaseTime(), 2);
    // The counter still holds the full interval it started with, since the wait was never over.
    EXPECT_FLOAT_EQ(r.CurIntervalTime(), 0.5f);
    r.Stop();
    r.Restart(0, 0, -1);
    EXPECT_FALSE(r.IsFinish());
}

}  // namespace

namespace {

TEST(EventList, ChangesDuringAnInvocationApplyAfterItInOrder) {
    GameBase::EventList<GameBase::EventHandler> list;
    std::vector<std::string> calls;
    list += [&] {
        calls.push_back("a");
        list += [&] { calls.push_back("late"); };
    };
    list += [&] { calls.push_back("b"); };
    list.Invoke();
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b"}));
    calls.clear();
    list.Invoke();  // "late" is present now (and "a" adds another)
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b", "late"}));

    GameBase::EventList<GameBase::EventHandler> other;
    int runs = 0;
    other += [&] {
        ++runs;
        // Clear and the addition are both held back and applied in call order, leaving only the
        // new handler, which takes runs from 2 to 12 next time. Applied the other way round, the
        // list would end up empty.
        other.Clear();
        other += [&] { runs += 10; };
    };
    other += [&] { ++runs; };  // still runs: it was present when the invocation began
    other.Invoke();
    EXPECT_EQ(runs, 2);
    other.Invoke();
    EXPECT_EQ(runs, 12);
}

}  // namespace
