// The game's timeline module and template loader: callbacks added and removed inside a pass, and pool
// references shared between loaders and given back exactly.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "actor/install/Install.h"
#include "assets/pool/PoolModule.h"
#include "assets/resource/YarvPrefabPool.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/time/Time.h"
#include "host/frame/AppFacade.h"
#include "host/frame/GameManager.h"
#include "engine/wiring/Slot.h"
#include "tests/assets/resource/ResourceFixture.h"
#include "tracks/game/TimelineModule.h"
#include "tracks/game/YarvResLoader.h"
#include "tracks/game/YarvTmlEnv.h"
#include "timeline/env/DefaultEnv.h"
#include "timeline/player/YarvTimelineCtrl.h"

using YarvTimeline::FloatCallback;
using YarvTimeline::TimelineModule;
using YarvTimeline::YarvResLoader;

namespace {

// Callbacks with identities, so the test can register, unregister and count them by name.
struct Probe {
    // A callback bound here holds the probe's address, and the probe holds the log's. Log and
    // probe must both outlive any pass that can still call them.
    Probe(std::vector<std::string>* log, std::string name) : log(log), name(std::move(name)) {}
    std::vector<std::string>* log = nullptr;
    std::string name;
    std::function<void()> extra;
    void Step(float) {
        // The name is logged before the hook runs, so the log keeps the order of the calls even
        // when the hook changes the module's list.
        log->push_back(name);
        if (extra) extra();
    }
    // Builds a new callback at each call. Unregistering with a fresh one works because callbacks
    // bound to the same object and method count as equal.
    FloatCallback cb() { return FloatCallback::Bind(this, &Probe::Step); }
};

// Covers changes made from inside a running pass. A removal acts at once on entries still to be
// called, while an addition waits for the next pass.
TEST(TimelineModule, ChangesDuringAPassApplyAsDocumented) {
    TimelineModule module;
    std::vector<std::string> log;
    Probe a{&log, "a"}, b{&log, "b"}, c{&log, "c"}, late{&log, "late"};
    module.RegisterUpdate(a.cb());
    module.RegisterUpdate(b.cb());
    module.RegisterUpdate(c.cb());
    // A null callback is not stored: the count at the end is 3, for a, b and late.
    module.RegisterUpdate(nullptr);
    // a removes c (still to come) and adds late: c is skipped now and gone after; late runs next pass.
    a.extra = [&] {
        module.UnRegisterUpdate(c.cb());
        module.RegisterUpdate(late.cb());
        // The hook clears itself so that the second pass makes no further changes and shows just
        // the outcome of the first.
        a.extra = nullptr;
    };
    module.Update(0.1f);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));
    log.clear();
    module.Update(0.1f);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "late"}));
    EXPECT_EQ(module.Count(), 3u);
}

// Registering the same callback again adds a second entry instead of being ignored, so it runs
// twice per pass, each time at its own place in the order.
TEST(TimelineModule, ACallbackRegisteredTwice) {
    TimelineModule module;
    std::vector<std::string> log;
    Probe twice{&log, "t"}, other{&log, "o"};
    module.RegisterUpdate(twice.cb());
    module.RegisterUpdate(other.cb());
    module.RegisterUpdate(twice.cb());
    module.Update(0);
    EXPECT_EQ(log, (std::vector<std::string>{"t", "o", "t"}));

    // One removal inside a pass skips both for that pass and removes one after it.
    log.clear();
    other.extra = [&] {
        module.UnRegisterUpdate(twice.cb());
        other.extra = nullptr;
    };
    // The list is t, o, t. The first t runs, then o removes t, and the entry still to come is
    // skipped, which gives "t", "o". After the pass one entry goes, the earliest, leaving o, t for
    // the next one.
    module.Update(0);
    EXPECT_EQ(log, (std::vector<std::string>{"t", "o"}));
    log.clear();
    module.Update(0);
    EXPECT_EQ(log, (std::vector<std::string>{"o", "t"}));

    // Outside a pass one removal takes one entry.
    module.UnRegisterUpdate(twice.cb());
    // Unregistering null is accepted and leaves the remaining entry alone.
    module.UnRegisterUpdate(nullptr);
    log.clear();
    module.Update(0);
    EXPECT_EQ(log, (std::vector<std::string>{"o"}));
}

