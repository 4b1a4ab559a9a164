// A skill as the scripts play it in the running game: actors from the factory, the timeline from the battle
// facade, stepped by the game's timeline module through the game environment, and everything pooled after.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "actor/core/ActorCtrl.h"
#include "actor/factory/ActorFactory.h"
#include "actor/factory/ActorRenderAssets.h"
#include "actor/install/Install.h"
#include "assets/pool/SceneObjectPool.h"
#include "assets/resource/LoaderBridge.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/layers/LayerMask.h"
#include "engine/log/Log.h"
#include "engine/render/CameraRig.h"
#include "engine/timeline/PlayableDirector.h"
#include "engine/timeline/TimelineFormat.h"
#include "engine/timeline/TimelineTypes.h"
#include "engine/wiring/Slot.h"
#include "foundation/config/assets/ConfigFacade.h"
#include "host/components/AssetHolder.h"
#include "host/frame/AppFacade.h"
#include "host/frame/GameManager.h"
#include "host/frame/StartUpCommand.h"
#include "host/lua/LuaLoader.h"
#include "tests/support/ScriptFiles.h"
#include "host/lua/LuaManager.h"
#include "host/lua/Util.h"
#include "tests/assets/resource/ResourceFixture.h"
#include "tracks/game/TimelineModule.h"
#include "tracks/game/YarvTmlEnv.h"
#include "timeline/install/Install.h"
#include "tracks/install/Install.h"
#include "timeline/player/YarvTimelineCtrl.h"
#include "actor/battle/BattleEngine.h"

namespace {

using engine::SceneObject;
using YarvGame::Actor::ActorCtrl;
using YarvGame::Actor::ActorFactory;
using YarvGame::Battle::BattleEngine;
using YarvTimeline::YarvTimelineCtrl;

using Scripts = testsupport::ScriptFiles;

// The script side of the tests. The results of each step stay in the global Test table, so that a
// later call from C++ can reach the same actors and players. The owner is placed at the origin and
// the target at (0, 0, 9), far enough apart to tell them by position.
constexpr const char* kMain = R"(
    Test = {}
    function Test.Preload()
        Test.id = ActorFactory.Preload("hero", nil, 2, function() Test.ready = true end)
    end
    function Test.Cast()
        Test.owner = ActorFactory.Get(Test.id, 1, 1, 0, 0, 0, 0, 1)
        Test.target = ActorFactory.Get(Test.id, 2, 2, 0, 0, 9, 0, -1)
        Test.skill = BattleEngine.PlayTimeLine("skill", Test.owner.sceneObject, Test.target.sceneObject)
        return Test.skill ~= nil and Test.skill:IsPlaying()
    end
    function Test.Playing() return Test.skill:IsPlaying() end
    function Test.CastFx()
        Test.owner = ActorFactory.Get(Test.id, 1, 1, 0, 0, 0, 0, 1)
        Test.fx = BattleEngine.PlayTimeLine("fx_skill", Test.owner.sceneObject, nil)
        return Test.fx ~= nil and Test.fx:IsPlaying()
    end
    function Test.FxPlaying() return Test.fx:IsPlaying() end
    function Test.Release()
        ActorFactory.Release(Test.owner)
        ActorFactory.Release(Test.target)
    end
    function Main() end)";

