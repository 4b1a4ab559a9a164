// Scenes stored in packed bundles: a switch opens a scene's bundle, loads the scene from it, and releases
// the bundle again when it unloads the scene, so that nothing stays referred to.

#include <chrono>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "assets/bundle/AssetBundleManager.h"
#include "assets/loader/AssetBundleLoader.h"
#include "engine/assets/AssetBundleManifest.h"
#include "engine/script/LuaClass.h"
#include "engine/script/LuaState.h"
#include "tests/assets/loader/LoaderTestEnv.h"
#include "tests/scene/scheduler/SchedulerFixture.h"

namespace scenetest {
namespace {

namespace ab = YarvGame::AssetBundleModule;

class BundleSceneTest : public SchedulerTest {
protected:
    void SetUp() override {
        SchedulerTest::SetUp();
        // The scenes come from their bundles only.
        for (const char* name : {"town", "forest"}) engine::SceneManager::Get().RemoveSource(name);
        env = std::make_unique<loadertest::LoaderEnv>(std::filesystem::path(YARV_SCENE_FIXTURES) / "scenes/Android");
        ab::AssetBundleManager::DestroyForTests();
        ab::AssetBundleManager::SetPartFactories(
            {nullptr, [] { return std::make_unique<ab::AssetBundleLoader>(); }, nullptr});
        loader = ab::AssetBundleLoader::Get();
        ASSERT_NE(loader, nullptr);
        loader->LoadManifestAsset();
        lua.PublishClasses();
    }
    void TearDown() override {
        lua.Close();
        engine::World::Reset();
        ab::AssetBundleManager::DestroyForTests();
        ab::AssetBundleManager::SetPartFactories({});
        env.reset();
        SchedulerTest::TearDown();
    }
    // Frames (with the loader's steps) until the scheduler is idle; bundles open on worker threads.
    bool Settle() {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        do {
            loader->OnUpdate();
            engine::Player::Step(1.0f / 30);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (std::chrono::steady_clock::now() > deadline) return false;
        } while (SceneSchedulerNative::IsBusy() || SceneSchedulerNative::IsUnloading() || loader->IsLoadingAB());
        return true;
    }
    int Referrers(const char* bundle) {
        auto* record = loader->FindLoaded(bundle);
        return record ? static_cast<int>(record->Referrers().KeyCount()) : 0;
    }

    std::unique_ptr<loadertest::LoaderEnv> env;
    ab::AssetBundleLoader* loader = nullptr;
    engine::LuaState lua;
};

TEST_F(BundleSceneTest, ScriptsSwitchBetweenPackedScenesAndTheBundlesAreReleased) {
    lua.DoString(R"(
        local S = SceneSchedulerNative
        S.SetUnloadSceneFunction(true)
        S.AddScene(1, "Town"); S.SetMainScene(1, "town")
        S.AddScene(2, "Forest"); S.SetMainScene(2, "forest")
        done = 0
        S.Goto(1, nil, function() done = done + 1 end, nil, 0)
    )");
    ASSERT_TRUE(Settle());
    EXPECT_EQ(lua.GetPath("done").AsNumber(), 1);
    EXPECT_TRUE(Shown("town"));
    EXPECT_EQ(Active(), "town");
    lua.DoString(R"(
        gate = SceneSchedulerNative.Find("Gate") ~= nil
        stall = SceneSchedulerNative.Find("Market/Stall") ~= nil
        manager = SceneSchedulerNative.Find("GameManager", false, true)
    )");
    EXPECT_TRUE(lua.GetPath("gate").AsBool());
    EXPECT_TRUE(lua.GetPath("stall").AsBool());  // inactive, found by path
    for (auto* r : engine::SceneManager::Get().GetSceneByName("town")->GetRootGameObjects())
        EXPECT_NE(r->name(), "GameManager");

    for (int round = 0; round < 2; ++round) {
        lua.DoString("SceneSchedulerNative.Goto(2, nil, nil, nil, 0)");
        ASSERT_TRUE(Settle());
        EXPECT_TRUE(Shown("forest"));
        EXPECT_FALSE(Loaded("town"));
        EXPECT_EQ(Referrers("town.ab"), 0);
        lua.DoString("SceneSchedulerNative.Goto(1, nil, nil, nil, 0)");
        ASSERT_TRUE(Settle());
        EXPECT_TRUE(Shown("town"));
        EXPECT_EQ(Referrers("forest.ab"), 0);
    }
    EXPECT_GT(Referrers("town.ab"), 0);  // the current scene still holds its bundle
    for (const auto& name : loader->LoadedBundleNames()) EXPECT_EQ(name, "town.ab");
}

}  // namespace
}  // namespace scenetest
