// Synchronous loads through the bundle loader: the asset list names the bundle, the root referrer holds it.

#include <gtest/gtest.h>

#include "assets/bundle/AssetBundleManager.h"
#include "assets/resource/SyncLoadMgr.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/wiring/Slot.h"
#include "tests/assets/loader/LoaderTestEnv.h"
#include "tests/support/TempDir.h"

namespace {

namespace ab = YarvGame::AssetBundleModule;
using YarvGame::SyncLoadMgr;

// Runs the real loader on a bundle written to a temporary directory. A load goes from the asset
// name through the asset list to a bundle name and from there to the file.
class SyncLoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::World::Reset();
        env = std::make_unique<loadertest::LoaderEnv>(dir.path());
        env->WriteBundle("voice.ab", {loadertest::Entry("hit", "AudioClip"), loadertest::Entry("tex", "Texture")});
        // Any earlier manager is destroyed before the factories are set, so that Get() below
        // builds its loader from these.
        ab::AssetBundleManager::DestroyForTests();
        ab::AssetBundleManager::SetPartFactories(
            {nullptr, [] { return std::make_unique<ab::AssetBundleLoader>(); }, nullptr});
        L = ab::AssetBundleLoader::Get();
        ASSERT_NE(L, nullptr);
        auto manifest = std::make_unique<engine::AssetBundleManifest>();
        manifest->AddBundle("voice.ab", {});
        L->SetManifest(std::move(manifest));
        ab::AssetDictConfig dict;
        dict.Add(83, "hit", "voice.ab");
        // "lost" is listed, but its bundle is neither in the manifest nor on disk. That separates
        // a failed bundle from a name that is not listed at all.
        dict.Add(83, "lost", "gone.ab");
        L->SetAssetDict(dict);
    }
    void TearDown() override {
        engine::Slots::ResetAll();
        engine::World::Reset();
        ab::AssetBundleManager::DestroyForTests();
        ab::AssetBundleManager::SetPartFactories({});
        // The environment goes last, after the loader that reads from it is destroyed.
        env.reset();
    }

    // Declared before env, which is built on its path, so the directory is also destroyed after
    // it.
    testsupport::TempDir dir{"yarv-sync-load"};
    std::unique_ptr<loadertest::LoaderEnv> env;
    ab::AssetBundleLoader* L = nullptr;
};

TEST_F(SyncLoadTest, LoadsFromTheListedBundleAndReleasesItsRootReference) {
    // The list has the name in lower case, so the lookup must ignore case. The release below uses
    // the other spelling and has to find the same bundle.
    auto* clip = SyncLoadMgr::LoadSync<engine::AudioClip>("Hit");
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->name(), "hit");
    ASSERT_NE(L->FindLoaded("voice.ab"), nullptr);
    EXPECT_GT(L->FindLoaded("voice.ab")->Referrers().KeyCount(), 0);

    SyncLoadMgr::Release<engine::AudioClip>("hit");
    auto* record = L->FindLoaded("voice.ab");
    // Both outcomes are accepted: the bundle may be unloaded at once, or stay loaded for a while
    // with nobody referring to it.
    EXPECT_TRUE(record == nullptr || record->Referrers().KeyCount() == 0);
}

TEST_F(SyncLoadTest, MissesAreLoggedWithTheAssetAndTheBundle) {
    engine::ScopedLogCapture log;
    // The name is not in the asset list, so the message ends with a blank bundle name, while
    // "lost" below fails later and can name its bundle.
    EXPECT_EQ(SyncLoadMgr::LoadSync<engine::AudioClip>("none"), nullptr);
    EXPECT_TRUE(log->Contains(engine::LogLevel::Error, "[SyncLoadMgr] 加载资源失败，asset：none，bundle："));
    EXPECT_EQ(SyncLoadMgr::LoadSync<engine::AudioClip>("lost"), nullptr);
    EXPECT_TRUE(log->Contains(engine::LogLevel::Error, "[SyncLoadMgr] 加载资源失败，asset：lost，bundle：gone.ab"));
    // Releasing an unlisted name cannot be traced to a bundle and is logged as an error; the call
    // after it finds a bundle name but no loaded bundle.
    SyncLoadMgr::Release<engine::AudioClip>("none");
    EXPECT_TRUE(log->Contains(engine::LogLevel::Error, "[SyncLoadMgr] 找不到AudioClip[none]所属的AB包名"));
    SyncLoadMgr::Release<engine::AudioClip>("lost");  // a bundle that is not loaded: nothing
}

}  // namespace
