/*
 * Drives a timeline player from Lua and checks the outcome from C++. Each test publishes the
 * classes into a fresh LuaState before its script runs, because the scripts use those classes by
 * name or through the ctrl global. The scripts register handlers and leave their findings in Lua
 * globals. C++ then moves things on with a manual update, a stop or a raised update event, and
 * reads the globals back through GetPath.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/script/LuaClass.h"
#include "engine/script/LuaState.h"
#include "tests/timeline/player/PlayerFixture.h"

namespace playertest {
namespace {

// A file that can't be opened gives an empty string, not an error, so a wrong name shows up later
// as missing globals in the test.
std::string Fixture(const char* name) {
    std::ifstream in(std::string(YARV_PLAYER_FIXTURES) + "/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST_F(PlayerTest, AScriptPlaysATimelineAndMayOnlyAddAndRemoveItsHandlers) {
    engine::TimelineBuilder b("t");
    b.FrameRate(30);
    b.Track("RecTrack", "A").Clip("RecClip", 0, 1, "RecData");
    Make(b);
    engine::LuaState lua;
    lua.PublishClasses();
    lua.SetGlobal("ctrl", engine::LuaObject(ctrl));
    lua.DoString(Fixture("play_timeline.lua"), "play_timeline.lua");
    EXPECT_TRUE(lua.GetPath("playing").AsBool());
    EXPECT_EQ(lua.GetPath("stoppedHandlers").AsNumber(), 1) << "the removed handler is gone";
    EXPECT_FALSE(lua.GetPath("assigned").AsBool());
    EXPECT_NE(lua.GetPath("assignError").AsString().find("YarvTimelineCtrl.Stopped is an event"), std::string::npos)
        << lua.GetPath("assignError").AsString();

    // The only clip ends at 1 second, so one step of 1.5 passes the end and the play finishes
    // without a Stop call.
    ctrl->_ManualUpdate(1.5f);
    EXPECT_FALSE(ctrl->IsPlaying());
    lua.DoString("result = table.concat(events, ',')");
    EXPECT_EQ(lua.GetPath("result").AsString(), "completed,stopped");
}

TEST_F(PlayerTest, AScriptHandlersErrorIsLoggedAsTheHandlersOfTheEndAre) {
    engine::TimelineBuilder b("t");
    b.Track("RecTrack", "A").Clip("RecClip", 0, 1, "RecData");
    Make(b);
    engine::LuaState lua;
    lua.PublishClasses();
    lua.SetGlobal("ctrl", engine::LuaObject(ctrl));
    lua.DoString(R"(
        ctrl:Play(function()
            ctrl.Completed:Add(function() error("broken handler") end)
            ctrl.Stopped:Add(function() stopped = true end)
        end))");
    // The capture must exist before Stop, since Stop runs the Completed handler that raises the
    // error. The Stopped handler still has to run after it.
    engine::ScopedLogCapture cap;
    ctrl->Stop(false);
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Exception, "broken handler"));
    EXPECT_TRUE(lua.GetPath("stopped").AsBool());
}

TEST_F(PlayerTest, ScriptsReachTheEnvironmentThroughThePlayerClass) {
    engine::LuaState lua;
    lua.PublishClasses();
    lua.DoString(R"(
        local runtime = YarvTimelineCtrl.gameRuntime
        frames = 0
        local function step(dt) frames = frames + 1 end
        runtime:RegUpdate(step)
        distance = YarvTimelineCtrl.formation.defaultDistance
        cameraOn = YarvTimelineCtrl.cameraModule.enable
        dontMove = YarvTimeline.UnitActorType.DontMove
        function Drop() runtime:UnRegUpdate(step) end
    )");
    // The update event is reached through the concrete runtime type, hence the downcast from what
    // gameRuntime() returns.
    auto* runtime = static_cast<YarvTimeline::DefaultGameRuntime*>(YarvTimeline::YarvTimelineCtrl::gameRuntime());
    runtime->update.Raise(0.1f);
    EXPECT_EQ(lua.GetPath("frames").AsNumber(), 1);
    lua.DoString("Drop()");
    EXPECT_TRUE(runtime->update.empty()) << "the same script function unregisters what it registered";
    EXPECT_EQ(lua.GetPath("distance").AsNumber(), 1);
    EXPECT_FALSE(lua.GetPath("cameraOn").AsBool());
    EXPECT_EQ(lua.GetPath("dontMove").AsNumber(), 1);
}

}  // namespace
}  // namespace playertest
