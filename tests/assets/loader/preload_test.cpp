// The start-up preload over packed bundles: stage order, the asset dictionary, and failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "LoaderTestEnv.h"
#include "assets/bundle/AssetBundleFileManager.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"

using namespace loadertest;

namespace {

std::filesystem::path Packed() { return std::filesystem::path(YARV_LOADER_FIXTURES) / "preload" / "Android"; }

class PreloadTest : public ::testing::Test {
protected:
    void SetUp() override {
        env = std::make_unique<LoaderEnv>(Packed());
        auto manifest =
            ab::AssetBundleFileManager::GetAssetBundleManifestAtPath((Packed() / "AssetBundleManifest.json").string());
        ASSERT_TRUE(manifest);
        env->loader->SetManifest(std::move(manifest));
    }
    ab::AssetBundleLoader::BundlePreload Description() {
        ab::AssetBundleLoader::BundlePreload p;
        p.MatchLuaPreload = [](const std::string& name) {
            return name.rfind("lua_", 0) == 0 && name.rfind("lua_config", 0) != 0;
        };
        p.Configs = {"lua_config", "lua_config_client"};
        p.Shaders = {"shaders"};
        p.Others = {"se", "mixer", "ui/login"};
        return p;
    }
    size_t Position(const std::string& bundle) {
        auto names = env->loader->LoadedBundleNames();
        return static_cast<size_t>(std::find(names.begin(), names.end(), bundle) - names.begin());
    }

    std::unique_ptr<LoaderEnv> env;
};

TEST_F(PreloadTest, StagesRunInOrderAndTheDictionaryFollowsTheConfigs) {
    auto& L = *env->loader;
    EXPECT_EQ(L.LoadSE("click"), nullptr);  // before the preload: must preload first
    bool finished = false;
    std::vector<size_t> openAtStageEnds;
    L.PreloadOnStart(Description(), [&finished] { finished = true; });
    ASSERT_TRUE(env->PumpUntil([&finished] { return finished; }));
    EXPECT_EQ(L.PreloadFailures(), 0);

    // records join the open map in the order the stages opened them
    EXPECT_LT(Position("lua_game.ab"), Position("lua_config.ab"));
    EXPECT_LT(Position("lua_game_64.ab"), Position("lua_config.ab"));
    EXPECT_LT(Position("lua_config_client.ab"), Position("shaders.ab"));
    EXPECT_LT(Position("shaders.ab"), Position("se.ab"));
    EXPECT_LT(Position("shaders.ab"), Position("ui/login.ab"));
    EXPECT_EQ(L.FindLoaded("shaders.ab")->Type, ab::LoadedABType::RESIDENT);

    EXPECT_EQ(L.AssetDict().GetBundleName<engine::Prefab>("panel"), "ui/login.ab");
    auto* panel = L.LoadPrefabSync("Panel", "");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->text(), "panel\n");
    ASSERT_NE(L.LoadSE("click"), nullptr);
    ASSERT_NE(L.LoadMixer("master"), nullptr);
    // resident bundles keep every asset cached
    EXPECT_NE(L.FindLoaded("se.ab")->CachedAsset("click"), nullptr);
}

TEST_F(PreloadTest, EmptyStagesEndAtOnceAndAFailedBundleIsCounted) {
    auto& L = *env->loader;
    ab::AssetBundleLoader::BundlePreload p;
    p.MatchShaderPreload = [](const std::string&) { return false; };
    p.Others = {"shaders", "not_there"};
    bool finished = false;
    engine::ScopedLogCapture cap;
    L.PreloadOnStart(p, [&finished] { finished = true; });
    ASSERT_TRUE(env->PumpUntil([&finished] { return finished; }));
    EXPECT_EQ(L.PreloadFailures(), 1);
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Error, "AB包加载失败：not_there.ab"));

    // a second preload of open bundles is counted inside the requests
    finished = false;
    ab::AssetBundleLoader::BundlePreload again;
    again.Others = {"shaders"};
    L.PreloadOnStart(again, [&finished] { finished = true; });
    ASSERT_TRUE(env->PumpUntil([&finished] { return finished; }));
    EXPECT_EQ(L.PreloadFailures(), 0);
}

