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
#include "tests/scene/scheduler/BundleSceneFixture.h"

namespace scenetest {
namespace {

// Runs scene switches from Lua against scenes packed in real bundle files and checks both the
// scenes and the bundle references left behind. SetUp builds the scheduler world first, then opens
// the bundles, then publishes the classes to the script state; TearDown undoes this in reverse.
// Each switch is started from a script and driven to its end by Settle, after which Referrers
// tells whether a bundle is still held.
class BundleSceneTest : public BundleSceneFixture {
protected:
    void SetUp() override {
        SchedulerTest::SetUp();
        OpenBundles(std::filesystem::path(YARV_SCENE_FIXTURES) / "scenes/Android");
        lua.PublishClasses();
    }
    void TearDown() override {
        lua.Close();
        CloseBundles();
        SchedulerTest::TearDown();
    }
    // A bundle that is not loaded and one that is loaded without referrers both give 0, so a check
    // for 0 accepts either state, while a check for more than 0 also proves that the bundle is
    // loaded.
    int Referrers(const char* bundle) {
        auto* record = loader->FindLoaded(bundle);
        return record ? static_cast<int>(record->Referrers().KeyCount()) : 0;
    }

    engine::LuaState lua;
};

TEST_F(BundleSceneTest, ScriptsSwitchBetweenPackedScenesAndTheBundlesAreReleased) {
    // Unloading is turned on before the first switch, since the release checks below depend on it.
    // S is local to this chunk, while done is a global so that GetPath can read it afterwards.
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

    // The first round reopens town after its release, and the second does the same for forest, so
    // a bundle that could not be loaded again after being let go would fail here.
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
    // The loop would pass on an empty list, but the check above has already shown that town.ab is
    // loaded.
    for (const auto& name : loader->LoadedBundleNames()) EXPECT_EQ(name, "town.ab");
}

}  // namespace
}  // namespace scenetest
