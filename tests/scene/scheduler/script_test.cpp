// The scripts drive the scheduler and the camera module through what is published.

#include <gtest/gtest.h>

#include "engine/script/LuaClass.h"
#include "engine/script/LuaState.h"
#include "tests/scene/scheduler/SchedulerFixture.h"

namespace scenetest {
namespace {

// Runs the scheduler and the camera module from Lua and reads the outcome back through script
// globals and the C++ side. SetUp publishes the classes once the scheduler world exists, and
// TearDown closes the script state before that world goes away. A script only starts a switch; the
// test then steps frames in C++ and runs a further script to collect the results.
class SchedulerScriptTest : public SchedulerTest {
protected:
    void SetUp() override {
        SchedulerTest::SetUp();
        lua.PublishClasses();
    }
    void TearDown() override {
        lua.Close();
        SchedulerTest::TearDown();
    }
    engine::LuaState lua;
};

TEST_F(SchedulerScriptTest, ScriptsRegisterSwitchFollowProgressAndClear) {
    // The progress function returns true from its fourth call on. Its argument list arrives as a
    // Lua table, so the single empty string is args[1]. busy is read right after Goto, before any
    // frame has run.
    lua.DoString(R"(
        local S = SceneSchedulerNative
        S.AddScene(1, "Town")
        S.AddScene(1, "forest")
        S.SetMainScene(1, "town")
        S.AddScene(2, "castle")
        S.SetMainScene(2, "castle")
        S.SetUnloadSceneFunction(true)
        log = {}
        frames = 0
        S.Goto(1, function() log[#log + 1] = "start" end,
                  function() log[#log + 1] = "complete:" .. tostring(S.IsBusy()) end,
                  function(args) frames = frames + 1; return frames > 3 and args[1] == "" end, 0.4)
        busy = S.IsBusy()
    )");
    EXPECT_TRUE(lua.GetPath("busy").AsBool());
    UntilIdle();
    // The results for alias 1 are read before the last line starts the switch to alias 2, which is
    // still running when the checks below are made.
    lua.DoString(R"(
        local S = SceneSchedulerNative
        result = table.concat(log, ",")
        loaded = S.IsSceneLoaded(1)
        progress = S.GetLoadProgress()
        found = S.Find("/townRoot") ~= nil
        unloadOn = S.IsOpenUnloadScene
        S.GCMode = SceneSchedulerGCMode.BELOW_THRESHOLD
        S.SetDeviceMemoryLimit(2, true)
        check = S.CheckIsNeedReleaseResource()
        S.Goto(2, nil, nil, nil, 0)
    )");
    // The complete function saw IsBusy as true, so a script cannot start the next switch from
    // inside it.
    EXPECT_EQ(lua.GetPath("result").AsString(), "start,complete:true");
    EXPECT_TRUE(lua.GetPath("loaded").AsBool());
    EXPECT_GT(lua.GetPath("progress").AsNumber(), 0.6);
    EXPECT_TRUE(lua.GetPath("found").AsBool());
    EXPECT_TRUE(lua.GetPath("unloadOn").AsBool());
    EXPECT_FALSE(lua.GetPath("check").AsBool());
    EXPECT_EQ(SceneSchedulerNative::GCMode, YarvGame::SceneSchedulerGCMode::BELOW_THRESHOLD);
    UntilIdle();
    EXPECT_FALSE(Loaded("town"));
    EXPECT_TRUE(Shown("castle"));

    // cleared is set to false before the call and is true when the chunk ends, as the function for
    // an unknown alias is called at once. The full clear, however, still needs frames to unload.
    lua.DoString(R"(
        SceneSchedulerNative.ClearScene()
        unloading = SceneSchedulerNative.IsUnloading()
        scenario = SceneSchedulerNative.IsSwitchScenario
        cleared = false
        SceneSchedulerNative.ClearScene(9, function() cleared = true end)
    )");
    EXPECT_TRUE(lua.GetPath("unloading").AsBool());
    EXPECT_TRUE(lua.GetPath("scenario").AsBool());
    EXPECT_TRUE(lua.GetPath("cleared").AsBool());
    UntilIdle();
    EXPECT_EQ(Active(), "_TEMPSCENE_");
}

// The progress function returns false forever and would block the switch for good. Closing the
// state makes it count as absent, and a switch without such a function is not held back, so it
// completes.
TEST_F(SchedulerScriptTest, FunctionsOfAClosedStateCountAsAbsent) {
    SceneSchedulerNative::AddScene(1, "town");
    SceneSchedulerNative::SetMainScene(1, "town");
    lua.DoString("SceneSchedulerNative.Goto(1, nil, nil, function() return false end, 0.5)");
    Frames(5);
    EXPECT_TRUE(SceneSchedulerNative::IsBusy());  // held back by the contributor
    lua.Close();
    UntilIdle();
    EXPECT_FALSE(SceneSchedulerNative::IsBusy());
    EXPECT_TRUE(Shown("town"));
}

TEST_F(SchedulerScriptTest, ScriptsReachTheCameraModule) {
    // Properties are reached with a dot and methods with a colon, which passes the instance. The
    // camera is turned off and on again so that the mask check below shows it fully restored.
    lua.DoString(R"(
        local m = CameraModule.Instance
        m.IsPostProcessOn = false
        post = m.IsPostProcessOn
        m:ActiveRealCamera(false, 0)
        m:ActiveRealCamera(true, 0)
        m:ShowBlackCamera(true)
        hasReal = m.RealCamera ~= nil and m.UICamera ~= nil
        mask = m:GetRealCameraVolumeMask()
    )");
    EXPECT_FALSE(lua.GetPath("post").AsBool());
    EXPECT_TRUE(lua.GetPath("hasReal").AsBool());
    EXPECT_EQ(lua.GetPath("mask").AsNumber(), 1);
    // The value set from the script must arrive in the camera's own data, not just in the module
    // property that the script reads back.
    EXPECT_FALSE(camera->universalCameraData()->renderPostProcessing);
    EXPECT_EQ(camera->RealCamera()->cullingMask, -1);
}

}  // namespace
}  // namespace scenetest
