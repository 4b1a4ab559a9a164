/*
 * Checks how the script timers turn numbered fixed steps into logic frames and when registered
 * points fire. A test feeds step numbers to a timer, which counts one logic frame for every three
 * consecutive steps and then hands the points that are due to a callback. That callback is static
 * and shared by all timers, so the fixture installs a recording one around each test, and the flag
 * passed with a point tells which kind of timer fired it. Pending points and the frame count
 * belong to the single timer.
 */
#include <cstdint>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "host/timer/NormalScriptTimer.h"
#include "host/timer/ScalableScriptTimer.h"

using LuaFramework::NormalScriptTimer;
using LuaFramework::ScalableScriptTimer;
using LuaFramework::ScriptTimer;

namespace {

struct Fired {
    double point;
    bool scalable;
    bool operator==(const Fired&) const = default;
};

// Installs a recording callback and removes it again, so no test sees another's callback.
class TimerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ScriptTimer::RegisterOnTimeCallback([this](double p, bool s) { fired.push_back({p, s}); });
    }
    // The callback captures `this`, so it has to be gone before the fixture object is destroyed.
    void TearDown() override { ScriptTimer::RegisterOnTimeCallback(nullptr); }

    std::vector<Fired> fired;
};

// Both ends are included, and a later call goes on with the next number: 1 to 12 ends at logic
// frame 4, then 13 to 15 reaches frame 5.
void StepNormal(NormalScriptTimer& t, uint64_t from, uint64_t to) {
    for (uint64_t f = from; f <= to; ++f) t.OnUnscaledFixedUpdate(f);
}

}  // namespace

TEST_F(TimerTest, LogicFrameIsCountedEveryThirdStep) {
    NormalScriptTimer t;
    std::vector<std::pair<uint64_t, int32_t>> seen;
    for (uint64_t f = 1; f <= 9; ++f) {
        t.OnUnscaledFixedUpdate(f);
        seen.emplace_back(f, t.GetLogicFrame());
    }
    const std::vector<std::pair<uint64_t, int32_t>> expected{{1, 0}, {2, 0}, {3, 1}, {4, 1}, {5, 1},
                                                             {6, 2}, {7, 2}, {8, 2}, {9, 3}};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(t.PrevFrame, 9u);
}

// The foreign steps must leave no trace. After them the scalable timer takes steps 1 to 6 as if
// new and arrives at 6 / 3 = 2.
TEST_F(TimerTest, EachTimerCountsOnlyItsOwnKindOfStep) {
    NormalScriptTimer normal;
    ScalableScriptTimer scalable;
    for (uint64_t f = 1; f <= 6; ++f) {
        normal.OnScaledFixedUpdate(f);
        scalable.OnUnscaledFixedUpdate(f);
    }
    EXPECT_EQ(normal.GetLogicFrame(), 0);
    EXPECT_EQ(scalable.GetBattleLogicFrame(), 0);
    for (uint64_t f = 1; f <= 6; ++f) scalable.OnScaledFixedUpdate(f);
    EXPECT_EQ(scalable.GetBattleLogicFrame(), 2);
}

// PrevFrame moves on by three per logic frame, to 3 and not to 30. Step 31 is therefore still far
// enough ahead to count again at once, and a backlog is worked off one logic frame per step.
TEST_F(TimerTest, AJumpInStepNumbersCountsOneLogicFramePerStep) {
    NormalScriptTimer t;
    t.OnUnscaledFixedUpdate(30);  // e.g. the timer was created late in the process
    EXPECT_EQ(t.GetLogicFrame(), 1);
    EXPECT_EQ(t.PrevFrame, 3u);
    t.OnUnscaledFixedUpdate(31);
    EXPECT_EQ(t.GetLogicFrame(), 2);
}

TEST_F(TimerTest, PointRegisteredTwiceFiresOnce) {
    NormalScriptTimer t;
    EXPECT_EQ(t.Register(5), 5u);
    EXPECT_EQ(t.Register(5), 5u);
    EXPECT_EQ(t.PendingCount(), 1u);
    StepNormal(t, 1, 12);  // logic frame 4
    EXPECT_TRUE(fired.empty());
    StepNormal(t, 13, 15);  // logic frame 5
    EXPECT_EQ(fired, (std::vector<Fired>{{5.0, false}}));
    StepNormal(t, 16, 30);
    EXPECT_EQ(fired.size(), 1u);
}

