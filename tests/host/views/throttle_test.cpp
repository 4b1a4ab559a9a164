/*
 * Pins down when a DelayLuaFun lets a click or a toggle through to its script function, and when a
 * CDUnit counts as cooling down. Both compare game time with a remembered time, so the tests move
 * the clock with AdvanceTo and never really wait. A reset or a cache clear, flagged in static
 * GameManager state, overrides the throttle. Handlers also pass through a static pool, which the
 * fixture empties between tests.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/log/Log.h"
#include "tests/host/views/ViewFixture.h"

using namespace LuaFramework;

namespace {

using viewtest::ViewTest;

class ThrottleTest : public ViewTest {};

// `times` are absolute game seconds in rising order. `called` must not be empty, since its last
// entry is compared with the handler's stamp.
struct ThrottleCase {
    const char* name;
    bool toggle;
    bool enableDelay;
    float interval;
    std::vector<float> times;
    std::vector<float> called;  // game times at which the function ran
};

// A click passes once the time since the last accepted one is at least the interval; a toggle
// needs strictly more. Refused calls do not restamp: with an interval of 0.5, the click at 10.3 is
// refused and 10.6 is measured from 10.0, so it passes.
TEST_F(ThrottleTest, ClicksAndTogglesAgainstTheirInterval) {
    const ThrottleCase cases[] = {
        {"click: exactly one interval later is allowed", false, true, 1.0f, {10.0f, 10.5f, 11.0f}, {10.0f, 11.0f}},
        {"toggle: exactly one interval later is refused", true, true, 1.0f, {10.0f, 11.0f, 11.01f}, {10.0f, 11.01f}},
        {"click: first one waits for a whole interval from zero", false, true, 1.0f, {0.5f, 1.0f}, {1.0f}},
        {"toggle: first one needs more than an interval from zero", true, true, 1.0f, {1.0f, 1.25f}, {1.25f}},
        {"click: throttle off", false, false, 1.0f, {10.0f, 10.1f, 10.2f}, {10.0f, 10.1f, 10.2f}},
        {"toggle: throttle off", true, false, 1.0f, {10.0f, 10.1f}, {10.0f, 10.1f}},
        {"click: half-second interval", false, true, 0.5f, {10.0f, 10.3f, 10.6f}, {10.0f, 10.6f}},
    };
    for (const ThrottleCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case may have ended at 11 s, and the next one has to start from zero for
        // its first step to move time forward.
        engine::Time::Reset();
        Run("calls = {}; function f() calls[#calls + 1] = true end");
        DelayLuaFun handler;
        handler.Func = Fn("f");
        handler.EnableDelay = c.enableDelay;
        handler.Interval = c.interval;
        std::vector<float> called;
        for (float t : c.times) {
            AdvanceTo(t);
            if (c.toggle) {
                if (handler.InvokeToggle({})) called.push_back(t);
            } else {
                // Asked before Invoke, because an accepted call stamps the handler and would
                // change the answer.
                bool allowed = handler.CanInvoke();
                handler.Invoke({});
                if (allowed) called.push_back(t);
            }
        }
        EXPECT_EQ(called, c.called);
        Run("n = #calls");
        // The script's own count shows that the function really ran as often as the handler
        // allowed it.
        EXPECT_EQ(Get("n").AsNumber(), static_cast<double>(c.called.size()));
        EXPECT_FLOAT_EQ(c.toggle ? handler.LastToggleTime() : handler.LastTriggerTime(), c.called.back());
    }
}

TEST_F(ThrottleTest, ClicksAndTogglesOfOneHandlerAreThrottledApart) {
    DelayLuaFun handler;
    AdvanceTo(10.0f);
    handler.Invoke({});
    EXPECT_TRUE(handler.InvokeToggle({})) << "a click does not hold back a toggle";
    EXPECT_FALSE(handler.CanInvoke());
    EXPECT_FLOAT_EQ(handler.LastTriggerTime(), 10.0f) << "stamped even without a function";
}

// Running with the throttle both on and off shows that the refusal does not depend on it. The
// stamp stays 0, so refused calls leave no cooldown behind.
TEST_F(ThrottleTest, EverythingIsRefusedDuringAResetWithItsWarning) {
    Run("calls = 0; function f() calls = calls + 1 end");
    for (bool enableDelay : {true, false}) {
        DelayLuaFun handler;
        handler.Func = Fn("f");
        handler.EnableDelay = enableDelay;
        AdvanceTo(engine::Time::time() + 5.0f);
        // A fresh capture per round keeps the second round from passing on warnings logged in the
        // first.
        engine::ScopedLogCapture cap;
        LuaFramework::GameManager::m_bOnReseting = true;
        handler.Invoke({});
        EXPECT_FALSE(handler.InvokeToggle({}));
        LuaFramework::GameManager::m_bOnReseting = false;
        EXPECT_TRUE(cap->Contains(engine::LogLevel::Warning, "Current is logout invoking,forbid invoke click event"));
        EXPECT_TRUE(
            cap->Contains(engine::LogLevel::Warning, "Current is logout invoking,forbid invoke click toggle event"));
        LuaFramework::GameManager::SetOnClearCache(true);
        EXPECT_FALSE(handler.CanInvoke()) << "clearing the cache counts as a reset";
        LuaFramework::GameManager::SetOnClearCache(false);
        EXPECT_EQ(handler.LastTriggerTime(), 0.0f);
    }
    EXPECT_EQ(Get("calls").AsNumber(), 0);
}

// Release drops the function and turns EnableDelay back on but keeps the click stamp. The click at
// 10.0 therefore still holds back one at 10.5 after the handler has been taken out again.
TEST_F(ThrottleTest, PoolHandsBackClearedHandlersThatRememberTheirTimes) {
    Run("function f() end");
    auto first = DelayLuaFun::Get();
    first->Func = Fn("f");
    first->EnableDelay = false;
    first->Interval = 1.0f;
    AdvanceTo(10.0f);
    first->Invoke({});
    // Kept only to compare identity once the test's own reference is gone.
    DelayLuaFun* raw = first.get();
    first->Release();
    EXPECT_FALSE(first->Func.IsValid()) << "a returned handler no longer holds the function";
    EXPECT_TRUE(first->EnableDelay);
    first.reset();
    EXPECT_EQ(DelayLuaFun::PoolSize(), 1u);

    auto again = DelayLuaFun::Get();
    EXPECT_EQ(again.get(), raw);
    EXPECT_EQ(DelayLuaFun::PoolSize(), 0u);
    AdvanceTo(10.5f);
    EXPECT_FALSE(again->CanInvoke()) << "within the interval of its previous use";
    EXPECT_NE(DelayLuaFun::Get().get(), raw) << "an empty pool makes a new handler";
}

// With an interval of 2, a trigger at 5 is still running at 6 and over at exactly 7. The checks
// with no trigger active happen at 5 and 7, both past the interval counted from zero.
TEST_F(ThrottleTest, CooldownUnit) {
    CDUnit unit(2.0f);
    AdvanceTo(5.0f);
    EXPECT_FALSE(unit.IsInCountDown());
    unit.Trigger();
    AdvanceTo(6.0f);
    EXPECT_TRUE(unit.IsInCountDown());
    AdvanceTo(7.0f);
    EXPECT_FALSE(unit.IsInCountDown());
    unit.Trigger();
    unit.Reset();
    EXPECT_FALSE(unit.IsInCountDown()) << "game time is at least the interval after a reset";
    EXPECT_EQ(CDUnit().Interval, 1.0f);
}

// `cd` is local to the chunk, so the answers are passed out through globals. No time goes by after
// Trigger: zero elapsed is less than 0.5 but not less than 0, so lowering Interval ends the
// running cooldown at once.
TEST_F(ThrottleTest, ScriptsMakeCooldownsOfTheirOwn) {
    AdvanceTo(3.0f);
    Run(R"(
        local cd = CDUnit.New(0.5)
        cd:Trigger()
        inCountDown = cd:IsInCountDown()
        cd.Interval = 0
        afterZero = cd:IsInCountDown()
        handlerTime = DelayLuaFun.New().LastTriggerTime
    )");
    EXPECT_TRUE(Get("inCountDown").AsBool());
    EXPECT_FALSE(Get("afterZero").AsBool());
    EXPECT_EQ(Get("handlerTime").AsNumber(), 0);
}

}  // namespace
