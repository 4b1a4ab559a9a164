/*
 * Checks the script marker alone and then all the way to a script. The second test loads a Lua
 * fixture, puts its state into a game runtime inside an environment of its own, and plays a
 * timeline across a marker with a ScriptReceiver beside the player. The environment has to be set
 * before that play, since the script is reached through its runtime.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "engine/core/Player.h"
#include "engine/script/LuaState.h"
#include "tests/timeline/markers/MarkerFixture.h"
#include "timeline/env/DefaultEnv.h"

namespace markertest {
namespace {

// The game's runtime as far as markers need it: a call of the named function of a global script table.
struct ScriptRuntime : YarvTimeline::DefaultGameRuntime {
    // Borrowed, not owned: the test sets it before playing and keeps the state alive while markers
    // can still call.
    engine::LuaState* lua = nullptr;
    void CallMethod(const std::string& function, const std::string& module,
                    const std::vector<engine::LuaValue>& values) override {
        // The path is the module first and then the function, so a marker with its default values
        // calls EventManager.OnGlobalEvent.
        engine::LuaFunction f = lua->GetFunction(module + "." + function);
        f.CallLogged(values);
    }
};
struct ScriptEnv : YarvTimeline::DefaultTmlEnv {
    ScriptRuntime runtime;
    YarvTimeline::IGameRuntime* GameRuntime() override { return &runtime; }
};

std::string Fixture(const char* name) {
    std::ifstream in(std::string(YARV_MARKER_FIXTURES) + "/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(ScriptMarkerTest, TheOptionBitsFollowRetroactiveAndEmitOnce) {
    struct Case {
        bool retroactive, emitOnce;
        int32_t bits;
    };
    // The two options add up: retroactive gives 2, emitOnce gives 4, and both together 2 + 4 = 6.
    for (const Case& c : {Case{false, false, 0}, Case{true, false, 2}, Case{false, true, 4}, Case{true, true, 6}}) {
        YarvTimeline::ScriptMarker marker;
        marker.retroactive = c.retroactive;
        marker.emitOnce = c.emitOnce;
        EXPECT_EQ(marker.flags(), c.bits);
    }
    YarvTimeline::ScriptMarker marker;
    EXPECT_EQ(marker.id(), "");
    EXPECT_EQ(marker.method, "OnGlobalEvent");
    EXPECT_EQ(marker.module, "EventManager");
}

TEST_F(MarkerTest, AScriptMarkerCallsTheEventManagerWithItsStringsWhileTheGameRuns) {
    engine::LuaState lua;
    lua.DoString(Fixture("event_manager.lua"), "event_manager.lua");
    auto env = std::make_shared<ScriptEnv>();
    env->runtime.lua = &lua;
    YarvTimeline::YarvTimelineCtrl::SetEnv(env);
    engine::TimelineBuilder b("t");
    b.Marker("ScriptMarker", 0.2, {{"paramList", nlohmann::json::array({"skill", "hit"})}});
    // The clip makes the timeline last until 1, so an update of 0.3 passes the marker at 0.2
    // without ending the play.
    b.Track("TimeTrack", "Clock").Clip("PlainClip", 0, 1);
    Make(b);
    object->AddComponent<YarvTimeline::ScriptReceiver>();

    ctrl->Play();
    ctrl->_ManualUpdate(0.3f);
    lua.DoString("count = #received");
    EXPECT_EQ(lua.GetPath("count").AsNumber(), 0) << "an authoring preview calls nothing";
    ctrl->Stop(true);

    // A player step of zero length is enough to count as a running game; the play that follows is
    // otherwise the same as the silent one above.
    engine::Player::Step(0.0f);
    ctrl->Play();
    ctrl->_ManualUpdate(0.3f);
    lua.DoString("count, first = #received, received[1]");
    EXPECT_EQ(lua.GetPath("count").AsNumber(), 1);
    EXPECT_EQ(lua.GetPath("first").AsString(), "skill|hit");
}

}  // namespace
}  // namespace markertest