// Registering fires nothing by itself. Steps 19 and 20 complete no logic frame, so 4 and 5 wait
// for step 21 and come in ascending order, while 9 stays pending.
TEST_F(TimerTest, PointsAlreadyPassedFireAtTheNextLogicFrame) {
    NormalScriptTimer t;
    StepNormal(t, 1, 18);
    ASSERT_EQ(t.GetLogicFrame(), 6);
    t.Register(4);
    t.Register(5);
    t.Register(9);
    StepNormal(t, 19, 20);
    EXPECT_TRUE(fired.empty());
    StepNormal(t, 21, 21);  // logic frame 7
    EXPECT_EQ(fired, (std::vector<Fired>{{4.0, false}, {5.0, false}}));
    EXPECT_EQ(t.PendingCount(), 1u);
}

TEST_F(TimerTest, ScalableTimerReportsItsFlag) {
    ScalableScriptTimer t;
    t.Register(1);
    for (uint64_t f = 1; f <= 3; ++f) t.OnScaledFixedUpdate(f);
    EXPECT_EQ(fired, (std::vector<Fired>{{1.0, true}}));
}

// Points 2 and 3 would have been due at steps 6 and 9. The count continues from frame 1 to 12 / 3
// = 4, so a point registered afterwards is still measured on the old scale.
TEST_F(TimerTest, ResetDropsPointsButKeepsCounting) {
    NormalScriptTimer t;
    t.Register(2);
    t.Register(3);
    StepNormal(t, 1, 3);
    t.Reset();
    StepNormal(t, 4, 12);
    EXPECT_TRUE(fired.empty());
    EXPECT_EQ(t.GetLogicFrame(), 4);
    t.Register(5);
    StepNormal(t, 13, 15);
    EXPECT_EQ(fired, (std::vector<Fired>{{5.0, false}}));
}

// Zero is lower than the point being fired, so a walk that only moved forward from 1 would miss
// it. Point 2 comes at step 6, with logic frame 2.
TEST_F(TimerTest, PointsRegisteredByTheCallbackAreSeenByTheSameWalk) {
    NormalScriptTimer t;
    std::vector<double> order;
    ScriptTimer::RegisterOnTimeCallback([&](double p, bool) {
        order.push_back(p);
        if (p == 1.0) {
            t.Register(1);  // the point being fired: removed together with it
            t.Register(0);  // due now: fired in this walk
            t.Register(2);  // not due yet
        }
    });
    t.Register(1);
    StepNormal(t, 1, 3);
    EXPECT_EQ(order, (std::vector<double>{1.0, 0.0}));
    EXPECT_EQ(t.PendingCount(), 1u);
    StepNormal(t, 4, 6);
    EXPECT_EQ(order, (std::vector<double>{1.0, 0.0, 2.0}));
}

// The pending points are 0 and 1. Zero fires first, and its Reset drops 1 before the walk gets
// there; had 1 still fired, the replacement callback would have made the count 101.
TEST_F(TimerTest, CallbackMayResetOrReplaceItselfWhileFiring) {
    NormalScriptTimer t;
    int calls = 0;
    ScriptTimer::RegisterOnTimeCallback([&](double, bool) {
        ++calls;
        t.Reset();
        ScriptTimer::RegisterOnTimeCallback([&](double, bool) { calls += 100; });
    });
    t.Register(1);
    t.Register(1);
    t.Register(0);
    StepNormal(t, 1, 3);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(t.PendingCount(), 0u);
}

// As an unsigned value -1 becomes the largest 64-bit number. After 300 steps the timer is only at
// logic frame 100, and the point is still pending.
TEST_F(TimerTest, NegativePointFromScriptsNeverFires) {
    NormalScriptTimer t;
    t.Register(static_cast<uint64_t>(int64_t{-1}));
    StepNormal(t, 1, 300);
    EXPECT_TRUE(fired.empty());
    EXPECT_EQ(t.PendingCount(), 1u);
}

// A due point is kept while no callback is installed, not dropped, and goes out at the next logic
// frame after one appears, here at step 6.
TEST_F(TimerTest, DuePointsWaitForACallback) {
    ScriptTimer::RegisterOnTimeCallback(nullptr);
    EXPECT_FALSE(ScriptTimer::HasOnTimeCallback());
    NormalScriptTimer t;
    t.Register(1);
    StepNormal(t, 1, 3);
    EXPECT_EQ(t.PendingCount(), 1u);
    ScriptTimer::RegisterOnTimeCallback([this](double p, bool s) { fired.push_back({p, s}); });
    StepNormal(t, 4, 6);
    EXPECT_EQ(fired, (std::vector<Fired>{{1.0, false}}));
}
