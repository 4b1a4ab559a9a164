// The logout teardown: its order, its waits and what stays.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "assets/bundle/AssetBundleManager.h"
#include "assets/loader/AssetBundleLoader.h"
#include "assets/resource/AsyncHandler.h"
#include "assets/resource/SyncLoadMgr.h"
#include "engine/core/Player.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/wiring/Slot.h"
#include "host/frame/AppFacade.h"
#include "host/frame/GameManager.h"
#include "host/lua/LuaLoader.h"
#include "host/lua/LuaManager.h"
#include "startup/teardown/GameManagerReset.h"
#include "tests/assets/loader/LoaderTestEnv.h"
#include "timeline/install/Install.h"
#include "timeline/player/YarvTmlPool.h"
#include "tests/support/ManualClock.h"
#include "tests/support/TempDir.h"

namespace {

using LuaFramework::GameManager;
using LuaFramework::GameManagerReset;

class Scripts : public LuaFramework::ILuaBundleSource {
public:
    std::string main = "function Main() end";
    std::optional<std::string> LoadLuaFile(const std::string& name) override {
        if (name != "Main") return std::nullopt;
        return main;
    }
};

struct Veto : YarvGame::IAsyncHandler {
    bool allow = true;
    bool CanUnload() override { return allow; }
};

class ResetTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::World::Reset();
        engine::Slots::ResetAll();
        LuaFramework::AppFacade::ResetInstance();
        GameManager::ResetStatics();
        YarvGame::AsyncHandler::Clear();
        scripts = std::make_shared<Scripts>();
        LuaFramework::LuaLoader::SetBundleSource(scripts);
        engine::SceneObject::Create("GameManager");
        gm = LuaFramework::AppFacade::Instance().AddManager<GameManager>("GameManager");
        YarvGame::SyncLoadMgr::Inst();
        // The timeline pools' scratch lists are emptied by the reset, as the installed timeline player clears
        // them; one entry shows it.
        timeline::Install();
        YarvTimeline::YarvTmlPool::Particles.push_back(nullptr);
    }
    void TearDown() override {
        YarvTimeline::YarvTmlPool::Clear();
        YarvGame::AsyncHandler::Clear();
        LuaFramework::LuaLoader::SetBundleSource(nullptr);
        LuaFramework::AppFacade::ResetInstance();
        GameManager::ResetStatics();
        engine::Slots::ResetAll();
        engine::World::Reset();
    }
    void StartLua() {
        lua = LuaFramework::AppFacade::Instance().AddManager<LuaFramework::LuaManager>("LuaManager");
        lua->InitStart();
    }
    engine::RoutineHandle Run() {
        return gm->StartRoutine(GameManagerReset::Reset(*gm, [this] {
            if (YarvTimeline::YarvTmlPool::Particles.empty()) order.push_back("timeline");
            if (!YarvGame::SyncLoadMgr::HasInstance() && (order.empty() || order.back() == "timeline"))
                order.push_back("sync");
            order.push_back(std::string("process:") + (GameManager::OnReseting() ? "refusing" : "open"));
        }));
    }
    int FramesUntilDone(engine::RoutineHandle& h, int limit = 50) {
        for (int i = 1; i <= limit; ++i) {
            clock->Advance(1.0 / 60);
            engine::Player::Step(1.0f / 60);
            if (!GameManager::m_bOnReseting) return i;
        }
        return -1;
    }

    testsupport::ScopedManualClock clock;
    engine::ScopedLogCapture log;
    std::shared_ptr<Scripts> scripts;
    GameManager* gm = nullptr;
    LuaFramework::LuaManager* lua = nullptr;
    std::vector<std::string> order;
};

TEST_F(ResetTest, WithoutAStateTheScriptsAreNotWaitedForAndTheRestRuns) {
    auto h = Run();
    EXPECT_TRUE(GameManager::OnReseting()) << "clicks are refused from the first step";
    EXPECT_TRUE(log->Contains("CanInvoke,m_bOnResetingTrue"));
    const int frames = FramesUntilDone(h);
    EXPECT_GE(frames, 3) << "even with nothing to wait for it spans several frames";
    EXPECT_EQ(order, (std::vector<std::string>{"timeline", "sync", "process:refusing"}));
    EXPECT_FALSE(GameManager::initialize);
    EXPECT_FALSE(GameManager::CanQuitGame());
}

