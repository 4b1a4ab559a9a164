/*
 * Exercises ActorCtrl on small scenes made of a root with a Model and a Shadow child. The tests
 * cover looking up nodes by id, layers, two ways of hiding, pausing, animation names, level of
 * detail and access from Lua. A second fixture adds resident effects and a release callback and
 * follows an actor through Initialize, frame updates, Release and a new Initialize, as a reused
 * object would go. World, layer and effect-level state is shared by the whole program, so the
 * fixtures put it back after each test.
 */
#include <gtest/gtest.h>

#include <memory>

#include "actor/core/ActorCtrl.h"
#include "actor/core/ActorServices.h"
#include "host/components/AssetHolder.h"
#include "effects/level/EffectLevelCtrl.h"
#include "engine/anim/Animator.h"
#include "engine/script/LuaClass.h"
#include "engine/script/LuaState.h"
#include "engine/common/Exceptions.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/layers/LayerMask.h"
#include "engine/log/Log.h"
#include "engine/render/CameraRig.h"
#include "engine/render/MeshSurfaceEffect.h"
#include "engine/render/Renderer.h"

using engine::SceneObject;
using YarvGame::ConfigurableEnum;
using YarvGame::Actor::ActorCtrl;

namespace {

// Records the calls that ActorCtrl passes on to a level-of-detail controller. The separate
// cameraSet flag is needed because the test passes a null camera, which could not be told from no
// call at all by the pointer alone.
class StandInLod : public engine::Component, public YarvGame::Actor::IDynamicLOD {
public:
    void SetLODUsedCamera(engine::Camera* camera) override { cameraSet = true, this->camera = camera; }
    void LoadAssets(int32_t lod) override { loaded.push_back(lod); }
    bool cameraSet = false;
    engine::Camera* camera = nullptr;
    std::vector<int32_t> loaded;
};

// These ids are the keys in the name table built in SetUp. GetRoot takes the id and turns it into
// an object name through that table, so the two have to agree.
enum Node { kHead = 1, kBody = 2, kHand = 3, kWing = 4, kEmpty = 5 };

class ActorCtrlTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The world is emptied before anything is created, since objects left from earlier would
        // otherwise share it.
        engine::World::Reset();
        names = std::make_unique<ConfigurableEnum>();
        // A name in brackets is an alternative to the one before it: kHead is looked up as "Head"
        // and, failing that, as "Head_01". The entry with the empty name covers an id that has no
        // object name to search for.
        names->Pairs = {
            {"Head(Head_01)", kHead, 1}, {"Body", kBody, 1}, {"Hand", kHand, 0}, {"Wing", kWing, 0}, {"", kEmpty, 0}};
        root = SceneObject::Create("a");
        model = SceneObject::Create("Model", root->transform());
        shadow = SceneObject::Create("Shadow", root->transform());
        actor = root->AddComponent<ActorCtrl>();
        // The actor gets a plain pointer, so the fixture has to keep the table alive. TearDown
        // runs before the members are destroyed, which means the world is reset while names still
        // exists.
        actor->SetNodeNames(names.get());
    }
    void TearDown() override {
        engine::World::Reset();
        engine::LayerMask::Reset();
    }

    SceneObject* Child(const char* name, SceneObject* parent) { return SceneObject::Create(name, parent->transform()); }

    std::unique_ptr<ConfigurableEnum> names;
    SceneObject* root = nullptr;
    SceneObject* model = nullptr;
    SceneObject* shadow = nullptr;
    ActorCtrl* actor = nullptr;
};

