// The bundle smoke test over a bundle folder laid out as a project's build leaves it.

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "engine/assets/AssetBundle.h"
#include "engine/core/Player.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/io/Platform.h"
#include "engine/log/Log.h"
#include "engine/scene/SceneManager.h"
#include "devscenes/scenes/TestLoadAllAssetBundle.h"
#include "tests/support/ManualClock.h"
#include "tests/support/TempDir.h"

using YarvGame::DevScenes::TestLoadAllAssetBundle;

namespace {

// The order of the entries matters. The cn panel is opened before hero.ab, whose dependency on the
// jp panel then forces the cn one to close. The broken bundle stands before hero.ab and the
// scenes, so these show that the run goes on after a failure. The town reaches the font and the jp
// panel through the hero, which tests dependencies of dependencies.
constexpr const char* kManifest = R"({"format": "yarv-bundle-manifest", "version": 1, "bundles": [
    {"name": "ui/panel.ab.cn", "dependencies": []},
    {"name": "common/font.ab", "dependencies": []},
    {"name": "broken.ab", "dependencies": []},
    {"name": "hero.ab", "dependencies": ["common/font.ab", "ui/panel.ab.jp"]},
    {"name": "ui/panel.ab.jp", "dependencies": []},
    {"name": "scene/town.ab", "dependencies": ["hero.ab"]},
    {"name": "scene/cave.ab", "dependencies": []}]})";

class BundlesTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::World::Reset();
        engine::PlatformInfo info;
        // The bundle folder is found from this path: AssetBundles/Android lies beside Assets, not
        // inside it.
        info.packagePath = (dir / "proj/Assets").string();
        engine::Platform::Set(info);
        folder = dir / "proj/AssetBundles/Android";
        std::filesystem::create_directories(folder / "ui");
        std::filesystem::create_directories(folder / "common");
        std::filesystem::create_directories(folder / "scene");
        // The manifest sits in a bundle named after its folder, so "Android" is the first bundle
        // the tester needs.
        Bundle("Android", "AssetBundleManifest", "TextAsset", kManifest);
        Bundle("ui/panel.ab.cn", "panel", "TextAsset", "cn");
        Bundle("ui/panel.ab.jp", "panel", "TextAsset", "jp");
        Bundle("common/font.ab", "font", "Font", "f");
        Bundle("hero.ab", "Hero", "Prefab", R"({"name": "Hero", "children": [{"name": "Body"}]})");
        Bundle("scene/town.ab", "town", "SceneAsset", R"({"name": "town", "children": [{"name": "Square"}]})");
        Bundle("scene/cave.ab", "cave", "SceneAsset", R"({"name": "cave", "children": [{"name": "Rock"}]})");
        dir.Write("proj/AssetBundles/Android/broken.ab", "not a bundle");
        // A row of titles, then one row per scene. "Town" matches the bundle's town in spite of
        // the capital, while the cave has no row and so triggers the missing-scene message.
        dir.Write("proj/Assets/LuaFramework/Config/client/SceneInfo.json", R"([["id", "scene_name"], [1, "Town"]])");
    }
    void TearDown() override {
        engine::World::Reset();
        engine::Platform::Reset();
    }
    // Writes a bundle holding one asset. The subfolder in `name` must exist already, which is why
    // SetUp creates the three folders first.
    void Bundle(const std::string& name, const std::string& asset, const std::string& kind, const std::string& bytes) {
        engine::AssetBundleWriter writer(name);
        writer.Add(asset, kind, 0, bytes);
        writer.WriteTo((folder / name).string());
    }

    testsupport::ScopedManualClock clock;
    testsupport::TempDir dir{"yarv-bundles"};
    std::filesystem::path folder;
};

