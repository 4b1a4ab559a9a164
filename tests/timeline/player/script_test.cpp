#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/script/LuaClass.h"
#include "engine/script/LuaState.h"
#include "tests/timeline/player/PlayerFixture.h"

namespace playertest {
namespace {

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
    engine::ScopedLogCapture cap;
    ctrl->Stop(false);
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Exception, "broken handler"));
    EXPECT_TRUE(lua.GetPath("stopped").AsBool());
}

}  // namespace
}  // namespace playertest