TEST_F(ActorCtrlTest, NodesPreferThePrimaryNameThenTheAlternative) {
    SceneObject* spine = Child("Spine", model);
    // Placed below Spine, not directly below Model, so the lookup has to go deeper than the first
    // level.
    SceneObject* alt = Child("Head_01", spine);
    EXPECT_EQ(actor->GetRoot(kHead), alt);

    // A fresh actor over a model that has both: the primary name wins.
    SceneObject* other = SceneObject::Create("b");
    SceneObject* otherModel = Child("Model", other);
    // The alternative is created before the primary on purpose: a search that simply took the
    // first match of either name would return the wrong object.
    Child("Head_01", otherModel);
    SceneObject* head = Child("Head", otherModel);
    auto* second = other->AddComponent<ActorCtrl>();
    second->SetNodeNames(names.get());
    EXPECT_EQ(second->GetRoot(kHead), head);

    // The table says just "Body", yet the object named "Body_01" is found.
    SceneObject* body01 = Child("Body_01", spine);
    EXPECT_EQ(actor->GetRoot(kBody), body01);
    EXPECT_EQ(actor->GetNodePosition(kBody), body01->transform()->position());
}

TEST_F(ActorCtrlTest, MissesAreLoggedEveryCallHitsAreCachedNestedActorsNotSearched) {
    SceneObject* rider = Child("Rider", model);
    // The rider has its own ActorCtrl, so its branch belongs to another actor. The Hand below it
    // must not be returned for the outer one, although it is a descendant of the model.
    rider->AddComponent<ActorCtrl>();
    Child("Hand", rider);
    engine::ScopedLogCapture log;
    EXPECT_EQ(actor->GetRoot(kHand), nullptr);
    // A miss is not remembered: the second call searches and logs again, so a node added later can
    // still be found.
    EXPECT_EQ(actor->GetRoot(kHand), nullptr);
    EXPECT_EQ(log->Texts(engine::LogLevel::Error),
              (std::vector<std::string>{"[GetNode]no this node On Actor:a,node:Hand",
                                        "[GetNode]no this node On Actor:a,node:Hand"}));
    // GetRoot reports a missing node by returning null, but a position has no such value, so this
    // call throws instead.
    EXPECT_THROW(actor->GetNodePosition(kHand), engine::InvalidOperationException);

    SceneObject* wing = Child("Wing", model);
    EXPECT_EQ(actor->GetRoot(kWing), wing);
    wing->SetName("Renamed");  // served from the cache, not searched again
    EXPECT_EQ(actor->GetRoot(kWing), wing);
    EXPECT_EQ(actor->GetRoot(kEmpty), nullptr);
}

// A layer name that does not exist is logged and leaves the objects on their old layer, here 0. A
// valid name reaches the root and its descendants alike.
TEST_F(ActorCtrlTest, UnknownLayerIsLoggedAndKept) {
    SceneObject* hand = Child("Hand", model);
    engine::ScopedLogCapture log;
    actor->SetActorLayer("Foo");
    EXPECT_TRUE(log->Contains(engine::LogLevel::Error, "a设置层级不正确，层级名称:Foo不存在"));
    EXPECT_EQ(hand->layer(), 0);
    actor->SetActorLayer("UI");
    EXPECT_EQ(root->layer(), 5);
    EXPECT_EQ(hand->layer(), 5);
}

TEST_F(ActorCtrlTest, TimelineHideWinsOverScriptShow) {
    SceneObject* mesh = Child("Mesh", model);
    // Hiding switches off the children of Model and the shadow, while Model itself stays active.
    actor->SetVisible(false);
    EXPECT_FALSE(mesh->activeSelf());
    EXPECT_FALSE(shadow->activeSelf());
    EXPECT_TRUE(model->activeSelf());
    // With false as second argument the request cannot undo the hide made above. The same call
    // with true does, which is how one kind of caller outranks the other.
    actor->Show(true, false);
    EXPECT_FALSE(actor->visible());
    EXPECT_FALSE(mesh->activeSelf());
    EXPECT_FALSE(actor->IsDiplay());
    actor->Show(true, true);
    EXPECT_TRUE(actor->visible());
    EXPECT_TRUE(mesh->activeSelf());
    EXPECT_TRUE(shadow->activeSelf());
}