// Builds the running game in small: configuration, actors, tracks, a Lua state with the script
// above, and the managers. The tests then drive it through Lua calls and whole frames, and read
// the outcome from the actors, the pools and the timeline module.
class SkillTest : public restest::ResourceTest {
protected:
    void SetUp() override {
        // Cleans first as well as in TearDown, since statics left by tests of other fixtures would
        // otherwise reach the managers made below.
        Clean();
        ResourceTest::SetUp();
        engine::LayerMask::SetLayerName(8, "Character");
        // The holder template gets a handle to this object, while the fixture owns it. It stays a
        // member so that it lives as long as the configuration may be read.
        nodes = std::make_unique<YarvGame::ConfigurableEnum>();
        nodes->Add("Body");
        loader->AddTemplate(YarvGame::ConfigFacade::kHolderName);
        loader->templates[YarvGame::ConfigFacade::kHolderName]
            ->AddComponent<YarvGame::Components::AssetHolder>()
            ->Asset.push_back(engine::Handle<engine::Object>(nodes.get()));
        loader->open.insert(YarvGame::ConfigFacade::kHolderName);
        YarvGame::LoaderBridge::Install();
        // The bridge and the loader have to be in place before the configuration is loaded,
        // because its holder is one of this loader's templates.
        YarvGame::ResourceModule::SetLoader(loader);
        {
            // The capture covers the configuration load alone; what later steps log is not
            // swallowed.
            engine::ScopedLogCapture quiet;
            YarvGame::ConfigFacade::Load();
        }
        actor::Install();
        timeline::Install();
        tracks::Install();

        // An actor is loaded in two parts: the body under "Model" and a second template,
        // "hero_LOD2", that carries the render assets. Neither is opened here, so they arrive when
        // a test delivers them.
        loader->AddTemplate("hero");
        SceneObject* model = SceneObject::Create("Model", loader->templates["hero"]->transform());
        SceneObject::Create("Body", model->transform())->AddComponent<engine::SkinnedMeshRenderer>();
        loader->AddTemplate("hero_LOD2");
        loader->templates["hero_LOD2"]->AddComponent<YarvGame::Actor::ActorRenderAssets>();
        Skill();

        scripts = std::make_shared<Scripts>();
        scripts->files["Main"] = kMain;
        // The Lua manager starts a few lines below and needs its scripts by then, so the source is
        // set first.
        LuaFramework::LuaLoader::SetBundleSource(scripts);
        SceneObject::Create("GameManager");
        auto& facade = LuaFramework::AppFacade::Instance();
        facade.AddManager<LuaFramework::LuaManager>("LuaManager")->InitStart();
        facade.AddManager<LuaFramework::GameManager>("GameManager");
        facade.AddManager<YarvTimeline::TMLManager>("TMLManager");
        Frame();  // the managers start: the game environment takes over
    }
    // The actors are cleared while the world and the pools they go back to still exist. The script
    // source is taken away once Clean has dropped the managers that read from it.
    void TearDown() override {
        {
            engine::ScopedLogCapture quiet;
            ActorFactory::Clear();
        }
        Clean();
        LuaFramework::LuaLoader::SetBundleSource(nullptr);
        engine::LayerMask::Reset();
        ResourceTest::TearDown();
    }
    // Objects go first and the static registries after them, so that anything the objects do while
    // being destroyed still finds its managers. The slots come last for the same reason.
    static void Clean() {
        engine::World::Reset();
        LuaFramework::AppFacade::ResetInstance();
        LuaFramework::GameManager::ResetStatics();
        LuaFramework::GameManager::ClearModuleProviders();
        LuaFramework::StartUpCommand::ClearProvidedManagers();
        BattleEngine::ResetStatics();
        YarvTimelineCtrl::ResetStatics();
        engine::Slots::ResetAll();
    }
    // A 2 s skill whose one track puts its owner at (6, 0, 0) for the whole clip.
    void Skill() {
        loader->AddTemplate("skill");
        loader->open.insert("skill");
        SceneObject* skill = loader->templates["skill"].Get();
        engine::TimelineBuilder b("skill");
        b.Duration(2);
        b.Track("YarvBattleMoveTrack", "move")
            .Field("targetSelect", {{"target", 0}, {"index", 0}})
            .Clip("YarvBattleMoveClip", 0, 2, "YarvBattleMoveData",
                  {{"OffsetType", 4}, {"OffsetPos", nlohmann::json::array({6, 0, 0})}});
        // The director gets its asset before the player is added, because a player preloads on
        // creation and needs the timeline by then.
        skill->AddComponent<engine::PlayableDirector>()->SetPlayableAsset(
            b.Build(engine::TimelineTypeRegistry::Default()));
        skill->AddComponent<YarvTimelineCtrl>();
    }
    // A 1 s skill whose effect track spawns "fx_hit" on its owner for the first half; nothing but the skill's
    // own player asks for the effect.
    void FxSkill() {
        loader->AddTemplate("fx_skill");
        loader->open.insert("fx_skill");
        loader->AddTemplate("fx_hit");
        loader->open.insert("fx_hit");
        engine::TimelineBuilder b("fx_skill");
        b.Duration(1);
        b.Track("YarvEffectOnNodeTrack", "effect")
            .Clip("YarvEffectOnNodeClip", 0, 0.5, "YarvEffectOnNodeData",
                  {{"TargetSelect", {{"target", 0}, {"index", 0}}}, {"UseGoAsNode", true}, {"IsScale", false}},
                  {{"realPrefab", "fx_hit"}});
        SceneObject* skill = loader->templates["fx_skill"].Get();
        skill->AddComponent<engine::PlayableDirector>()->SetPlayableAsset(
            b.Build(engine::TimelineTypeRegistry::Default()));
        skill->AddComponent<YarvTimelineCtrl>();
    }
    // A call that fails, one that returns nothing and one that returns false all read as false
    // here. Tests therefore check for true first and rely on false after that.
    static bool Call(const char* function) {
        auto r = LuaFramework::Util::CallMethod("Test", function);
        return r && !r->empty() && (*r)[0].AsBool();
    }
    static std::vector<ActorCtrl*> Actors() {
        return BattleEngine::GetActorRoot()->GetComponentsInChildren<ActorCtrl>();
    }
    // Null both when there is no game manager and when its module under this name is of another
    // type.
    YarvTimeline::TimelineModule* Module() {
        auto* game = LuaFramework::AppFacade::Instance().GetManager<LuaFramework::GameManager>("GameManager");
        return game ? dynamic_cast<YarvTimeline::TimelineModule*>(game->GetGameModule("TimelineModule")) : nullptr;
    }

