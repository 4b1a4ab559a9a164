// The scripts' service facade.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <vector>
#include <sstream>
#include <string>
#include <utility>

#include "assets/bundle/AssetBundleManager.h"
#include "assets/resource/ResourceModule.h"
#include "engine/android/AndroidBridge.h"
#include "engine/log/Log.h"
#include "engine/physics/Physics.h"
#include "engine/wiring/Slot.h"
#include "net/tcp/NetworkHelper.h"
#include "startup/steps/NoticeConfig.h"
#include "tests/support/TempDir.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/script/LuaClass.h"
#include "engine/script/LuaState.h"
#include "engine/ui/Camera.h"
#include "engine/ui/Screen.h"
#include "startup/api/LuaHelper.h"
#include "scene/camera/helpers/AdjustCameraFov.h"
#include "net/packet/HeartBeat.h"
#include "tests/assets/resource/FakeLoader.h"
#include "tests/support/ManualClock.h"

namespace {

using LuaFramework::LuaHelper;

// Checks the LuaHelper facade from two sides: by direct C++ calls and through a Lua state where
// the published classes are called from script text. What the facade reads or changes is largely
// static state, such as the server time, the resource loader, the slots and the notices, so the
// fixtures reset it both before and after a test. A fake loader and a manual clock stand in for
// the real ones. The script fixture builds on the plain one and judges a call by its returned
// text, the captured log or the service's own state.
class LuaHelperTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::World::Reset();
        YarvGame::Network::ServerTime::ResetForTest();
        loader = std::make_shared<restest::FakeLoader>();
        YarvGame::ResourceModule::SetLoader(loader);
    }
    void TearDown() override {
        YarvGame::ResourceModule::SetLoader(nullptr);
        YarvGame::Network::ServerTime::ResetForTest();
        engine::World::Reset();
    }
    testsupport::ScopedManualClock clock;
    std::shared_ptr<restest::FakeLoader> loader;
};

TEST_F(LuaHelperTest, ReviewModeByTheConfigVariantName) {
    struct Case {
        const char* variant;
        bool review;
    };
    // Case matters, "review" counts anywhere in the name, and "sp" counts only with its
    // underscore: "_sp" is enough, "sp" is not.
    for (const Case& c :
         {Case{"", false}, Case{"review", true}, Case{"cn_review_2", true}, Case{"main_sp", true}, Case{"_sp", true},
          Case{"Review", false}, Case{"main_SP", false}, Case{"main", false}, Case{"sp", false}}) {
        // The same loader changes its variant between calls, so an answer remembered from the
        // first case would fail the second.
        loader->configVariant = c.variant;
        EXPECT_EQ(LuaHelper::IsReviewMode(), c.review) << c.variant;
    }
    // Without a loader there is no variant to read, and the answer must be false rather than a
    // failure.
    YarvGame::ResourceModule::SetLoader(nullptr);
    EXPECT_FALSE(LuaHelper::IsReviewMode());
}

