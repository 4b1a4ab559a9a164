// The resource module's start-up over the real bundle module: the bundle module comes up from a packed
// package and the server's file list, calls the end function once it is ready, and a second start-up keeps
// the pool module it made.

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "assets/bundle/AssetBundleManager.h"
#include "assets/bundle/FileRecords.h"
#include "assets/bundle/IAssetBundleLocator.h"
#include "assets/loader/AssetBundleLoader.h"
#include "assets/resource/ResourceModule.h"
#include "engine/core/Player.h"
#include "engine/core/World.h"
#include "engine/io/Platform.h"
#include "engine/io/PlayerPrefs.h"
#include "engine/io/Files.h"
#include "engine/log/Log.h"
#include "engine/script/LuaState.h"
#include "tests/support/TempDir.h"
#include "tests/support/nginx/NginxServer.h"

using namespace engine;
using YarvGame::ResourceModule;
namespace ab = YarvGame::AssetBundleModule;

namespace {

class ResourceInitalize : public ::testing::Test {
protected:
    void SetUp() override {
        World::Reset();
        ab::AssetBundleManager::DestroyForTests();
        ab::AssetBundleManager::SetPartFactories(
            {nullptr, [] { return std::make_unique<ab::AssetBundleLoader>(); }, nullptr});
        PlatformInfo info;
        info.streamingAssetsPath = YARV_RESOURCE_FIXTURES "/pkg";
        info.packagePath = info.streamingAssetsPath;
        info.persistentDataPath = data.str();
        Platform::Set(info);
        ab::AssetBundleFileManager::ResetPathsForTests();
        PlayerPrefs::Open((data / "prefs.json").string());
        auto config = std::make_shared<ab::AssetBundleConfig>();
        config->IncludeAssetBundle = true;
        config->selectDownloadMode = ab::DownloadABMode::DontDownloadAB;
        locator = std::make_shared<YarvGame::ZQAssetBundleLocator>();
        locator->SetConfig(config);
        // The resource server the file list comes from, even when the package's bundles are used.
        std::filesystem::copy(YARV_RESOURCE_FIXTURES "/server", server.root(),
                              std::filesystem::copy_options::recursive);
        locator->SetDownloadPath({server.BaseUrl()});
    }
    void TearDown() override {
        ResourceModule::messageOkCallBack = nullptr;
        ResourceModule::messageOkCancelCallBack = nullptr;
        ResourceModule::assetsNeedUpdate = nullptr;
        World::Reset();
        ab::AssetBundleManager::DestroyForTests();
        PlayerPrefs::Close();
        Platform::Reset();
    }
    // Frames until `done` holds; false after 5 s.
    template <class Pred>
    bool PumpUntil(Pred done) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            Player::Step(1.0f / 30);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    void Start(std::function<void()> end) {
        ResourceModule::Initalize([](auto, auto) {}, [](auto, auto, auto) {}, locator, [](auto, auto) {},
                                  std::move(end));
    }

    std::string DictPath() const { return data.str() + "/Download/assets/Android/LocalFileDict.json"; }
    // The dictionary an earlier package left: one bundle downloaded over the package's, one no longer shipped.
    void WriteOldDictionary() {
        ab::FileInfoDict d;
        ab::AssetBundleFileInfo downloaded;
        downloaded.assetBundleName = "shaders.ab";
        downloaded.internalName = "shaders.ab";
        downloaded.localHash = "from-the-old-package";
        downloaded.inAppAssetMark = 1;
        d["shaders.ab"] = downloaded;
        ab::AssetBundleFileInfo gone;
        gone.assetBundleName = "gone.ab";
        gone.internalName = "gone.ab";
        d["gone.ab"] = gone;
        std::filesystem::create_directories(std::filesystem::path(DictPath()).parent_path());
        engine::Files::AtomicWrite(DictPath(), ab::WriteFileInfoDict(d));
    }
    // True when the dictionary on disk is the package's, rebuilt from the old one.
    bool DictionaryRebuilt() const {
        const ab::FileInfoDict d = ab::ParseFileInfoDict(engine::Files::ReadAllText(DictPath()));
        auto it = d.find("shaders.ab");
        return it != d.end() && it->second.inAppAssetMark == 0 && d.count("gone.ab") == 0 && d.count("ui/login.ab");
    }

