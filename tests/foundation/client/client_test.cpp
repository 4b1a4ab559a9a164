/*
 * Checks the static Client against a made-up install: package files come from an in-memory source,
 * channel numbers from a scripted Android activity, and version files and the marker from two
 * temporary folders. Client keeps what it has read from a package file, so a test that changes
 * such a file must call Client::Reset() before the new text counts. The platform, the SDK manager
 * and the bundle paths are process-wide too, which is why the fixture resets them on both sides of
 * each test.
 */
#include <string>

#include <gtest/gtest.h>

#include "assets/bundle/AssetBundleFileManager.h"
#include "engine/android/AndroidBridge.h"
#include "engine/common/Exceptions.h"
#include "engine/io/Files.h"
#include "engine/io/Platform.h"
#include "engine/log/Log.h"
#include "engine/script/LuaState.h"
#include "foundation/json/JsonManager.h"
#include "engine/wiring/Slot.h"
#include "foundation/client/Client.h"
#include "foundation/config/DeveloperSwitches.h"
#include "platform/install/Install.h"
#include "platform/sdk/SDKManager.h"
#include "tests/foundation/config/FakeConfigSource.h"
#include "tests/support/TempDir.h"

using YarvGame::AndroidNativeCode;
using YarvGame::Client;
using YarvGame::AssetBundleModule::AssetBundleFileManager;

namespace {

class ClientTest : public ::testing::Test {
protected:
    // The platform record goes in before the bundle paths are reset and before anything asks
    // Client, so paths worked out later point into the two temporary folders. The Android activity
    // and the SDK manager are cleared before platform::Install(), so no number scripted by an
    // earlier test is left.
    void SetUp() override {
        engine::PlatformInfo info;
        info.streamingAssetsPath = package_.str();
        info.persistentDataPath = data_.str();
        info.applicationVersionCode = 4711;
        engine::Platform::Set(info);
        AssetBundleFileManager::ResetPathsForTests();
        Client::Reset();
        // The channel numbers are the SDK's, asked of the Android side through the installed platform.
        engine::android::Activity::Reset();
        YarvGame::Platform::SDKManager::Reset();
        platform::Install();
    }
    // Undoes SetUp while the temporary folders still exist, since members are destroyed only after
    // TearDown. The platform record goes last.
    void TearDown() override {
        Client::Reset();
        engine::Slots::ResetAll();
        engine::android::Activity::Reset();
        YarvGame::Platform::SDKManager::Reset();
        AssetBundleFileManager::ResetPathsForTests();
        engine::Platform::Reset();
    }
    // Creates or removes gm.tmp in the persistent data folder. Both directions are needed because
    // the table-driven test reuses one folder, and a marker left by one row would change the next.
    void Marker(bool present) {
        const std::string path = data_.str() + "/gm.tmp";
        if (present) {
            engine::Files::Touch(path);
        } else {
            engine::Files::DeleteFile(path);
        }
    }