TEST_F(ActorCtrlTest, RenderHideSwitchesRenderersOnActiveObjectsAndRebuildsOnTheNextHide) {
    // In this mode hiding disables renderers and leaves the objects' active state alone, so the
    // root is still active after the hide.
    actor->VisibleByRender = true;
    auto* on = Child("On", model)->AddComponent<engine::MeshRenderer>();
    SceneObject* sleeping = Child("Sleeping", model);
    auto* inactive = sleeping->AddComponent<engine::MeshRenderer>();
    // The renderer on this inactive object is skipped by the first hide, so one renderer is
    // recorded instead of two.
    sleeping->SetActive(false);

    actor->Show(false, false);
    EXPECT_FALSE(on->enabled());
    EXPECT_TRUE(inactive->enabled());
    EXPECT_EQ(actor->CachedHideRenderCount(), 1u);
    EXPECT_TRUE(root->activeSelf());
    EXPECT_FALSE(sleeping->activeSelf());

    // Showing enables the recorded renderers and empties the list. Without that, the next hide
    // would work from an outdated set.
    actor->Show(true, false);
    EXPECT_TRUE(on->enabled());
    EXPECT_EQ(actor->CachedHideRenderCount(), 0u);

    // The next hide collects what is live now, not what the first one switched.
    sleeping->SetActive(true);
    actor->Show(false, false);
    EXPECT_EQ(actor->CachedHideRenderCount(), 2u);
    EXPECT_FALSE(inactive->enabled());
    actor->Show(true, false);
    EXPECT_TRUE(inactive->enabled());
    EXPECT_TRUE(on->enabled());
}

TEST_F(ActorCtrlTest, RecordedChildrenAreRestoredOnce) {
    SceneObject* fx = Child("Fx", model);
    SceneObject* outsider = SceneObject::Create("Outsider");
    actor->RecordChildVisible(fx);
    fx->SetActive(false);
    // The object is inactive by now, so storing this second value would make the reset below leave
    // it off. The first record, active, is the one that counts.
    actor->RecordChildVisible(fx);  // keeps the first value
    // The outsider is not below the actor, so it is not recorded and the reset leaves it as it is.
    actor->RecordChildVisible(outsider);
    outsider->SetActive(false);
    actor->ResetChildrenCache();
    EXPECT_TRUE(fx->activeSelf());
    EXPECT_FALSE(outsider->activeSelf());
    fx->SetActive(false);
    // The first reset used up the records, so this one has nothing to restore and the object stays
    // inactive.
    actor->ResetChildrenCache();
    EXPECT_FALSE(fx->activeSelf());
}

TEST_F(ActorCtrlTest, AnimationOnlyPauseWinsOverTheActorPause) {
    // No Initialize has run, so there is no animation manager yet and both calls throw instead of
    // quietly doing nothing.
    EXPECT_THROW(actor->PlayAnim("Idle"), engine::InvalidOperationException);
    EXPECT_THROW(actor->IsPlayingAnyAnim(), engine::InvalidOperationException);
    root->AddComponent<engine::Animator>();
    actor->m_kAnimMgr = std::make_unique<YarvGame::Actor::UnitAnimatorMgr>(root);

    actor->Pause(true);
    // The actor's pause and the animation's pause are separate states. Pausing the actor also
    // affects the animation, but a direct PauseAnime decides for the animation from then on, in
    // both directions: first paused actor with running animation, then the reverse.
    actor->PauseAnime(false);
    EXPECT_TRUE(actor->IsPaused());
    EXPECT_FALSE(actor->m_kAnimMgr->Pause());

    actor->PauseAnime(true);
    actor->Pause(false);
    EXPECT_FALSE(actor->IsPaused());
    EXPECT_TRUE(actor->m_kAnimMgr->Pause());
}

TEST_F(ActorCtrlTest, ScriptsReachNodesAndVisibility) {
    SceneObject* head = Child("Head", model);
    engine::LuaState lua;
    lua.PublishClasses();
    engine::LuaPush(lua.L(), actor);
    lua_setglobal(lua.L(), "actor");
    // Assigning visible from Lua goes through the actor, so it reads back as false, and Show with
    // true as second argument brings it back. The forceId of 1 is the default, since Initialize
    // has not been called.
    lua.DoString(
        "head = actor:GetRoot(1).name; actor.visible = false; shown = actor.visible; "
        "actor:Show(true, true); forceId = actor.forceId",
        "actor");
    EXPECT_EQ(lua.GetPath("head").AsString(), head->name());
    EXPECT_FALSE(lua.GetPath("shown").AsBool());
    EXPECT_TRUE(actor->visible());
    EXPECT_EQ(lua.GetPath("forceId").AsNumber(), 1);
}