    std::unique_ptr<YarvGame::ConfigurableEnum> nodes;
    std::shared_ptr<Scripts> scripts;
};

// Follows one cast from the script to the end: the actors are loaded and placed, the player steps
// with the module, the track moves the owner, and the player and both actors return to their
// pools.
TEST_F(SkillTest, AScriptedSkillMovesItsOwnerEndsAndEverythingGoesBackToItsPool) {
    ASSERT_NE(dynamic_cast<YarvTimeline::YarvTmlEnv*>(YarvTimelineCtrl::Env()), nullptr);
    YarvTimeline::TimelineModule* module = Module();
    ASSERT_NE(module, nullptr);

    LuaFramework::Util::CallMethod("Test", "Preload");
    // Loading is asynchronous, and the test loader holds the answers back until told. Both
    // deliveries are needed before Cast can get actors.
    loader->DeliverAll();
    loader->DeliverAssets();
    // Taken before the cast, so the checks compare with whatever was registered already and do not
    // assume an empty module.
    const size_t before = module->Count();
    ASSERT_TRUE(Call("Cast"));
    std::vector<ActorCtrl*> actors = Actors();
    ASSERT_EQ(actors.size(), 2u);
    // The order in which the root lists its actors is not relied on; the force id tells the owner
    // from the target.
    ActorCtrl* owner = actors[0]->forceId() == 1 ? actors[0] : actors[1];
    ActorCtrl* target = owner == actors[0] ? actors[1] : actors[0];
    EXPECT_EQ(target->TmlPos(), glm::vec3(0, 0, 9));
    EXPECT_EQ(module->Count(), before + 1) << "the player steps with the module";

    auto players = BattleEngine::GetSkillRoot()->GetComponentsInChildren<YarvTimelineCtrl>();
    ASSERT_EQ(players.size(), 1u);
    YarvTimelineCtrl* skill = players[0];
    std::vector<std::string> events;
    // Both handlers write to one list, which checks the order of the two events as well as that
    // each comes once.
    skill->Completed.Add(engine::Event<>::Handler::Of([&] { events.push_back("completed"); }));
    skill->Stopped.Add(engine::Event<>::Handler::Of([&] { events.push_back("stopped"); }));

    // The time is now 1 s, inside the clip from 0 to 2.
    Frame(1.0f);
    EXPECT_EQ(owner->TmlPos(), glm::vec3(6, 0, 0)) << "the track moved the owner";
    EXPECT_EQ(target->TmlPos(), glm::vec3(0, 0, 9));
    EXPECT_TRUE(Call("Playing"));
    // This brings the time to 2.5 s, past the end at 2, so this one frame has to complete the
    // skill, stop it and pool it. The script still holds its player and has to read it as not
    // playing.
    Frame(1.5f);
    EXPECT_FALSE(Call("Playing"));
    EXPECT_EQ(events, (std::vector<std::string>{"completed", "stopped"}));
    EXPECT_EQ(module->Count(), before) << "its step was unregistered";
    YarvGame::SceneObjectPool* pool = pools().GetPoolByName("skill");
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->GetAvailableCount(), 1) << "the instance went back to its pool";

    // Released actors are switched off and kept, not destroyed, which is why the C++ pointers can
    // still be read below.
    LuaFramework::Util::CallMethod("Test", "Release");
    EXPECT_FALSE(owner->sceneObject()->activeSelf()) << "the actor went back to its pool";
    EXPECT_FALSE(target->sceneObject()->activeSelf());
    EXPECT_EQ(owner->transform()->parent(), BattleEngine::GetActorRoot()->transform());
    // The capture starts after the first release, so the error it holds can come from the second
    // one alone.
    engine::ScopedLogCapture cap;
    LuaFramework::Util::CallMethod("Test", "Release");
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Error, "该对象没有被ActorFactory管理")) << "released once only";
}

// The script preloads the hero and nothing else. The pool of the effect therefore has to come from
// the skill's own player.
TEST_F(SkillTest, ASkillsEffectTrackSpawnsItsEffectWithoutAnyPreloadOfTheCaller) {
    FxSkill();
    LuaFramework::Util::CallMethod("Test", "Preload");
    loader->DeliverAll();
    loader->DeliverAssets();
    ASSERT_TRUE(Call("CastFx"));

    YarvGame::SceneObjectPool* pool = pools().GetPoolByName("fx_hit_TML");
    ASSERT_NE(pool, nullptr) << "the player's loader made the effect's pool when the player was made";
    EXPECT_EQ(pool->GetActiveCount(), 1) << "the effect clip entered at the start spawned its effect";
    // At 0.6 s the effect clip, which ends at 0.5, has been left, while the skill of 1 s is still
    // running. So the effect goes back at the end of its clip and does not wait for the end of the
    // skill.
    Frame(0.6f);
    EXPECT_EQ(pool->GetActiveCount(), 0) << "leaving the clip gave the effect back";
    EXPECT_TRUE(Call("FxPlaying"));
}

}  // namespace