// Gives the loader one template, "fx", that it can open at once. The prefab pool's counts and the
// slots are static, so TearDown clears them before the base fixture takes down what they were
// built on.
class ResLoaderTest : public restest::ResourceTest {
protected:
    void SetUp() override {
        ResourceTest::SetUp();
        actor::Install();
        loader->AddTemplate("fx");
        loader->open.insert("fx");
    }
    void TearDown() override {
        YarvGame::YarvPrefabPool::Clear();
        engine::Slots::ResetAll();
        ResourceTest::TearDown();
    }
};

// Each Preload takes one reference on the pool, which is named after the template with "_TML"
// added. Each loader also counts its own: the first holds 2, the second 1, and the shared count is
// 3.
TEST_F(ResLoaderTest, PoolReferencesAreCountedAndGivenBack) {
    engine::ScopedLogCapture quiet;  // the template was not preloaded through the resource module
    YarvResLoader first, second;
    first.Preload("fx");
    first.Preload("fx");
    second.Preload("fx");
    EXPECT_EQ(first.poolDics().at("fx").LoadTime, 2);
    EXPECT_EQ(YarvGame::YarvPrefabPool::GetCount("fx_TML"), 3);
    ASSERT_TRUE(YarvGame::YarvPrefabPool::Exist("fx_TML"));

    // Gives back both of the first loader's references at once, taking the shared count from 3 to
    // 1. The pool has to survive that for the second loader, and goes when the last reference
    // does.
    first.Release();
    EXPECT_TRUE(YarvGame::YarvPrefabPool::Exist("fx_TML"));
    EXPECT_TRUE(pools().CheckPoolExist("fx_TML"));
    second.Release();
    EXPECT_FALSE(YarvGame::YarvPrefabPool::Exist("fx_TML"));
    EXPECT_FALSE(pools().CheckPoolExist("fx_TML"));
}

// Follows an instance through its life: refused before the preload, placed at the given pose after
// it, and released. A second Release of the same instance has to be harmless, because several
// owners may end up giving it back.
TEST_F(ResLoaderTest, GenerateServesOnlyPreloadedNamesAndReleasesOnce) {
    engine::ScopedLogCapture quiet;
    YarvResLoader resLoader;
    EXPECT_EQ(resLoader.Generate("fx", glm::vec3(1, 2, 3), glm::quat(1, 0, 0, 0)), nullptr);
    resLoader.Preload("fx");
    auto res = resLoader.Generate("fx", glm::vec3(1, 2, 3), glm::quat(1, 0, 0, 0));
    ASSERT_NE(res, nullptr);
    EXPECT_EQ(res->SceneObject()->transform()->position(), glm::vec3(1, 2, 3));
    EXPECT_EQ(res->ResLoader(), &resLoader);
    EXPECT_FALSE(res->isReleased());
    res->Release();
    res->Release();
    EXPECT_TRUE(res->isReleased());

    // An instance destroyed behind the loader's back reads as released, and giving it back is harmless.
    auto lost = resLoader.Generate("fx", glm::vec3(0), glm::quat(1, 0, 0, 0));
    ASSERT_NE(lost, nullptr);
    // Destroy takes effect with the frame, so the instance is checked after Frame(). The handle
    // object itself is still held here; what it pointed to is gone, and it has to notice that by
    // itself.
    engine::Destroy(lost->SceneObject());
    Frame();
    EXPECT_TRUE(lost->isReleased());
    EXPECT_EQ(lost->SceneObject(), nullptr);
    lost->Release();
    resLoader.Release();
}

}  // namespace

namespace {

// Env() is never empty here: asked before any frame it yields the stand-alone environment, and
// once the manager has had its first frame it yields the game's. The statics are reset on both
// sides because the environment is shared by every player.
TEST_F(ResLoaderTest, TheGameEnvironmentReplacesTheStandAloneOneOnTheManagersFirstFrame) {
    engine::ScopedLogCapture quiet;  // the stand-alone environment finds no holder in an empty scene
    YarvTimeline::YarvTimelineCtrl::ResetStatics();
    engine::SceneObject::Create("Managers")->AddComponent<YarvTimeline::TMLManager>();
    EXPECT_NE(dynamic_cast<YarvTimeline::DefaultTmlEnv*>(YarvTimeline::YarvTimelineCtrl::Env()), nullptr);
    Frame();
    YarvTimeline::ITimelineEnv* env = YarvTimeline::YarvTimelineCtrl::Env();
    ASSERT_NE(dynamic_cast<YarvTimeline::YarvTmlEnv*>(env), nullptr);
    // The runtime is one shared object, whereas each request for a loader makes a new one. That
    // lets every player count and give back its own pool references.
    EXPECT_EQ(env->GameRuntime(), env->GameRuntime());
    EXPECT_NE(env->CreateResLoader(), env->CreateResLoader());
    EXPECT_EQ(env->GetActor(nullptr), nullptr);
    YarvTimeline::YarvTimelineCtrl::ResetStatics();
}

// Index -1 means the marker without a number, "FormationCenter"; another index is appended, so 2
// gives "FormationCenter_2".
TEST_F(ResLoaderTest, FormationMarkersAreFoundByNameUnderTheSharedObject) {
    YarvTimeline::YarvFormation formation;
    engine::Transform* first = formation.GetTransformOfFormationCenterPos(-1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->sceneObject()->name(), "FormationCenter");
    EXPECT_EQ(first->parent()->sceneObject()->name(), "FormationModule");
    // Made the first time, found by name (and kept) the second.
    EXPECT_EQ(formation.GetTransformOfFormationCenterPos(-1), first);
    EXPECT_EQ(formation.GetTransformOfFormationCenterPos(2)->sceneObject()->name(), "FormationCenter_2");
}

}  // namespace