TEST_F(ActorCtrlTest, ErodeEffectShowReachesOnlyActiveObjects) {
    SceneObject* erode = Child("Erode", model);
    erode->AddComponent<engine::MeshSurfaceEffect>();
    SceneObject* plain = Child("Plain", model);
    actor->ShowErodeEffect(false);
    EXPECT_FALSE(erode->activeSelf());
    EXPECT_TRUE(plain->activeSelf());
    // The object was switched off by the call above, and the search for effects passes over
    // inactive objects. Showing therefore does not find it again, and it stays off.
    actor->ShowErodeEffect(true);
    EXPECT_FALSE(erode->activeSelf());
}

TEST_F(ActorCtrlTest, ClipNamesComeLowerCasedFromTheStateMapping) {
    EXPECT_EQ(actor->GetAniClipName("Idle"), std::nullopt);
    SceneObject* other = SceneObject::Create("b");
    // The mapping is owned here and the holder just refers to it, so it has to stay alive until
    // the last lookup of the test.
    auto mapping = std::make_unique<YarvGame::Actor::StrMapping>();
    mapping->Dict.Set("Idle", "Hero_IDLE_01");
    other->AddComponent<YarvGame::Components::AssetHolder>()->Asset.emplace_back(mapping.get());
    auto* mapped = other->AddComponent<ActorCtrl>();
    EXPECT_EQ(mapped->AniStateMapping(), mapping.get());
    // The stored clip name "Hero_IDLE_01" comes back in lower case, while the state name is the
    // key as written. An unmapped state gives an empty optional.
    EXPECT_EQ(mapped->GetAniClipName("Idle"), "hero_idle_01");
    EXPECT_EQ(mapped->GetAniClipName("Run"), std::nullopt);

    // Cached on the first call: a mapping given later is not seen.
    root->AddComponent<YarvGame::Components::AssetHolder>()->Asset.emplace_back(mapping.get());
    EXPECT_EQ(actor->GetAniClipName("Idle"), std::nullopt);

    engine::ScopedLogCapture log;
    // There is no animation manager here either, but unlike PlayAnim this call logs an error and
    // returns.
    actor->InjectAnimationEvent(7, {});
    EXPECT_TRUE(log->Contains(engine::LogLevel::Error, "m_kAnimMgr is null"));
}

// Adds three resident effects, one of each type used here, which share one template and hang on
// the Body node. Which of them are made depends on the effect level at Initialize.
class SpawnTest : public ActorCtrlTest {
protected:
    void SetUp() override {
        ActorCtrlTest::SetUp();
        body = Child("Body", model);
        circle = shadow->AddComponent<engine::MeshRenderer>();
        fx = SceneObject::CreateTemplate("Aura");
        for (auto type : {YarvGame::Actor::SpecialEffectType::Common, YarvGame::Actor::SpecialEffectType::Special1,
                          YarvGame::Actor::SpecialEffectType::Special2}) {
            auto entry = std::make_shared<YarvGame::Actor::SpecialEffect>();
            entry->node = engine::Handle<engine::Transform>(body->transform());
            entry->effect = engine::Handle<SceneObject>(fx);
            entry->type = type;
            actor->residentSpecialEffectList.push_back(entry);
        }
        // Stands for the pool that takes the object back: it counts the call and returns true.
        actor->SetReleaseFunc([this](SceneObject*) { return ++returned > 0; });
    }
    void TearDown() override {
        // The effect level and the service notes are static, so they are put back here. Otherwise
        // a test that raised the level would change the outcome of the next one, which expects to
        // start low.
        YarvGame::EffectLevelCtrl::curEffectLevel = 1;
        YarvGame::Actor::ActorServices::ResetNotes();
        ActorCtrlTest::TearDown();
    }
    size_t Resident() const { return actor->m_specialEffectMgr.specialEffectDict().size(); }