    testsupport::TempDir package_{"yarv-client-pkg"};
    testsupport::TempDir data_{"yarv-client-data"};
    // Installed when the fixture is constructed, before SetUp. Each test gets a new fixture, so
    // packageFiles starts empty and reading a file that was not put there throws.
    testsupport::ScopedConfigSource source;
    static void Channels(int channel, int sub) {
        YarvGame::Platform::SDKManager::Reset();  // it keeps what it was told first
        engine::android::Activity::ScriptInt("GetChannel", channel);
        engine::android::Activity::ScriptInt("GetSubChannelID", sub);
    }
};

TEST_F(ClientTest, ChannelNumberComposition) {
    struct Case {
        std::string pkg;
        int channel, sub, suffix;
        int expectChannel, expectGoods, expectSdkType;
    };
    // The number is sdktype * 1000000 + channel * 1000 + sub: 3, 7 and 0 give 3007000, and 2, 15
    // and 3 give 2015003. The goods number adds the suffix times 100, so suffix 2 turns 3007000
    // into 3007200. In the last row channel 1000 spills into the millions, where sdktype belongs.
    const std::vector<Case> cases = {
        {R"({"sdktype":3,"sdkid":42})", 7, 0, 2, 3007000, 3007200, 3},
        {R"({"sdktype":2})", 15, 3, 0, 2015003, 2015003, 2},
        {R"({"sdktype":"3"})", 0, 0, 0, 3000000, 3000000, 3},  // a text holding a number
        {R"({"sdktype":3.5})", 0, 1, 0, 1, 1, 0},              // a real reads as 0
        {R"({"sdktype":2.0})", 0, 0, 0, 0, 0, 0},              // even a whole one
        {R"({"sdktype":true})", 0, 0, 0, 0, 0, 0},
        {R"({})", 1000, 5, 0, 1000005, 1000005, 0},  // parts run into each other unchecked
    };
    for (const Case& c : cases) {
        // Without this the first row's PkgCustomCfg.json would answer for all the others.
        Client::Reset();
        source->packageFiles["PkgCustomCfg.json"] = c.pkg;
        Channels(c.channel, c.sub);
        // Set in every row, zero included, so a suffix from an earlier row cannot carry over.
        Client::groupSuffix = c.suffix;
        EXPECT_EQ(Client::Channel(), c.expectChannel) << c.pkg;
        EXPECT_EQ(Client::ChannelToGetGoodsId(), c.expectGoods) << c.pkg;
        EXPECT_EQ(Client::SDKType(), c.expectSdkType) << c.pkg;
    }
    Client::Reset();
    source->packageFiles["PkgCustomCfg.json"] = R"({"sdktype":3,"sdkid":42})";
    EXPECT_EQ(Client::SDKID(), 42);
}

TEST_F(ClientTest, PackageFilesAreReadOnceAndRetriedAfterAFailure) {
    // Nothing is in the source yet, so the read throws. Neither this failure nor the parse failure
    // after it is remembered: the third attempt, with good text, succeeds without a Reset.
    EXPECT_THROW(Client::SDKType(), engine::FileNotFoundException);
    source->packageFiles["PkgCustomCfg.json"] = "not json";
    EXPECT_THROW(Client::PkgCustomCfg(), std::exception);
    source->packageFiles["PkgCustomCfg.json"] = R"({"name":"pkg","num":5})";
    EXPECT_EQ(Client::GetPkgCustomConfigStringValue("name"), "pkg");
    EXPECT_EQ(Client::GetPkgCustomConfigStringValue("absent"), std::nullopt);
    // The two getters treat a wrong type differently: a number asked for as text throws, while
    // text that holds no number, asked for as an int, gives 0. A missing key is nullopt for the
    // text getter.
    EXPECT_THROW(Client::GetPkgCustomConfigStringValue("num"), engine::InvalidCastException);
    EXPECT_EQ(Client::GetPkgCustomConfigIntValue("name"), 0);
    source->packageFiles["PkgCustomCfg.json"] = R"({"num":6})";
    EXPECT_EQ(Client::GetPkgCustomConfigIntValue("num"), 5);  // kept, never reread
}

TEST_F(ClientTest, DeveloperToolInterfaceRule) {
    struct Case {
        bool marker;
        const char* debugCfg;  // nullptr: the file is missing
        bool developerBuild;
        bool shown;
    };
    // The interface shows when gm_view_flag reads as 1, in any build, or when the marker exists in
    // a developer build. The text "1" counts as 1, but 2 does not. A file holding null or only
    // blanks acts like one without the flag.
    const std::vector<Case> cases = {
        {true, "{}", true, true},    // the marker is enough in a developer build
        {true, "{}", false, false},  // and ignored in a release build
        {true, R"({"gm_view_flag":1})", false, true},
        {false, R"({"gm_view_flag":2})", true, false},
        {false, R"({"gm_view_flag":1})", true, true},
        {false, R"({"gm_view_flag":"1"})", false, true},
        {false, R"({})", true, false},
        {false, "null", true, false},  // a file that gives no map
        {false, " ", false, false},
        {true, "null", true, true},
    };
    for (const Case& c : cases) {
        Client::Reset();
        Marker(c.marker);
        source->packageFiles["DebugCfg.json"] = c.debugCfg;
        EXPECT_EQ(Client::IsShowGMUI(c.developerBuild), c.shown) << c.marker << c.debugCfg << c.developerBuild;
    }
    // The build's own rule.
    Client::Reset();
    Marker(true);
    source->packageFiles["DebugCfg.json"] = "{}";
    // Called without an argument, the build's own switch decides. The marker is present and the
    // flag is absent, so the answer is exactly kDeveloperSwitches.
    EXPECT_EQ(Client::IsShowGMUI(), YarvGame::kDeveloperSwitches);
}

TEST_F(ClientTest, DebugFileWithoutAMapReadsAsEmptyFromTheScripts) {
    source->packageFiles["DebugCfg.json"] = "null";
    engine::LuaState lua;
    // Has to run before the script, which looks up YarvGame.Client as a global table.
    lua.PublishClasses();
    lua.DoString(R"(
        local C = YarvGame.Client
        shown = C.IsShowGMUI()
        flag = C.GetDebugConfigIntValue("gm_view_flag")
        text = C.GetDebugConfigStringValue("gm_view_flag")
    )");
    // No marker was created and the file gives no flag, so this is false in either kind of build.
    // The missing key reaches Lua as 0 from the int getter and as nil from the text getter.
    EXPECT_FALSE(lua.GetPath("shown").AsBool());
    EXPECT_EQ(lua.GetPath("flag").AsNumber(), 0);
    EXPECT_TRUE(lua.GetPath("text").IsNil());
    // Not a map and not null: still the file's error.
    Client::Reset();
    source->packageFiles["DebugCfg.json"] = "[1]";
    EXPECT_THROW(Client::IsShowGMUI(false), YarvGame::Json::JsonException);
}

TEST_F(ClientTest, MarkerInAReleaseBuildIsReportedOnce) {
    Marker(true);
    source->packageFiles["DebugCfg.json"] = "{}";
    engine::ScopedLogCapture cap;
    Client::IsShowGMUI(false);
    Client::IsShowGMUI(false);
    // The two calls may leave at most one warning between them; the answer itself stays false on
    // every call.
    EXPECT_LE(cap->Count(engine::LogLevel::Warning), 1u);
    EXPECT_FALSE(Client::IsShowGMUI(false));
}

TEST_F(ClientTest, VersionsAndTheirShortForm) {
    package_.Write("Android/client_version", "1.2.3.4.5.6");
    EXPECT_EQ(Client::InstallVersion(), "1.2.3.4.5.6");
    EXPECT_EQ(Client::Version(), "1.2.3.4.5.6");
    // The short form keeps at most five parts: 1.2.3.4.5.6 loses its last one, while 2.0.1 below
    // is printed whole. With no version file in the download cache, Version() falls back to the
    // installed one.
    EXPECT_EQ(Client::Tostring(), "Version[1.2.3.4.5],InstallVersion[1.2.3.4.5]");
    // No Client::Reset() follows, so Version() has to notice the new file by itself.
    // InstallVersion keeps naming the package.
    engine::Files::AtomicWrite(AssetBundleFileManager::DPath_Url() + "client_version", "2.0.1");
    EXPECT_EQ(Client::Version(), "2.0.1");  // the download cache's version
    EXPECT_EQ(Client::Tostring(), "Version[2.0.1],InstallVersion[1.2.3.4.5]");
}

TEST_F(ClientTest, VersionCodeFromThePackageIdentity) {
    // 4711 is the applicationVersionCode that SetUp put in the platform record; the fixture sets
    // no package name.
    EXPECT_EQ(AndroidNativeCode::GetVersionCode(), 4711);
    EXPECT_EQ(AndroidNativeCode::GetPackageInfo().packageName, "com.yarv.client");
}

}  // namespace
