/*
 * Runs Lua snippets against the host classes published to scripts and checks that each side sees
 * what the other wrote. The fixture adds a Lua state to the frame fixture: classes are published
 * before a test's first chunk, chunks run through DoString, and values come back through the
 * global __r. One test drives a live GameManager passed in as a global, while the others read and
 * write static members. Those statics outlive a test, so teardown puts some of them back.
 */
#include <gtest/gtest.h>

#include "FrameFixture.h"
#include "engine/script/LuaClass.h"
#include "engine/script/LuaState.h"
#include "host/frame/AppConst.h"

using LuaFramework::AppConst;
using LuaFramework::GameManager;
using namespace frametest;

namespace {

class ScriptPublicationTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        lua.PublishClasses();
    }
    void TearDown() override {
        lua.Close();
        AppConst::UserId.clear();
        AppConst::SocketPort = 0;
        AppConst::SceneBundleMode = true;
        FrameTest::TearDown();
    }
    // Assigns the expression to the global __r and reads it back, so expr must be a Lua
    // expression, not a statement. Of several results just the first is kept, which for pcall is
    // the success flag.
    double Number(const char* expr) {
        lua.DoString(std::string("__r = ") + expr);
        return lua.GetPath("__r").AsNumber();
    }
    bool Bool(const char* expr) {
        lua.DoString(std::string("__r = ") + expr);
        return lua.GetPath("__r").AsBool();
    }

    engine::LuaState lua;
};

}  // namespace

TEST_F(ScriptPublicationTest, ScriptsDriveTheGameManagerThroughItsPublishedMembers) {
    GameManager* gm = MakeGameManager();
    lua.SetGlobal("gm", engine::LuaObject(gm));
    // A logic frame lasts about 0.05 s, as checked below, so a step of 0.1 s yields two.
    engine::Player::Step(0.1f);
    EXPECT_EQ(Number("gm:GetLogicFrame()"), 2);
    EXPECT_EQ(Number("gm:GetBattleLogicFrame()"), 2);

    lua.DoString("gm:SetTimeScale(0.25)");
    EXPECT_EQ(engine::Time::timeScale(), 0.25f);
    EXPECT_EQ(Number("gm:GetTimeScale()"), 0.25);

    EXPECT_FALSE(Bool("LuaFramework.GameManager.CanQuitGame()"));
    lua.DoString("gm:LuaOK()");
    EXPECT_TRUE(Bool("LuaFramework.GameManager.CanQuitGame()"));
    // The script was already marked ready by LuaOK, so the false that follows comes from this flag
    // alone.
    lua.DoString("LuaFramework.GameManager.forbidQuitGame = true");
    EXPECT_TRUE(GameManager::forbidQuitGame);
    EXPECT_FALSE(Bool("LuaFramework.GameManager.CanQuitGame()"));

    // Writing OnClearCache must show up when OnReseting is read.
    lua.DoString("LuaFramework.GameManager.OnClearCache = true");
    EXPECT_TRUE(Bool("LuaFramework.GameManager.OnReseting"));
    EXPECT_NEAR(Number("LuaFramework.GameManager.LoicFrameTime"), 0.05, 1e-7);

    // A module by name; an unknown name is a script error, not a crash.
    EXPECT_TRUE(Bool("gm:GetGameModule('NormalScriptTimer') ~= nil"));
    EXPECT_FALSE(Bool("pcall(function() return gm:GetGameModule('NoSuchModule') end)"));
    lua.DoString("local m = LuaFramework.GameModule.New(); m:OnStart(); m:OnUnscaledFixedUpdate(3); m:Close()");
}

TEST_F(ScriptPublicationTest, ExecuteFrameTimeWrittenByScriptsMustBePositive) {
    engine::ScopedLogCapture cap;
    lua.DoString("LuaFramework.GameManager.ExecuteFrameTime = 0");
    lua.DoString("LuaFramework.GameManager.ExecuteFrameTime = -1");
    // One error for 0 and one for -1. Both writes are dropped, so the value is still 1/60
    // afterwards.
    EXPECT_EQ(cap->Count(engine::LogLevel::Error), 2u);
    EXPECT_FLOAT_EQ(GameManager::ExecuteFrameTime(), 1.0f / 60.0f);
    lua.DoString("LuaFramework.GameManager.ExecuteFrameTime = 0.02");
    EXPECT_FLOAT_EQ(GameManager::ExecuteFrameTime(), 0.02f);
    EXPECT_NEAR(Number("LuaFramework.GameManager.ExecuteFrameTime"), 0.02, 1e-7);
}

TEST_F(ScriptPublicationTest, HostConstantsAreReadableAndFourAreSettable) {
    lua.DoString("__r = LuaFramework.AppConst.AppName .. '|' .. LuaFramework.AppConst.FilesMD5Name");
    EXPECT_EQ(lua.GetPath("__r").AsString(), "DuRor|FileList.json.md5");
    EXPECT_FALSE(Bool("LuaFramework.AppConst.DebugMode"));
    EXPECT_EQ(Number("LuaFramework.AppConst.Offline"), 2);
    lua.DoString(
        "LuaFramework.AppConst.UserId = 'u1'; LuaFramework.AppConst.SocketPort = 9001;"
        "LuaFramework.AppConst.SocketAddress = '127.0.0.1'; LuaFramework.AppConst.SceneBundleMode = false");
    EXPECT_EQ(AppConst::UserId, "u1");
    EXPECT_EQ(AppConst::SocketPort, 9001);
    EXPECT_EQ(AppConst::SocketAddress, "127.0.0.1");
    EXPECT_FALSE(AppConst::SceneBundleMode);
    // Constants stay what they are.
    EXPECT_FALSE(Bool("pcall(function() LuaFramework.AppConst.FrameworkRoot = 'x' end)"));
}