    SceneObject* body = nullptr;
    SceneObject* fx = nullptr;
    engine::MeshRenderer* circle = nullptr;
    int returned = 0;
};

TEST_F(SpawnTest, InitializeMakesResidentEffectsUnlessLowAndShowsTheCircleShadow) {
    engine::ScopedLogCapture log;
    actor->Initialize(3, 2);
    EXPECT_EQ(actor->formationId(), 3);
    EXPECT_EQ(actor->forceId(), 2);
    EXPECT_TRUE(actor->IsInitialized());
    EXPECT_EQ(Resident(), 0u);  // the level starts low
    // The shadow feature is not there: its switch reads off, so the circle shadow shows.
    EXPECT_TRUE(circle->enabled());
    EXPECT_TRUE(shadow->activeSelf());
    EXPECT_TRUE(log->Contains(engine::LogLevel::Warning, "CustomShadowUtils.useCharacterShadowToScene"));
    // The release ends the first spawn, so the second Initialize starts from a clean state and the
    // effect count below belongs to level 2 alone.
    actor->Release();

    YarvGame::EffectLevelCtrl::curEffectLevel = 2;
    actor->Initialize(0, 1);
    // Two of the three entries are made at this level, Common and Special1, and Special2 is left
    // out. At level 1 above there were none.
    EXPECT_EQ(Resident(), 2u);
    EXPECT_EQ(actor->m_specialEffectMgr.specialEffectDict().count(YarvGame::Actor::SpecialEffectType::Special2), 0u);
    EXPECT_NO_THROW(actor->PlayAnim("Idle"));  // the first Initialize made the animation manager
}

TEST_F(SpawnTest, ReleaseResetsTheSpawnAndInitializeRestoresRecordedChildren) {
    YarvGame::EffectLevelCtrl::curEffectLevel = 3;
    int released = 0;
    // Subscribed before Initialize and not renewed later: this list outlasts a release, in
    // contrast to the animator move event, which is emptied.
    actor->OnActorRelease.Add(engine::Callback<void()>::Of([&released] { ++released; }));
    actor->Initialize(4, 2);
    ASSERT_EQ(Resident(), 2u);
    SceneObject* part = Child("Part", model);
    // Recorded while active and then switched off, so there is a difference to restore. The
    // release leaves the record in place, and it is the next Initialize that switches the part on
    // again.
    actor->RecordChildVisible(part);
    part->SetActive(false);
    // These settings each differ from the defaults on purpose, so that the checks after Release
    // show a real reset and not values that were untouched.
    actor->VisibleByRender = true;
    actor->SetVisible(false);
    actor->AnimatorMoveEvent().Add(engine::Callback<void()>::Of([] {}));

    actor->Release();
    EXPECT_EQ(returned, 1);
    EXPECT_EQ(released, 1);
    EXPECT_EQ(actor->forceId(), 1);
    EXPECT_EQ(actor->formationId(), 0);
    EXPECT_TRUE(actor->visible());
    EXPECT_FALSE(actor->VisibleByRender);
    EXPECT_EQ(actor->CachedHideRenderCount(), 0u);
    EXPECT_TRUE(actor->AnimatorMoveEvent().empty());
    EXPECT_EQ(Resident(), 0u);  // destroyed at once, no fade
    EXPECT_EQ(actor->m_specialEffectMgr.fadingCount(), 0u);

    actor->Initialize(7, 3);
    EXPECT_TRUE(part->activeSelf());
    EXPECT_EQ(actor->forceId(), 3);
    EXPECT_EQ(actor->formationId(), 7);
    actor->Release();
    EXPECT_EQ(released, 2);  // still subscribed
}