// Each stage begins in the frame the one before has its last bundle open, and the preload ends in the frame
// its last bundle opens: a frame in which nothing is loading is a frame the start-up waits for nothing.
TEST_F(PreloadTest, NoFramePassesBetweenTheStagesNorAfterTheLast) {
    auto& L = *env->loader;
    bool finished = false;
    L.PreloadOnStart(Description(), [&finished] { finished = true; });
    int frames = 0;
    while (!finished && frames < 5000) {
        env->Frame();
        ++frames;
        if (!L.IsLoadingAB()) {
            ASSERT_TRUE(finished) << "nothing loading after frame " << frames;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(finished);

    // With every bundle open already, or nothing to open, no stage waits at all: it ends inside the call.
    for (const bool nothing : {false, true}) {
        SCOPED_TRACE(nothing ? "nothing to open" : "all open");
        finished = false;
        L.PreloadOnStart(nothing ? ab::AssetBundleLoader::BundlePreload{} : Description(),
                         [&finished] { finished = true; });
        EXPECT_TRUE(finished);
    }
}

TEST_F(PreloadTest, ScenePrefabAndMusicLoadsCallBackWithTheirKinds) {
    auto& L = *env->loader;
    L.PreloadOnStart(Description(), nullptr);
    ASSERT_TRUE(env->PumpIdle());
    ASSERT_TRUE(env->PumpUntil([&L] { return L.FindLoaded("ui/login.ab") != nullptr; }));
    engine::Prefab* prefab = nullptr;
    bool prefabCalled = false;
    L.LoadPrefabAsync(
        "PANEL",
        [&](engine::Prefab* p) {
            prefabCalled = true;
            prefab = p;
        },
        "panelKey");
    ASSERT_TRUE(env->PumpIdle());
    EXPECT_TRUE(prefabCalled);
    EXPECT_NE(prefab, nullptr);
    EXPECT_EQ(L.FindLoaded("common/font.ab")->Referrers().GetCount("ui/login.ab"), 2);  // root and panelKey

    engine::AudioClip* bgm = reinterpret_cast<engine::AudioClip*>(1);
    L.LoadBGM("shaders", [&bgm](engine::AudioClip* c) { bgm = c; });  // the asset is no audio clip
    bool sceneOpen = false;
    L.LoadSceneAsync("ui/Login", [&sceneOpen] { sceneOpen = true; });
    EXPECT_TRUE(sceneOpen);  // already open: inside the call
    ASSERT_TRUE(env->PumpIdle());
    EXPECT_EQ(bgm, nullptr);
}

// The preload may run on the module root's component or on a caller's host; a loader dropped under it (a
// replaced part, a module torn down) must end the routine, not leave it to resume on freed memory or wait for
// loads nobody will answer.
TEST_F(PreloadTest, ALoaderDestroyedUnderItsPreloadEndsTheRoutine) {
    auto* rootObject = engine::SceneObject::Create("AssetBundleManager");
    ab::AssetBundleManager::instance = rootObject->AddComponent<ab::AssetBundleManager>();
    int callerHost = 0;
    struct Case {
        bool onRoot;         // PreloadOnStart (root's component) or the caller's own host
        bool loadsAnswered;  // the loads finished but the routine has not resumed yet
    };
    for (const Case c : {Case{true, true}, Case{true, false}, Case{false, true}, Case{false, false}}) {
        SCOPED_TRACE(std::string(c.onRoot ? "root" : "caller") + (c.loadsAnswered ? ", answered" : ", pending"));
        env->loader = std::make_unique<ab::AssetBundleLoader>();
        env->loader->SetManifest(
            ab::AssetBundleFileManager::GetAssetBundleManifestAtPath((Packed() / "AssetBundleManifest.json").string()));
        bool finished = false;
        auto onFinish = [&finished] { finished = true; };
        ASSERT_EQ(engine::RoutineScheduler::RunningCount(), 0u);
        if (c.onRoot) {
            env->loader->PreloadOnStart(Description(), onFinish);
        } else {
            engine::RoutineScheduler::Start(&callerHost, env->loader->PreloadOnStartAsync(Description(), onFinish));
        }
        ASSERT_GT(engine::RoutineScheduler::RunningCount(), 0u);
        if (c.loadsAnswered) {
            auto& L = *env->loader;
            ASSERT_TRUE(env->PumpUntil([&L] {
                L.OnUpdate();
                return !L.IsLoadingAB();
            }));
        }
        env->loader.reset();
        for (int frame = 0; frame < 3; ++frame) {
            engine::Time::BeginFrame(1.0f / 30);
            engine::RoutineScheduler::ResumeAll();
        }
        EXPECT_EQ(engine::RoutineScheduler::RunningCount(), 0u);
        EXPECT_FALSE(finished);
        engine::RoutineScheduler::Reset();
    }
    env->loader = std::make_unique<ab::AssetBundleLoader>();
    engine::World::Reset();
    ab::AssetBundleManager::DestroyForTests();
}

}  // namespace
