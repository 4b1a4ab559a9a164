/*
 * Drives the Lua update beats and the frame and time waits of Lua coroutines from native code.
 * Scripts register handlers or start coroutines and append to a global string or set globals,
 * which the tests read back after each beat. In the fixture the tests raise the beats by hand and
 * so choose the order and the times; the last test leaves that to a looper component in the frame
 * loop.
 */
#include <gtest/gtest.h>

#include "engine/core/Player.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/script/LuaBeats.h"
#include "engine/script/looper/LuaLooper.h"
#include "tests/support/ManualClock.h"

namespace {

class BeatsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Installing comes first: the driver made on the next line binds to what it puts into the
        // state.
        engine::LuaBeats::Install(lua);
        beats = engine::LuaBeats(lua);
        ASSERT_TRUE(beats.IsBound());
    }
    std::string Log() { return lua.GetPath("log").AsString(); }
    // Declared before the driver and therefore destroyed after it.
    engine::LuaState lua;
    engine::LuaBeats beats;
};

TEST_F(BeatsTest, BeatsCallTheirHandlersWithSelfAndTimes) {
    lua.DoString(R"(
        log = ""
        local obj = { tag = "o" }
        function obj:OnUpdate(dt, udt) log = log .. self.tag .. dt .. "/" .. udt .. ";" end
        local function late() log = log .. "late;" end
        local function fixed(fdt) log = log .. "fixed" .. fdt .. ";" end
        UpdateBeat:Add(obj.OnUpdate, obj)
        LateUpdateBeat:Add(late)
        FixedUpdateBeat:Add(fixed)
        function stop() UpdateBeat:Remove(obj.OnUpdate, obj); LateUpdateBeat:Remove(late) end
    )");
    // The log follows the order in which the beats are raised here, not the order of registration:
    // fixed was added last and is written first. A handler added with an object gets it as its
    // first argument, before the times.
    beats.FixedUpdate(0.25f);
    beats.Update(0.5f, 1.0f);
    beats.LateUpdate();
    EXPECT_EQ(Log(), "fixed0.25;o0.5/1;late;");
    // Removal names the same function and the same object as the registration did. With the log
    // emptied, any text after the next beats would come from a handler that is still registered.
    lua.DoString("stop(); log = ''");
    beats.Update(0.5f, 1.0f);
    beats.LateUpdate();
    EXPECT_EQ(Log(), "");
}

TEST_F(BeatsTest, AFailingHandlerIsLoggedAndTheOthersRun) {
    engine::ScopedLogCapture cap;
    lua.DoString(R"(
        log = ""
        UpdateBeat:Add(function() error("bad handler") end)
        UpdateBeat:Add(function() log = log .. "second;" end)
    )");
    // The failing handler was added first, so "second;" can only appear if the beat goes on after
    // the error.
    beats.Update(0.1f, 0.1f);
    EXPECT_EQ(Log(), "second;");
    EXPECT_EQ(cap->Count(engine::LogLevel::Exception), 1u);
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Exception, "bad handler"));
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Exception, "stack traceback"));
}

TEST_F(BeatsTest, WaitsOnFramesAndTimes) {
    // The second coroutine asks for 0.1 s, which the first update of 0.4 s would already cover, so
    // the absence of "never;" is due to the stop alone.
    lua.DoString(R"(
        log = ""
        coroutine.start(function()
            log = log .. "a;"
            coroutine.step()          -- next frame
            log = log .. "b;"
            coroutine.step(2)         -- two frames later
            log = log .. "c;"
            coroutine.wait(1.0)       -- one second of scaled frame time
            log = log .. "d;"
        end)
        stopped = coroutine.start(function() coroutine.wait(0.1); log = log .. "never;" end)
        coroutine.stop(stopped)
    )");
    EXPECT_EQ(Log(), "a;");
    beats.Update(0.4f, 0.4f);  // frame 1
    EXPECT_EQ(Log(), "a;b;");
    beats.Update(0.4f, 0.4f);  // frame 2
    EXPECT_EQ(Log(), "a;b;");
    beats.Update(0.4f, 0.4f);  // frame 3
    EXPECT_EQ(Log(), "a;b;c;");
    // The wait of one second began during frame 3, and the time of that frame does not count
    // towards it. The sum therefore runs 0.4, 0.8, 1.2 and passes 1.0 in frame 6.
    beats.Update(0.4f, 0.4f);  // 0.4 of the second
    beats.Update(0.4f, 0.4f);  // 0.8
    EXPECT_EQ(Log(), "a;b;c;");
    beats.Update(0.4f, 0.4f);  // 1.2
    EXPECT_EQ(Log(), "a;b;c;d;");
}

TEST_F(BeatsTest, AFailingCoroutineIsLoggedWithItsTraceback) {
    engine::ScopedLogCapture cap;
    // The step moves the error out of DoString and into the next update, where it is the beat that
    // has to catch and log it.
    lua.DoString("coroutine.start(function() coroutine.step(); error('inside co') end)");
    beats.Update(0.1f, 0.1f);
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Exception, "inside co"));
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Exception, "stack traceback"));
}

TEST_F(BeatsTest, ADriverOfAClosedStateDoesNothing) {
    lua.Close();
    beats.Update(0.1f, 0.1f);
    beats.LateUpdate();
    beats.FixedUpdate(0.1f);
    // Making a new driver on a closed state is allowed too; it just comes out unbound.
    EXPECT_FALSE(engine::LuaBeats(lua).IsBound());
}

TEST(LuaLooperTest, TheLooperRaisesTheBeatsFromTheFrameLoop) {
    testsupport::ScopedManualClock clock;
    engine::World::Reset();
    engine::LuaState lua;
    engine::LuaBeats::Install(lua);
    lua.DoString(R"(
        updates, lates, fixeds, waited = 0, 0, 0, false
        UpdateBeat:Add(function(dt) updates = updates + 1; last_dt = dt end)
        LateUpdateBeat:Add(function() lates = lates + 1 end)
        FixedUpdateBeat:Add(function() fixeds = fixeds + 1 end)
        coroutine.start(function() coroutine.wait(0.05); waited = true end)
    )");
    auto* host = engine::SceneObject::Create("LuaHost");
    auto* looper = host->AddComponent<engine::LuaLooper>();
    // The looper is given a pointer to a local state, so the component is removed by the reset at
    // the end, before that state goes out of scope.
    looper->SetState(&lua);
    engine::Player::Step(1.0f / 30);
    engine::Player::Step(1.0f / 30);
    EXPECT_EQ(lua.GetPath("updates").AsNumber(), 2);
    EXPECT_EQ(lua.GetPath("lates").AsNumber(), 2);
    // Fixed steps follow their own interval rather than the frames, so only a lower bound is
    // checked.
    EXPECT_GE(lua.GetPath("fixeds").AsNumber(), 3);
    EXPECT_NEAR(lua.GetPath("last_dt").AsNumber(), 1.0 / 30, 1e-6);
    // One frame of 1/30 s is shorter than the 0.05 s wait and two are longer (about 0.067 s), so
    // the second step ends it.
    EXPECT_TRUE(lua.GetPath("waited").AsBool());
    lua.Close();
    engine::Player::Step(1.0f / 30);  // a looper whose state closed is harmless
    engine::World::Reset();
}

}  // namespace