    testsupport::TempDir data{"yarv-resource-init"};
    std::shared_ptr<YarvGame::ZQAssetBundleLocator> locator;
    testsupport::NginxServer server;
};

TEST_F(ResourceInitalize, StartsTheBundleModuleAndMakesThePoolModuleOnce) {
    int ends = 0;
    ScopedLogCapture cap;
    Start([&ends] { ++ends; });
    EXPECT_TRUE(ResourceModule::messageOkCallBack);
    EXPECT_TRUE(ResourceModule::messageOkCancelCallBack);
    EXPECT_TRUE(ResourceModule::assetsNeedUpdate);
    ASSERT_NE(ab::AssetBundleManager::GetInst(), nullptr);
    EXPECT_EQ(ab::Locator::Inst(), locator.get());
    auto* pools = ResourceModule::GetPoolModule();
    ASSERT_NE(pools, nullptr);
    EXPECT_EQ(pools->sceneObject()->name(), "PoolModule");
    EXPECT_TRUE(cap->Contains(LogLevel::Normal, "[poolModule.Initialize]Initialize instance"));

    // the module's own frame step brings it up from the package; the end function runs once
    bool up = PumpUntil([&ends] { return ends > 0; });
    ASSERT_TRUE(up);
    for (int i = 0; i < 5; ++i) Player::Step(1.0f / 30);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(cap->Count(LogLevel::Error), 0u);
    EXPECT_EQ(cap->Count(LogLevel::Exception), 0u);
    EXPECT_TRUE(cap->Contains("[AssetBundleFileManager]下载FileList.json完成"));

    // the loader is ready to open the package's bundles through the module's file paths
    auto* L = ab::AssetBundleLoader::Get();
    ASSERT_NE(L, nullptr);
    L->LoadManifestAsset();
    bool opened = false;
    L->LoadAssetBundle("shaders.ab", "initTest", ab::LoadedABType::NONE,
                       ab::MakeChain<ab::AssetBundleDefine::AssetBundleLoadCallBack>(
                           [&opened](ab::LoadedAB* record) { opened = record != nullptr; }));
    ASSERT_TRUE(PumpUntil([L] { return !L->IsLoadingAB(); }));
    EXPECT_TRUE(opened);

    // the start-up step runs again after a return to it: same pool module, the module comes up again
    Start([&ends] { ++ends; });
    EXPECT_EQ(ResourceModule::GetPoolModule(), pools);
    ASSERT_TRUE(PumpUntil([&ends] { return ends > 1; }));
    EXPECT_EQ(ends, 2);
}

// Start-up asks for the refresh after a package update before it initialises the bundle module; a false
// answer there makes it clear the whole download cache.
TEST_F(ResourceInitalize, ForcedDictionaryRefreshBeforeAndAfterTheBundleModuleIsUp) {
    ASSERT_EQ(ab::AssetBundleManager::GetInst(), nullptr);
    WriteOldDictionary();
    EXPECT_TRUE(ResourceModule::ForceUpdateLocalFileDict(false));
    EXPECT_TRUE(DictionaryRebuilt());

    // the scripts reach the same call
    WriteOldDictionary();
    LuaState lua;
    lua.PublishClasses();
    lua.DoString("refreshed = YarvGame.ResourceModule.ForceUpdateLocalFileDict(false)");
    EXPECT_TRUE(lua.GetPath("refreshed").AsBool());
    EXPECT_TRUE(DictionaryRebuilt());

    int ends = 0;
    Start([&ends] { ++ends; });
    ASSERT_TRUE(PumpUntil([&ends] { return ends > 0; }));
    WriteOldDictionary();
    EXPECT_TRUE(ResourceModule::ForceUpdateLocalFileDict(false));
    EXPECT_TRUE(DictionaryRebuilt());
}

TEST_F(ResourceInitalize, FailedForcedRefreshIsReportedAndContinues) {
    WriteOldDictionary();
    PlatformInfo info = *Platform::Info();
    info.persistentDataPath.clear();
    Platform::Set(info);
    ab::AssetBundleFileManager::ResetPathsForTests();
    ScopedLogCapture cap;
    EXPECT_FALSE(ResourceModule::ForceUpdateLocalFileDict(false));
    EXPECT_TRUE(
        cap->Contains(LogLevel::Error, "Force Update LocalFileDict Error:no persistent data folder is set,Continue!"));
    EXPECT_FALSE(std::filesystem::exists("/Download/assets"));
}

}  // namespace