TEST_F(LuaHelperTest, CurrentTimeIsTheServerClockInWholeSeconds) {
    // Milliseconds are cut, not rounded: 1700000000999 gives 1700000000 where rounding would give
    // 1700000001, and 999 gives 0.
    for (auto [ms, seconds] : {std::pair<double, uint64_t>{1'700'000'000'999.0, 1'700'000'000u},
                               {1'700'000'001'000.0, 1'700'000'001u},
                               {999.0, 0u}}) {
        YarvGame::Network::ServerTime::Update(ms, 0);
        EXPECT_EQ(LuaHelper::GetCurTime(), seconds) << ms;
    }
    YarvGame::Network::ServerTime::Update(1'700'000'001'500.0, 0);

    engine::LuaState lua;
    lua.PublishClasses();
    lua.DoString("now = LuaFramework.LuaHelper.GetCurTime(); review = LuaFramework.LuaHelper.IsReviewMode()", "t");
    EXPECT_EQ(static_cast<uint64_t>(lua.GetPath("now").AsNumber()), 1700000001u);
    EXPECT_FALSE(lua.GetPath("review").AsBool());
}

// A build without the platform's orientation control drops the configuration and says so.
TEST_F(LuaHelperTest, OrientationConfigIsDroppedWithAWarningInABuildWithoutTheControl) {
    engine::ScopedLogCapture log;
    engine::LuaState lua;
    lua.PublishClasses();
    lua.DoString("LuaFramework.LuaHelper.SetScreenOrientationConfig(true, 2, 0.25)", "t");
    EXPECT_TRUE(log->Contains(engine::LogLevel::Warning, "its configuration is dropped"));
}

// The scripts' calls and what reaches the services behind them.
class LuaHelperScriptTest : public LuaHelperTest {
protected:
    void SetUp() override {
        LuaHelperTest::SetUp();
        engine::Slots::ResetAll();
        YarvGame::StartUp::NoticeConfig::Reset();
        YarvGame::Network::NetworkHelper::ResetSettings();
        lua.PublishClasses();
        // The scripts below reach the facade through this global, so it has to be set after
        // PublishClasses and before the first call.
        lua.DoString("H = LuaFramework.LuaHelper", "h");
    }
    // The Lua state is a member, so it outlives this method and goes before the base fixture's
    // loader and clock do.
    void TearDown() override {
        engine::Slots::ResetAll();
        YarvGame::StartUp::NoticeConfig::Reset();
        YarvGame::Network::NetworkHelper::ResetSettings();
        LuaHelperTest::TearDown();
    }
    // Evaluates one Lua expression and returns it as text, by way of the global r. Because of
    // tostring, nil, booleans and numbers can all be compared as strings; a nil result reads
    // "nil".
    std::string Run(const std::string& expr) {
        lua.DoString("r = tostring(" + expr + ")", "expr");
        return lua.GetPath("r").AsString();
    }
    engine::ScopedLogCapture log;
    engine::LuaState lua;
};

TEST_F(LuaHelperScriptTest, HeartBeatIntervalInMillisecondsZeroIgnored) {
    const int64_t before = YarvGame::Network::NetworkHelper::GetHeartBeatInterval();
    lua.DoString("H.SetHeartBeatInterval(0)", "zero");
    EXPECT_EQ(YarvGame::Network::NetworkHelper::GetHeartBeatInterval(), before);
    // An accepted interval is logged at Error level, as the end of this test shows, so a count of
    // zero proves that the call was dropped early.
    EXPECT_EQ(log->Count(engine::LogLevel::Error), 0u);
    lua.DoString("H.SetHeartBeatInterval(2.5)", "some");
    // Scripts pass seconds, fractions included, while the helper keeps milliseconds: 2.5 becomes
    // 2500.
    EXPECT_EQ(YarvGame::Network::NetworkHelper::GetHeartBeatInterval(), 2500);
    EXPECT_TRUE(log->Contains(engine::LogLevel::Error, "设置服务器和客户端ping的时间间隔2500毫秒"));
}

TEST_F(LuaHelperScriptTest, CalibrationTakesTheServerClockForTimesAtOrBelowZero) {
    YarvGame::Network::ServerTime::Update(1'700'000'000'123.0, 0);
    for (auto [given, used] :
         {std::pair<const char*, const char*>{"0", "1700000000123"}, {"-5", "1700000000123"}, {"42", "42"}}) {
        // The first two cases expect the same text, so without clearing, the entry left by "0"
        // would let "-5" pass unexamined.
        log->Clear();
        lua.DoString(std::string("H.TDSetCalibrateTime(") + given + ")", "calibrate");
        EXPECT_TRUE(log->Contains(std::string("[VIVARiv][SetCalibrateTime]") + used)) << given;
    }
}

TEST_F(LuaHelperScriptTest, ClockTimesInSeconds) {
    // The setter yields nothing, which Lua treats as nil, so "or" goes on to the getter. The time
    // goes in as milliseconds and comes out as seconds.
    EXPECT_EQ(Run("H.SetGameStartTime(1700000000000) or H.GetGameStartTime()"), "1700000000");
    YarvGame::Network::ServerTime::SetMergeTime(1'600'000'000'999);
    EXPECT_EQ(Run("H.GetGameMergeTime()"), "1600000000");
    lua.DoString("H.UpdateServerTime(5000, 9999)", "update");
    // Unlike its neighbours, the tick count stays in milliseconds and returns the first argument
    // whole; the second, 9999, is cut to 9 seconds of local time.
    EXPECT_EQ(Run("H.GetTickCount()"), "5000");
    EXPECT_EQ(Run("H.GetCurLocalTime()"), "9");
}

TEST_F(LuaHelperScriptTest, NoticeInfoByType) {
    YarvGame::StartUp::NoticeConfig::Load(
        std::string(R"([{"type":1,"show":true,"title":"T","content":"C","btn_text":"B","tab_text":"A","url":"U"}])"));
    // Types 0 and 6 are refused with an empty object, while 3 is accepted but has no notice loaded
    // and gives an empty array.
    EXPECT_EQ(Run("H.GetServerNoticeInfo(0)"), "{}");
    EXPECT_EQ(Run("H.GetServerNoticeInfo(6)"), "{}");
    EXPECT_EQ(Run("H.GetServerNoticeInfo(3)"), "[]");
    // The whole text is compared, so the two-space indent, the key order and the absence of "type"
    // are all fixed here.
    EXPECT_EQ(Run("H.GetServerNoticeInfo(1)"),
              "[\n  {\n    \"show\": true,\n    \"title\": \"T\",\n    \"content\": \"C\",\n    \"btn_text\": \"B\",\n"
              "    \"tab_text\": \"A\",\n    \"url\": \"U\"\n  }\n]");
    EXPECT_FALSE(Run("H.GetServerNoticeSourceStr()").empty());
}

TEST_F(LuaHelperScriptTest, PatchCheckWithDownloadsOffAnswersAtOnce) {
    YarvGame::AssetBundleModule::AssetBundleManager::IsNeedDownloadAssetBundle = false;
    // The callback runs inside the call, so its result can be read on the next line without
    // stepping a frame.
    lua.DoString("got = nil; H.CheckDownLoadPatch(function(ok, code) got = tostring(ok) .. ',' .. code end)", "check");
    EXPECT_EQ(lua.GetPath("got").AsString(), "false,0");
    lua.DoString("H.CheckDownLoadPatch(nil)", "none");  // nothing to call
}

TEST_F(LuaHelperScriptTest, CustomSdkFunctionWithoutANameOnlyLogs) {
    engine::android::Activity::ClearCalls();
    lua.DoString("H.CallSDKManagerCustomFunc('', {'a', 7})", "empty name");
    EXPECT_TRUE(log->Contains(engine::LogLevel::Error, "funcName is nil"));
    // Arguments are logged with indices from zero although Lua tables count from one: 'a' is
    // args[0] and 7 is args[1].
    EXPECT_TRUE(log->Contains("args[0]:a"));
    EXPECT_TRUE(log->Contains("args[1]:7"));
    EXPECT_TRUE(engine::android::Activity::Calls().empty());
}

TEST_F(LuaHelperScriptTest, LuaFileNamesOfAFolder) {
    testsupport::TempDir dir("yarv-luahelper");
    dir.Write("x.lua", "");
    dir.Write("x.lua.meta", "");
    dir.Write("y.txt", "");
    dir.Write("sub/z.lua", "");
    lua.DoString("names = table.concat(H.GetFilesByLua('" + dir.str() + "'), ',')", "list");
    // Only x remains: the .meta and .txt files do not match, the subfolder is not entered, and the
    // extension is removed.
    EXPECT_EQ(lua.GetPath("names").AsString(), "x");
    // A missing folder gives nil, not an empty table, so scripts must test the result before
    // walking it.
    EXPECT_EQ(Run("H.GetFilesByLua('" + dir.str() + "/missing')"), "nil");
    EXPECT_EQ(Run("H.CheckFileExist('" + dir.str() + "/y.txt')"), "true");
}

TEST_F(LuaHelperScriptTest, FixedAnswersAndPhysicsSwitches) {
    EXPECT_EQ(Run("H.GetPlatformFlag()"), "2");
    EXPECT_EQ(Run("H.IsSupporThirdPay()"), "false");
    lua.DoString("H.Select3DPhySimulation(false); H.Select2DPhySimulation(false)", "off");
    EXPECT_FALSE(engine::Physics::autoSimulation);
    // Off for 2D means the Script mode, in which physics moves only when code steps it; 3D has a
    // plain flag instead.
    EXPECT_EQ(engine::Physics2D::simulationMode, engine::SimulationMode2D::Script);
    lua.DoString("H.Select3DPhySimulation(true); H.Select2DPhySimulation(true)", "on");
    EXPECT_TRUE(engine::Physics::autoSimulation);
    EXPECT_EQ(engine::Physics2D::simulationMode, engine::SimulationMode2D::FixedUpdate);
    lua.DoString("H.OnCallLuaFunc('abc', nil)", "call");
    EXPECT_TRUE(log->Contains(engine::LogLevel::Warning, "OnCallLuaFunc length:>>3"));
}

}  // namespace

namespace {

// A file that cannot be opened yields an empty string, which shows up only once a script uses
// CameraFov.
std::string ReadCameraFovFixture() {
    std::ifstream in(YARV_CAMERA_FOV_FIXTURE);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST_F(LuaHelperTest, AdjustCameraFovKeepsOneControllerPerCameraKind) {
    engine::DeviceFacts::SetRelTimeResolution({1920, 1080});
    auto camera = [](const char* name) {
        auto* go = engine::SceneObject::Create(name);
        go->AddComponent<engine::Camera>()->fieldOfView = 40;
        return go;
    };
    engine::SceneObject* first = camera("First");
    engine::SceneObject* second = camera("Second");
    engine::SceneObject* other = camera("Other");
    engine::LuaState lua;
    lua.PublishClasses();
    lua.DoString(ReadCameraFovFixture(), "adjust_camera_fov.lua");
    lua.SetGlobal("first", engine::LuaObject(first));
    lua.SetGlobal("second", engine::LuaObject(second));
    lua.SetGlobal("other", engine::LuaObject(other));
    lua.DoString("CameraFov.Adapt(1, first) CameraFov.Adapt(1, second) CameraFov.Adapt(2, other)");
    // 44.53 fits 2 * atan(1.125 * tan(20 degrees)), where 1.125 is 2 / (1920 / 1080).
    for (engine::SceneObject* o : {first, second, other})
        EXPECT_NEAR(o->GetComponent<engine::Camera>()->fieldOfView, 44.53f, 0.01f) << o->name();
    // The second camera of kind 1 was adapted by the first one's controller.
    EXPECT_NE(first->GetComponent<YarvGame::AdjustCameraFovCtrl>(), nullptr);
    EXPECT_EQ(second->GetComponent<YarvGame::AdjustCameraFovCtrl>(), nullptr);
    EXPECT_NE(other->GetComponent<YarvGame::AdjustCameraFovCtrl>(), nullptr);
    // Once adapted, a camera is not widened again.
    lua.DoString("CameraFov.Adapt(1, second)");
    // Widening by the same factor again would give about 49.5, well outside the tolerance.
    EXPECT_NEAR(second->GetComponent<engine::Camera>()->fieldOfView, 44.53f, 0.01f);
    // A controller gone with its scene is replaced by the next camera's.
    engine::DestroyImmediate(first);
    engine::SceneObject* third = camera("Third");
    lua.SetGlobal("third", engine::LuaObject(third));
    lua.DoString("CameraFov.Adapt(1, third)");
    // Kind 1 already had a controller, but it went with the first camera, so the third must
    // receive its own.
    EXPECT_NE(third->GetComponent<YarvGame::AdjustCameraFovCtrl>(), nullptr);
    EXPECT_NEAR(third->GetComponent<engine::Camera>()->fieldOfView, 44.53f, 0.01f);
    // The resolution is global, so it is cleared here rather than left for the next test.
    engine::DeviceFacts::SetRelTimeResolution({0, 0});
}

}  // namespace
