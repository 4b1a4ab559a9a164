// The installers of the built folders, called as the client calls them: what they fill, what they leave to
// the folders still to come, and the one reset that empties every slot again.

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "assets/install/Install.h"
#include "engine/assets/TemplateFormat.h"
#include "engine/android/AndroidBridge.h"
#include "engine/core/Player.h"
#include "engine/core/World.h"
#include "engine/wiring/Slot.h"
#include "foundation/install/Install.h"
#include "foundation/zip/ZipHelper.h"
#include "host/components/AssetHolder.h"
#include "host/install/Install.h"
#include "net/ftp/FTPTool.h"
#include "platform/install/Install.h"
#include "platform/sdk/SDKManager.h"
#include "scene/escape/EscapeModule.h"

namespace {

using engine::Slots;

bool Listed(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

TEST(WiringRoot, InstallersFillWhatTheirFoldersProvideAndOneResetEmptiesEverySlot) {
    foundation::Install();
    host::Install();
    assets::Install();
    platform::Install();
    YarvGame::Zip::ZipHelper::SetCipherSettings("MTIzNDU2Nzg=", "YWJjZGVmZ2hpamtsbW5vcHFy");
    YarvGame::Network::FTPTool::Configure(YarvGame::Network::FTPToolSettings{});

    const auto empty = Slots::EmptyWired();
    for (const char* filled :
         {"ConfigFacade.loadPrefabSync", "CustomResourceMgr.loadBuiltIn", "LuaDefine.isShowGMUI",
          "LuaDefine.gmViewFlag", "ZQAssetBundleLocator.GameReceiverFactory", "ZipHelper.cipherSettings",
          "FTPTool.settings", "Client.sdkChannelId", "FrameServices.sdkIsLogoutSucc", "FrameServices.analyticsInitEnd",
          "MirrorServices.sdkOnValueChanged", "AssetBundleExtManager.memoryLevel",
          "ZQAssetBundleLocator.UsingDelayRemoveTime", "SDKManager.ExitGame"})
        EXPECT_FALSE(Listed(empty, filled)) << filled;
    // What the coming folders fill keeps its slot, empty until they exist.
    for (const char* coming :
         {"StartUpMessageBox.messageOkCallBack", "DownloadManager.ShowMessageBox",
          "AssetBundleManager.ShowDownloadModeChooser", "SDKServices.onSDKLoginComplete", "Net.defaultKey"})
        EXPECT_TRUE(Listed(empty, coming)) << coming;

    Slots::ResetAll();
    for (const auto& slot : Slots::List()) EXPECT_FALSE(slot.filled) << slot.name;
}

// A saved template keeps its asset holder once the host is installed (before, the holder was dropped as an
// unknown type and the configuration holder never found).
TEST(WiringRoot, SavedTemplatesKeepTheirAssetHolders) {
    host::Install();
    engine::TemplateRestoreResult r =
        engine::RestoreTemplate(R"({"name": "ConfigHolder", "components": [{"type": "AssetHolder"}]})");
    ASSERT_NE(r.root, nullptr) << r.error;
    auto* holder = r.root->GetComponent<YarvGame::Components::AssetHolder>();
    ASSERT_NE(holder, nullptr);
    EXPECT_TRUE(holder->Asset.empty());
    engine::DestroyImmediate(r.root);
    Slots::ResetAll();
}

// The scripts' quit reaches the SDK, and the SDK's exit reply (403) ends the application; without the
// installer the quit did nothing and a client that asked to quit ran on.
TEST(WiringRoot, TheScriptsQuitAsksTheSdkWhoseExitReplyEndsTheRun) {
    using engine::android::Activity;
    engine::World::Reset();
    Activity::Reset();
    YarvGame::Platform::SDKManager::Reset();
    platform::Install();
    Activity::ScriptMessage("ExitGame", {"YarvSDKEventHandler", "ExitHandler", R"({"result_code":403})"});
    YarvGame::Platform::SDKManager::Instance().Init();  // makes the receiver of the Android side's messages
    const int quits = engine::android::System::quitCount();
    YarvGame::EscapeModule::Quit();
    EXPECT_EQ(Activity::CallCount("ExitGame"), 1u);
    engine::Player::RunOptions run;
    run.frames = 5;
    run.fps = 0;
    EXPECT_LT(engine::Player::Run(run), 5) << "the exit reply quits within the frames";
    EXPECT_EQ(engine::android::System::quitCount(), quits + 1);
    Slots::ResetAll();
    Activity::Reset();
    YarvGame::Platform::SDKManager::Reset();
    engine::World::Reset();
}

}  // namespace