TEST_F(ResetTest, AStateThatReportedReadyIsClearedAndClosed) {
    StartLua();
    GameManager::initialize = true;
    auto h = Run();
    ASSERT_GT(FramesUntilDone(h), 0);
    EXPECT_EQ(lua->Lua(), nullptr) << "the state is disposed, the manager stays";
    EXPECT_FALSE(GameManager::initialize);
}

TEST_F(ResetTest, AStateWhoseStartFailedIsNotWaitedFor) {
    scripts->main = "error('the scripts failed to start')";
    StartLua();
    ASSERT_NE(lua->Lua(), nullptr);
    auto h = Run();
    EXPECT_GT(FramesUntilDone(h), 0);
    EXPECT_EQ(lua->Lua(), nullptr);
}

TEST_F(ResetTest, AReadinessThatNeverComesHoldsTheResetAndSaysSo) {
    StartLua();
    auto h = Run();
    EXPECT_EQ(FramesUntilDone(h, 60 * 11), -1);
    EXPECT_TRUE(
        log->Contains(engine::LogLevel::Warning, "[GameManager.Reset]still waiting for the scripts' readiness"));
    EXPECT_TRUE(order.empty() || order.back() != "process:refusing");
    GameManager::initialize = true;
    EXPECT_GT(FramesUntilDone(h), 0);
}

TEST_F(ResetTest, ScriptsThatGoAwayWhileTheResetWaitsForThemEndTheWait) {
    struct Case {
        const char* what;
        void (*takeDown)(LuaFramework::LuaManager*);
    };
    for (const Case& c :
         {Case{"state closed", [](LuaFramework::LuaManager* m) { m->Close(); }},
          Case{"manager destroyed", [](LuaFramework::LuaManager* m) { engine::DestroyImmediate(m); }}}) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        StartLua();
        auto h = Run();
        EXPECT_EQ(FramesUntilDone(h, 5), -1) << "the scripts have not reported readiness yet";
        c.takeDown(lua);
        EXPECT_GT(FramesUntilDone(h), 0);
    }
}

TEST_F(ResetTest, AnUnloadVetoHoldsTheProcessCallback) {
    Veto veto;
    veto.allow = false;
    YarvGame::AsyncHandler::Add(1, &veto);
    auto h = Run();
    for (int i = 0; i < 5; ++i) engine::Player::Step(1.0f / 60);
    EXPECT_EQ(order, (std::vector<std::string>{}));
    veto.allow = true;
    EXPECT_GT(FramesUntilDone(h), 0);
    EXPECT_EQ(order.back(), "process:refusing");
}

TEST_F(ResetTest, ABundleStillLoadingHoldsTheResetBeforeThePoolsAndTheProcessCallback) {
    namespace ab = YarvGame::AssetBundleModule;
    testsupport::TempDir dir;
    loadertest::LoaderEnv env(dir.path());
    env.WriteBundle("prefabs/hero.ab", {loadertest::Entry("hero", "Prefab")});
    ab::AssetBundleManager::DestroyForTests();
    ab::AssetBundleManager::SetPartFactories(
        {nullptr, [] { return std::make_unique<ab::AssetBundleLoader>(); }, nullptr});
    ab::AssetBundleLoader* loader = ab::AssetBundleLoader::Get();
    ASSERT_NE(loader, nullptr);
    auto manifest = std::make_unique<engine::AssetBundleManifest>();
    manifest->AddBundle("prefabs/hero.ab", {});
    loader->SetManifest(std::move(manifest));
    loader->LoadAssetBundleAsync("prefabs/hero.ab", "", ab::LoadedABType::RESIDENT, {}, "");
    ASSERT_TRUE(loader->IsLoadingAB());

    auto h = Run();
    for (int i = 0; i < 5; ++i) engine::Player::Step(1.0f / 60);
    EXPECT_TRUE(order.empty()) << "nothing after the wait ran while the bundle loads";
    EXPECT_TRUE(GameManager::m_bOnReseting);
    ASSERT_TRUE(env.PumpUntil([&] {
        loader->OnUpdate();
        return !loader->IsLoadingAB();
    }));
    EXPECT_GT(FramesUntilDone(h), 0);
    EXPECT_EQ(order, (std::vector<std::string>{"timeline", "sync", "process:refusing"}));
    ab::AssetBundleManager::DestroyForTests();
    ab::AssetBundleManager::SetPartFactories({});
}

}  // namespace
