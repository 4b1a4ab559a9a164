// What the scripts reach of the diagnostics, called the way a script calls them.

#include <gtest/gtest.h>

#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/script/LuaState.h"
#include "platform/diag/DebugOverlays.h"
#include "platform/diag/ExceptionCapture.h"
#include "platform/diag/ProfilerLogic.h"
#include "tests/support/ScriptSurface.h"

using namespace YarvGame::Device;

namespace {

// Checks which diagnostics names Lua can reach, then runs one script against them and compares the
// results from the C++ side. The script leaves some results in Lua globals and others in the
// static state of the overlay, the capture and the profiler data. That state is shared across
// tests, so it is reset both before and after.
class DiagScriptTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::World::Reset();
        GMDebugShowInfo::Reset();
        YarvExceptionCapture::Reset();
        ProfilerLogic::data = std::make_shared<ProfilerData>();
    }
    void TearDown() override {
        GMDebugShowInfo::Reset();
        YarvExceptionCapture::Reset();
        ProfilerLogic::data = std::make_shared<ProfilerData>();
        engine::World::Reset();
    }
};

TEST_F(DiagScriptTest, TheScriptsSeeTheToolsTheOverlayAndTheCapture) {
    // An empty string means the surface matches; comparing the text itself puts any mismatch into
    // the failure output.
    EXPECT_EQ(testsupport::CheckSurface(R"({
        {"ProfilerLogic", {"data", "GatherAllRenderer", "HideObjectByDistance", "HideObjectByName", "Clear",
                           "OnToggleScene", "OnToggleCharacter", "OnToggleEffect", "OnToggle3DUI"}},
        {"ProfilerData", {"curDistance", "cameraVisiableDistance", "CurDistance", "Init", "Clear", "sceneRendering"}},
        {"GMDebugShowInfo", {"enableDebug", "internalFrame", "maxShowCount", "ShowDownloadLog", "SetDownloadSetting",
                             "GetSpeedText"}},
        {"YarvExceptionCapture", {"InitExceptionCapture", "Clear", "PrintAB"}},
    })"),
              "");

    // Opened before the script runs, so the final count of zero errors covers every call in it.
    engine::ScopedLogCapture log;
    engine::LuaState lua;
    // Has to come before DoString, because the script refers to the classes as globals.
    lua.PublishClasses();
    // Results assigned without "local" become globals that GetPath can read afterwards; "data" is
    // local and is used only inside the script.
    lua.DoString(R"lua(
        speed = GMDebugShowInfo.GetSpeedText(2048)
        GMDebugShowInfo.SetDownloadSetting("x#y")
        GMDebugShowInfo.ShowDownloadLog(true)
        shown = GMDebugShowInfo.enableDebug
        local data = ProfilerLogic.data
        data:Init()
        data.CurDistance = 5000
        clamped = data.CurDistance
        ProfilerLogic.HideObjectByDistance(120)
        stored = ProfilerLogic.data.curDistance
        YarvExceptionCapture.InitExceptionCapture(true, 3)
        YarvExceptionCapture.PrintAB()
    )lua",
                 "diag");
    // 2048 bytes divided by 1024, with two decimals.
    EXPECT_EQ(lua.GetPath("speed").AsString(), "2.00KB/s");
    EXPECT_TRUE(lua.GetPath("shown").AsBool());
    // The one string passed by the script is split at the "#".
    EXPECT_EQ(GMDebugShowInfo::downloadSettingInfo, (std::vector<std::string>{"x", "y"}));
    // The script assigned 5000 through the CurDistance property, which limits it to 2000.
    EXPECT_EQ(lua.GetPath("clamped").AsNumber(), 2000);
    // HideObjectByDistance stores its argument in the same shared data object, replacing the 2000
    // set just before.
    EXPECT_EQ(lua.GetPath("stored").AsNumber(), 120);
    // Without the web configuration's switch the capture stays off, and an empty queue prints nothing.
    EXPECT_FALSE(YarvExceptionCapture::isOpenCapture);
    EXPECT_EQ(log->Count(engine::LogLevel::Error), 0u);
}

}  // namespace