TEST_F(BundlesTest, EveryBundleOpensWithItsDependenciesAndWhatIsWrongIsLoggedWhileTheRunGoesOn) {
    // Opened outside the tester and kept by a shared pointer, so that it can still be asked
    // whether it is loaded after the tester has closed it.
    std::shared_ptr<engine::AssetBundle> elsewhere =
        engine::AssetBundle::LoadFromFile((folder / "common/font.ab").string());
    ASSERT_NE(elsewhere, nullptr);
    EXPECT_EQ(TestLoadAllAssetBundle::BundleFolder(), (dir / "proj/AssetBundles/Android/").string());

    engine::ScopedLogCapture log;
    engine::SceneObject* object = engine::SceneObject::Create("Tester");
    auto* tester = object->AddComponent<TestLoadAllAssetBundle>();
    // Set before the first step. These names come ahead of those read from SceneInfo.json, hence
    // Lobby before Town.
    tester->defaultScenes = {"Lobby"};
    for (int i = 0; i < 4; ++i) {
        clock->Advance(0.1f);
        engine::Player::Step(0.1f);
    }

    EXPECT_FALSE(elsewhere->isLoaded()) << "every bundle open before the run is closed first";
    EXPECT_EQ(tester->sceneNames(), (std::vector<std::string>{"Lobby", "Town"}));
    // The jp variant, asked for by the hero, closed the cn one.
    EXPECT_TRUE(log->Contains("移除相同的变体资源：ui/panel.ab.cn"));
    EXPECT_TRUE(log->Contains("另一个变体资源：ui/panel.ab.jp"));
    EXPECT_TRUE(log->Contains("【资源包hero.ab】引用了非CN的变体资源ui/panel.ab.jp"));
    EXPECT_TRUE(log->Contains("【加载AssetBundle】broken.ab加载失败"));
    EXPECT_TRUE(log->Contains("在场景配置SceneInfo.json中未找到场景:cave"));
    std::vector<std::string> open;
    // Of the seven manifest entries, the broken one did not open and the cn panel was closed
    // again, which leaves five.
    for (const auto& [name, bundle] : tester->openBundles()) open.push_back(name);
    EXPECT_EQ(open, (std::vector<std::string>{"common/font.ab", "hero.ab", "scene/cave.ab", "scene/town.ab",
                                              "ui/panel.ab.jp"}))
        << "the bundles after the broken one were opened too, each once";
    // The count over the whole process is also five, so neither the manifest bundle nor the font
    // bundle opened by the test is still loaded.
    EXPECT_EQ(engine::AssetBundle::GetAllLoadedAssetBundles().size(), 5u);

    // The hero's template was put under the tester, the configured scene was loaded under its configured name.
    ASSERT_EQ(object->transform()->childCount(), 1u);
    EXPECT_NE(object->transform()->GetChild(0)->Find("Body"), nullptr);
    const std::vector<std::string> scenes = engine::SceneManager::Get().LoadedSceneNames();
    EXPECT_NE(std::find(scenes.begin(), scenes.end(), "Town"), scenes.end());
    // The cave's bundle is open, but without a configured name its scene is not loaded.
    EXPECT_EQ(std::find(scenes.begin(), scenes.end(), "cave"), scenes.end());

    // Destroy takes effect during a later step, so one more is run before the open bundles are
    // counted.
    engine::Destroy(object);
    engine::Player::Step(0.1f);
    EXPECT_TRUE(engine::AssetBundle::GetAllLoadedAssetBundles().empty()) << "the tester closes what it opened";
}

TEST_F(BundlesTest, WithoutTheManifestBundleNothingIsOpened) {
    // The other bundles stay on disk, so an empty result shows that the manifest, and not a folder
    // listing, decides what is opened.
    std::filesystem::remove(folder / "Android");
    engine::ScopedLogCapture log;
    auto* tester = engine::SceneObject::Create("Tester")->AddComponent<TestLoadAllAssetBundle>();
    tester->isRunInstantiate = false;
    // Called directly, with no frame stepped, so the outcome must be there when it returns.
    tester->Run();
    EXPECT_TRUE(log->Contains("【加载AssetBundle】Android加载失败"));
    EXPECT_TRUE(tester->openBundles().empty());
}

}  // namespace