namespace {

// Playing needs a module to register its step with. The two rounds cover the two ways of lacking
// one, no game manager at all and a game manager without the module, and both must end in exactly
// one error that names the player and the module.
TEST(YarvGameRuntime, APlayerWhoseStepFindsNoPlaceSaysSo) {
    engine::World::Reset();
    LuaFramework::AppFacade::ResetInstance();
    YarvTimeline::YarvTimelineCtrl::ResetStatics();
    YarvTimeline::YarvTimelineCtrl::SetEnv(std::make_shared<YarvTimeline::YarvTmlEnv>());
    for (bool withGame : {false, true}) {
        if (withGame) {  // a game manager without "TimelineModule"
            engine::SceneObject::Create("GameManager");
            LuaFramework::AppFacade::Instance().AddManager<LuaFramework::GameManager>("GameManager");
        }
        // Created before the capture: a player without an asset says so when it preloads on creation.
        auto* ctrl = engine::SceneObject::Create("Skill_01")->AddComponent<YarvTimeline::YarvTimelineCtrl>();
        engine::ScopedLogCapture cap;
        ctrl->Play();
        const auto errors = cap->Texts(engine::LogLevel::Error);
        ASSERT_EQ(errors.size(), 1u) << withGame;
        // Comparing rfind from position 0 with 0 tests that the message starts with this text, so
        // the player's name has to lead it.
        EXPECT_EQ(errors[0].rfind("[Skill_01]:message:its step cannot be registered", 0), 0u) << errors[0];
        EXPECT_NE(errors[0].find("\"TimelineModule\""), std::string::npos);
        ctrl->Stop(true);
    }
    // The environment was set by hand, so it is taken out again along with the managers; otherwise
    // later tests would start with the game's one.
    YarvTimeline::YarvTimelineCtrl::ResetStatics();
    engine::World::Reset();
    LuaFramework::GameManager::ResetStatics();
    LuaFramework::AppFacade::ResetInstance();
}

// The engine's scale is the product of the timeline's and the game's. With the game at 0.5, a
// timeline scale of 1 gives 0.5, 2 gives 1 and 0 stops time.
TEST(YarvGameRuntime, ATimelineScaleMultipliesTheGamesOwn) {
    engine::World::Reset();
    LuaFramework::AppFacade::ResetInstance();
    YarvTimeline::YarvGameRuntime runtime;
    runtime.SetTimeScale(0.25f);
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 0.25f) << "no game manager: the scale as given";

    engine::SceneObject::Create("GameManager");
    auto* game = LuaFramework::AppFacade::Instance().AddManager<LuaFramework::GameManager>("GameManager");
    game->SetTimeScale(0.5f);
    struct Case {
        float timeline, engine;
    };
    // The cases run on one runtime without a reset between them. Each result therefore has to come
    // from the game's own scale and not from the engine scale left by the case before: after 0.5,
    // a timeline scale of 2 gives 1.0.
    for (Case c : {Case{1.0f, 0.5f}, Case{2.0f, 1.0f}, Case{0.0f, 0.0f}}) {
        runtime.SetTimeScale(c.timeline);
        EXPECT_FLOAT_EQ(engine::Time::timeScale(), c.engine) << c.timeline;
    }
    EXPECT_FLOAT_EQ(game->GetTimeScale(), 0.5f) << "the game's own scale is left alone";
    engine::World::Reset();
    LuaFramework::GameManager::ResetStatics();
    LuaFramework::AppFacade::ResetInstance();
    // The time scale is global to the engine, and the last case left it at 0, which would freeze
    // later tests.
    engine::Time::Reset();
}

}  // namespace