TEST_F(SpawnTest, PausedActorSkipsItsFrameWork) {
    YarvGame::EffectLevelCtrl::curEffectLevel = 3;
    actor->Initialize(0, 1);
    // With false the effect is not removed at once but moves to the fading list, where OnUpdate
    // has to count it down.
    actor->DestorySpecialEffect(YarvGame::Actor::SpecialEffectType::Common, false);
    ASSERT_EQ(actor->m_specialEffectMgr.fadingCount(), 1u);
    actor->Pause(true);
    // Five seconds pass without touching the fade while the actor is paused, although OnUpdate
    // still returns true. The same five seconds after resuming are enough to finish it.
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(actor->OnUpdate(1.0f));
    EXPECT_EQ(actor->m_specialEffectMgr.fadingCount(), 1u);
    actor->Pause(false);
    for (int i = 0; i < 5; ++i) actor->OnUpdate(1.0f);
    EXPECT_EQ(actor->m_specialEffectMgr.fadingCount(), 0u);
}

TEST_F(ActorCtrlTest, LevelOfDetailCallsReachTheModelNodesController) {
    EXPECT_EQ(actor->DynamicLodCtrl(), nullptr);
    // A missing controller is allowed, and the miss is not final: the one added next to the model
    // is found by the following call.
    EXPECT_NO_THROW(actor->LoadLODAsset(1));  // none there: nothing to do
    auto* lod = model->AddComponent<StandInLod>();
    actor->LoadLODAsset(2);
    actor->SetDynamicLODUsedCamera(nullptr);
    EXPECT_EQ(lod->loaded, std::vector<int32_t>{2});
    EXPECT_TRUE(lod->cameraSet);

    // A controller that went away is looked for again.
    engine::DestroyImmediate(lod);
    auto* next = model->AddComponent<StandInLod>();
    actor->LoadLODAsset(0);
    EXPECT_EQ(next->loaded, std::vector<int32_t>{0});
}

TEST_F(ActorCtrlTest, AnimatorNoticesReachTheTimelineSubscribers) {
    auto* animator = root->AddComponent<engine::Animator>();
    animator->AddLayer("Base");
    animator->AddLayer("Arms", true);
    std::vector<int> calls;
    // -1 marks the move notice, as it cannot be mistaken for a layer index. The expected {-1, 1}
    // shows that it comes before the IK notice, and that layer 0, added without the second
    // argument, sends no IK notice.
    actor->AnimatorMoveEvent().Add(engine::Callback<void()>::Of([&calls] { calls.push_back(-1); }));
    actor->AnimatorIKEvent().Add(
        engine::Callback<void(int32_t)>::Of([&calls](int32_t layer) { calls.push_back(layer); }));
    animator->Update();
    EXPECT_EQ(calls, (std::vector<int>{-1, 1}));
}

TEST_F(ActorCtrlTest, ScriptsReadMaterialValuesAndResetEffects) {
    auto shader = engine::Shader::Create("Char", {"UniversalForward"});
    shader->AddFloat("_Gloss", 0.25f).AddTexture("_MainTex");
    // Shader and material are held by this test and the renderer refers to the material through a
    // handle, so both must last until the script has run.
    auto material = engine::Material::Create("Skin", shader.get());
    SceneObject* other = SceneObject::Create("b");
    SceneObject* otherModel = Child("Model", other);
    Child("Body", otherModel)->AddComponent<engine::MeshRenderer>()->sharedMaterials = {
        engine::Handle<engine::Material>(material.get())};
    auto* dressed = other->AddComponent<ActorCtrl>();
    engine::LuaState lua;
    lua.PublishClasses();
    engine::LuaPush(lua.L(), dressed);
    lua_setglobal(lua.L(), "actor");
    // A float property comes back as its number, whereas the texture property has no number to
    // give and reads as nil. ResetEffect returns the opacity from 0.5 to 1.
    lua.DoString(
        "gloss = actor:GetMaterialValue('_Gloss', 0); none = actor:GetMaterialValue('_MainTex', 2) == nil; "
        "actor.DitherOpacity = 0.5; actor:ResetEffect(); dither = actor.DitherOpacity",
        "actor");
    EXPECT_FLOAT_EQ(static_cast<float>(lua.GetPath("gloss").AsNumber()), 0.25f);
    EXPECT_TRUE(lua.GetPath("none").AsBool());
    EXPECT_FLOAT_EQ(static_cast<float>(lua.GetPath("dither").AsNumber()), 1.0f);
}

}  // namespace
