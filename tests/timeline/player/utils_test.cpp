// What the tracks share: selectors, clip and transform helpers, effect control and the scratch pool.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "engine/anim/Animation.h"
#include "engine/anim/Animator.h"
#include "engine/assets/AssetTypes.h"
#include "engine/log/Log.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/render/CameraRig.h"
#include "engine/render/TrailRenderer.h"
#include "tests/timeline/player/PlayerFixture.h"
#include "engine/audio/AudioSource.h"
#include "engine/playables/ClipPlayables.h"
#include "timeline/player/PlayEffectController.h"
#include "timeline/player/PlayableUtilities.h"
#include "timeline/player/TmlAniUtils.h"
#include "timeline/player/TrailPause.h"
#include "timeline/player/YarvTimelineUtils.h"
#include "timeline/player/YarvTmlPool.h"

namespace playertest {
namespace {

using YarvTimeline::CmtTarget;
using YarvTimeline::PositionType;
using YarvTimeline::TargetPosType;
using YarvTimeline::YarvTimelineCtrl;
using U = YarvTimeline::YarvTimelineUtils;

// A distinct type that Env::GetActor can look up with GetComponent, so an object counts as an
// actor here when it carries this component.
struct Actor : YarvTimeline::DefaultActor {};

// Formation slots by force: a slot at x = 100 + force, centres at x = 10 × force.
struct SlotFormation : YarvTimeline::DefaultFormation {
    // The base gets a null pointer; the three queries the tests rely on are overridden below and
    // do not need it.
    SlotFormation() : DefaultFormation(nullptr) {}
    glm::vec3 sceneCenter() override { return {7, 0, 7}; }
    glm::vec3 GetFormationCenterPos(int32_t force) override { return {10.0f * force, 0, 0}; }
    glm::vec3 GetPos(YarvTimeline::IActor* actor) override { return {100.0f + actor->forceId(), 0, 0}; }
};
// Environment for these tests: actor lookups return the Actor component of an object, null for a
// null object, and formation queries go to SlotFormation.
struct Env : YarvTimeline::DefaultTmlEnv {
    SlotFormation formation;
    YarvTimeline::IFormation* Formation() override { return &formation; }
    YarvTimeline::IActor* GetActor(engine::SceneObject* o) override { return o ? o->GetComponent<Actor>() : nullptr; }
};

class UtilsTest : public PlayerTest {
protected:
    // Env is installed after the base set-up, so it is the one in force while the test runs, and
    // each test gets a fresh one. The timeline built last has no tracks, because the helpers are
    // called directly and not through playback.
    void SetUp() override {
        PlayerTest::SetUp();
        YarvTimelineCtrl::SetEnv(std::make_shared<Env>());
        Make(engine::TimelineBuilder("t"));
    }
    // Builds an object with a world position and an Actor of the given force. The pointer does not
    // own the object; tests wrap it in a Handle before storing it in ctrl.
    static engine::SceneObject* ActorAt(const std::string& name, glm::vec3 at, int force) {
        engine::SceneObject* o = engine::SceneObject::Create(name);
        o->transform()->SetPosition(at);
        o->AddComponent<Actor>()->SetForceId(force);
        return o;
    }
};

// GetTarget resolves a selector against the controller's fields: ownerActor, targetActor, the
// actors list or the DynamicActors map. Bad input is answered with null and an error in the log,
// never with an exception.
TEST_F(UtilsTest, TargetsComeFromTheActorFieldsAndAMissingEntryIsLogged) {
    engine::SceneObject* a = ActorAt("A", {1, 0, 0}, 1);
    engine::SceneObject* b = ActorAt("B", {2, 0, 0}, 2);
    ctrl->ownerActor = engine::Handle<engine::SceneObject>(a);
    ctrl->actors = {engine::Handle<engine::SceneObject>(a), engine::Handle<engine::SceneObject>(b)};
    EXPECT_EQ(U::GetTarget(CmtTarget::SELF, ctrl, 0), a);
    // targetActor has not been set yet, so the selector is valid but its handle is empty.
    EXPECT_EQ(U::GetTarget(CmtTarget::TARGET, ctrl, 0), nullptr);
    EXPECT_EQ(U::GetTarget({CmtTarget::Index, 1}, ctrl), b);

    // Collects from here to the end of the test, so each Contains searches all errors so far; the
    // index inside the text ties a message to its call.
    engine::ScopedLogCapture cap;
    // Index 3 against a list of two entries: the message carries both the index asked for and the
    // length.
    EXPECT_EQ(U::GetTarget(CmtTarget::Index, ctrl, 3), nullptr);
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Error, "Timeline:Skill中的轨道选择的索引3超过数组的长度2"));
    // For DynamicIndex the number is a key of DynamicActors and not a place in actors. Key 7 finds
    // nothing here and finds b once the entry is added, although actors still has two entries.
    EXPECT_EQ(U::GetTarget(CmtTarget::DynamicIndex, ctrl, 7), nullptr);
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Error, "Timeline:Skill中的轨道选择的DynamicIndex 7找不到单位"));
    ctrl->DynamicActors[7] = engine::Handle<engine::SceneObject>(b);
    EXPECT_EQ(U::GetTarget(CmtTarget::DynamicIndex, ctrl, 7), b);
    // A number outside the enumeration, as stale data could hold, takes the unknown type path and
    // yields null.
    EXPECT_EQ(U::GetTarget(static_cast<CmtTarget>(9), ctrl, 0), nullptr);
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Error, "Timeline:Skill选择目标的类型9不存在"));
    EXPECT_EQ(U::GetTarget(CmtTarget::SELF, nullptr, 0), nullptr);
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Error, "YarvTimelineCtrl is Null"));
    // GetActor goes one step past GetTarget: from the chosen object to its actor component, the
    // same one Env::GetActor finds.
    EXPECT_EQ(U::GetActor({CmtTarget::SELF, 0}, ctrl), a->GetComponent<Actor>());
}

// The type picks an object or a centre; the TargetPosType then picks, for an object, between its
// own position and its formation slot. SlotFormation keeps those answers far apart, so a mixed-up
// branch shows in the numbers.
TEST_F(UtilsTest, PositionsFollowTheTypeAndAMissingObjectGivesZero) {
    engine::SceneObject* owner = ActorAt("Owner", {1, 2, 3}, 1);
    engine::SceneObject* target = ActorAt("Target", {4, 5, 6}, 2);
    ctrl->ownerActor = engine::Handle<engine::SceneObject>(owner);
    ctrl->targetActor = engine::Handle<engine::SceneObject>(target);
    ctrl->actors = {engine::Handle<engine::SceneObject>(target)};
    struct Case {
        PositionType type;
        int index;
        TargetPosType pos;
        glm::vec3 expected;
    };
    // Slots are 100 + force: 101 for the owner of force 1 and 102 for entry 0 of actors, which is
    // the target of force 2. Formation centres are 10 × force, giving 10 and 20. The scene centre
    // row asks for FormPos and still gets the centre, and the unknown type 42 falls back to zero.
    const Case cases[] = {
        {PositionType::Owner, 0, TargetPosType::ActorPos, {1, 2, 3}},
        {PositionType::Owner, 0, TargetPosType::FormPos, {101, 0, 0}},
        {PositionType::Target, 0, TargetPosType::ActorPos, {4, 5, 6}},
        {PositionType::Index, 0, TargetPosType::FormPos, {102, 0, 0}},
        {PositionType::SceneCenter, 0, TargetPosType::FormPos, {7, 0, 7}},
        {PositionType::OwnerFormationCenter, 0, TargetPosType::ActorPos, {10, 0, 0}},
        {PositionType::TargetFormationCenter, 0, TargetPosType::ActorPos, {20, 0, 0}},
        {static_cast<PositionType>(42), 0, TargetPosType::ActorPos, {0, 0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(U::GetPosition(c.type, ctrl, c.index, c.pos), c.expected) << static_cast<int>(c.type);

    // Opened after the table, so whatever the row with type 42 may log plays no part in the checks
    // below.
    engine::ScopedLogCapture cap;
    EXPECT_EQ(U::GetPosition(PositionType::Index, ctrl, 5, TargetPosType::ActorPos), glm::vec3(0.0f))
        << "an index outside the actors";
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Error, "Timeline:Skill中的轨道选择的索引5超过数组的长度1"));
    // Emptying the handle leaves a valid selector with no object behind it; the position is then
    // zero and an error is logged.
    ctrl->targetActor = {};
    EXPECT_EQ(U::GetPosition({PositionType::Target, 0}, ctrl, TargetPosType::ActorPos), glm::vec3(0.0f));
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Error, "[Skill]:message:GetPosition"));
    // With force 0 the formation centre works out as 10 × 0 = 0 on x.
    EXPECT_EQ(U::GetPosition(PositionType::TargetFormationCenter, ctrl, 0, TargetPosType::ActorPos), glm::vec3(0.0f))
        << "a missing target is of force 0";
}

TEST_F(UtilsTest, TransformHelpersCopySpacesClearTiltsAndSearchDepthFirst) {
    engine::SceneObject* owner = ActorAt("Owner", {1, 2, 3}, 1);
    // The quarter turn makes the owner's rotation differ from identity, so a rotation copied by
    // mistake would show on the root.
    owner->transform()->SetRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0)));
    ctrl->ownerActor = engine::Handle<engine::SceneObject>(owner);
    // The controller stands away from the owner, so the two spaces give different positions and
    // cannot be confused.
    ctrl->transform()->SetPosition({9, 9, 9});
    engine::Transform* root = engine::SceneObject::Create("Root")->transform();
    // The two flags ask for position and rotation separately. With true and false the root moves
    // to the owner and keeps its identity rotation.
    U::SetRootSpace(root, {YarvTimeline::Space::ActorSpace, {CmtTarget::SELF, 0}}, ctrl, true, false);
    EXPECT_EQ(root->position(), glm::vec3(1, 2, 3));
    EXPECT_EQ(root->rotation(), glm::quat(1, 0, 0, 0)) << "rotation not asked for";
    // TMLSpace takes the controller's own transform, so the selector can stay empty.
    U::SetRootSpace(root, {YarvTimeline::Space::TMLSpace, {}}, ctrl, true, true);
    EXPECT_EQ(root->position(), glm::vec3(9, 9, 9));

    // ClearXZRot must keep the heading, 45 degrees about y, and drop the other two angles. The
    // comparison has a tolerance because the angles are computed back from a rotation.
    root->SetLocalEulerAngles({30, 45, 60});
    U::ClearXZRot(root);
    const glm::vec3 euler = root->localEulerAngles();
    EXPECT_NEAR(euler.x, 0, 1e-3);
    EXPECT_NEAR(euler.y, 45, 1e-3);
    EXPECT_NEAR(euler.z, 0, 1e-3);

    // One Hit lies below A and the other directly below the root, created after A. A depth-first
    // walk enters A before it reaches the second child; a breadth-first one would return the
    // direct child.
    engine::SceneObject* a = engine::SceneObject::Create("A", root);
    engine::SceneObject* deep = engine::SceneObject::Create("Hit", a->transform());
    engine::SceneObject::Create("Hit", root);
    EXPECT_EQ(U::FindTransformInChildren(root, "Hit"), deep->transform()) << "met first depth first";
    EXPECT_EQ(U::FindTransformInChildren(root, "None"), nullptr);
    EXPECT_EQ(U::FindTransformInChildren(nullptr, "Hit"), nullptr);
    EXPECT_EQ(U::GetTimelineName(ctrl), "Skill");
    // A null controller gives an empty optional, which callers can tell from a timeline with an
    // empty name.
    EXPECT_FALSE(U::GetTimelineName(nullptr).has_value());
}

TEST(TimelineUtilsTest, ClipLengthsAreWholeFramesAndSamplesAreClampedToTheClip) {
    struct Case {
        float length;
        float frameRate;
        double expected;
    };
    // The length is rounded to a whole number of frames, a half going to the even one: 0.25 × 10 =
    // 2.5 becomes 2 frames or 0.2 s, and 0.75 × 2 = 1.5 becomes 2 frames or 1.0 s. A frame rate of
    // 0 would mean a division by zero, so the length is returned as it is.
    for (const Case& c : {Case{0.25f, 10, 0.2}, Case{0.75f, 2, 1.0}, Case{0.5f, 0, 0.5}, Case{0, 30, 0}}) {
        auto clip = engine::AnimationClip::Create("c", c.length, c.frameRate);
        EXPECT_DOUBLE_EQ(U::GetAnimationClipLength(clip.get()), c.expected) << c.length << " s at " << c.frameRate;
    }
    EXPECT_EQ(U::GetAnimationClipLength(nullptr), 0.0);

    // Two seconds at 1000 samples per second. Half a second is sample 500, a negative time is
    // clamped to 0 and 4 s is clamped to the clip's sample count.
    auto audio = engine::AudioClip::Create("a", 2.0f, 1000);
    EXPECT_EQ(U::GetAudioSamplesByTime(audio.get(), -1), 0);
    EXPECT_EQ(U::GetAudioSamplesByTime(audio.get(), 0.5f), 500);
    EXPECT_EQ(U::GetAudioSamplesByTime(audio.get(), 4.0f), audio->samples());

    // DontMove makes an actor ignore movement; Hide does not, and a null actor counts as one that
    // moves.
    Actor mover;
    mover.unitActorType = YarvTimeline::UnitActorType::DontMove;
    EXPECT_TRUE(U::CheckIsIgnoreMove(&mover));
    mover.unitActorType = YarvTimeline::UnitActorType::Hide;
    EXPECT_FALSE(U::CheckIsIgnoreMove(&mover));
    EXPECT_FALSE(U::CheckIsIgnoreMove(nullptr));
}

TEST(TimelineUtilsTest, ClipsOfAnAnimatorComeLastFirstAndOverridesByTheirBaseName) {
    // There is no fixture here, so the world shared by all tests is emptied by hand at both ends.
    engine::World::Reset();
    auto idle = engine::AnimationClip::Create("Idle", 1);
    auto attack = engine::AnimationClip::Create("Attack", 1);
    auto heavy = engine::AnimationClip::Create("HeavyAttack", 1);
    engine::AnimatorController controller("base", {});
    controller.animationClips = {engine::Handle<engine::AnimationClip>(idle.get()),
                                 engine::Handle<engine::AnimationClip>(attack.get())};
    auto* animator = engine::SceneObject::Create("Actor")->AddComponent<engine::Animator>();
    EXPECT_TRUE(U::GetClipsOfAnimator(animator, true).empty()) << "no controller";
    EXPECT_EQ(YarvTimeline::TmlAniUtils::FindAnimationClip(animator, "Idle"), nullptr);

    animator->runtimeAnimatorController = engine::Handle<engine::AnimatorController>(&controller);
    // The controller holds Idle, then Attack; the names come back in reverse order.
    EXPECT_EQ(U::GetClipsOfAnimator(animator, false), (std::vector<std::string>{"Attack", "Idle"}));
    EXPECT_EQ(YarvTimeline::TmlAniUtils::FindAnimationClip(animator, "Attack"), attack.get());

    engine::AnimatorOverrideController over("over", {});
    // Each pair maps a base clip to its replacement. Idle has an empty replacement, the case that
    // separates the two values of the flag below.
    over.overrides = {
        {engine::Handle<engine::AnimationClip>(idle.get()), {}},
        {engine::Handle<engine::AnimationClip>(attack.get()), engine::Handle<engine::AnimationClip>(heavy.get())}};
    animator->runtimeAnimatorController = engine::Handle<engine::AnimatorController>(&over);
    // With false, pairs without a replacement are left out; with true they are listed too. The
    // names are those of the base clips, so Attack appears although HeavyAttack replaces it.
    EXPECT_EQ(U::GetClipsOfAnimator(animator, false), (std::vector<std::string>{"Attack"}));
    EXPECT_EQ(U::GetClipsOfAnimator(animator, true), (std::vector<std::string>{"Attack", "Idle"}));
    // The search goes by base name and returns the replacement. For Idle, whose replacement is
    // empty, the result is null and not the base clip.
    EXPECT_EQ(YarvTimeline::TmlAniUtils::FindAnimationClip(animator, "Attack"), heavy.get());
    EXPECT_EQ(YarvTimeline::TmlAniUtils::FindAnimationClip(animator, "Idle"), nullptr);
    engine::World::Reset();
}

TEST(TimelineUtilsTest, ClipPlayablesComeFromTheAnimatorsClipsAndASoundPlaysIntoItsSource) {
    engine::World::Reset();
    engine::PlayableGraph graph;
    auto attack = engine::AnimationClip::Create("Attack", 0.5f);
    engine::AnimatorController controller("base", {});
    controller.animationClips = {engine::Handle<engine::AnimationClip>(attack.get())};
    auto* animator = engine::SceneObject::Create("Actor")->AddComponent<engine::Animator>();
    animator->runtimeAnimatorController = engine::Handle<engine::AnimatorController>(&controller);
    // The name is looked up among the animator's clips. A miss still yields a clip playable, just
    // with an empty clip, so a caller can connect it to the graph without a special case.
    engine::Playable found = YarvTimeline::PlayableUtilities::CreateAniClip(graph, animator, "Attack");
    EXPECT_EQ(found.GetBehaviourAs<engine::AnimationClipPlayable>()->clip.Get(), attack.get());
    engine::Playable none = YarvTimeline::PlayableUtilities::CreateAniClip(graph, animator, "Nothing");
    ASSERT_NE(none.GetBehaviourAs<engine::AnimationClipPlayable>(), nullptr) << "a clip playable without a clip";
    EXPECT_EQ(none.GetBehaviourAs<engine::AnimationClipPlayable>()->clip.Get(), nullptr);

    auto clip = engine::AudioClip::Create("voice", 2.0f);
    auto* source = engine::SceneObject::Create("Source")->AddComponent<engine::AudioSource>();
    // The last argument is the loop flag, read back below as looped. The output takes its name
    // from the clip, plays into the given source and is fed by the returned playable.
    YarvTimeline::FlexPlayableUtility flex =
        YarvTimeline::PlayableUtilities::CreateAudio(graph, clip.get(), source, true);
    ASSERT_NE(flex.Output, nullptr);
    EXPECT_EQ(flex.Output->name(), "voice");
    EXPECT_EQ(flex.Output->GetTarget(), source);
    EXPECT_EQ(flex.Output->GetSourcePlayable(), flex.Playable);
    EXPECT_TRUE(engine::AudioClipPlayable::Of(flex.Playable)->looped);
    // The output count and a copy of the playable are taken first, because Release empties the
    // fields of flex and the graph's items could not be followed through it afterwards.
    const int outputs = graph.GetOutputCount();
    engine::Playable released = flex.Playable;
    // Destruction takes two steps. Release only detaches flex from its items, which stay valid in
    // the graph; DestroyPlayables then removes them, and exactly one output disappears.
    flex.Release();
    EXPECT_TRUE(flex.Playable.IsNull());
    EXPECT_EQ(flex.Output, nullptr);
    EXPECT_TRUE(released.IsValid()) << "released items wait for DestroyPlayables";
    flex.DestroyPlayables();
    EXPECT_FALSE(released.IsValid());
    EXPECT_EQ(graph.GetOutputCount(), outputs - 1);

    YarvTimeline::EditorAudioPreview preview;
    // Begin creates a helper object with its own audio source, hidden and never saved with the
    // scene, and keeps the source from starting by itself.
    preview.Begin(&graph, clip.get());
    engine::AudioSource* previewSource = preview.AudioSource();
    EXPECT_EQ(previewSource->sceneObject()->name(), "EditorAudioSource");
    EXPECT_EQ(previewSource->sceneObject()->hideFlags(), engine::HideFlags::HideAndDontSave);
    EXPECT_FALSE(previewSource->playOnAwake);
    // playAduio is a static switch, expected to be off at this point, so the new time is ignored.
    preview.UpdateTime(1.5);
    EXPECT_EQ(preview.flex()->Playable.GetTime(), 0.0) << "only while the preview follows the time";
    U::playAduio = true;
    preview.UpdateTime(1.5);
    EXPECT_EQ(preview.flex()->Playable.GetTime(), 1.5);
    // The switch is static and outlives this test, so it is put back for the tests that follow.
    U::playAduio = false;
    // End destroys the helper object and leaves previewSource dangling. The handle, taken
    // beforehand, can still be asked whether the object exists.
    engine::Handle<engine::SceneObject> sourceObject(previewSource->sceneObject());
    preview.End();
    EXPECT_FALSE(sourceObject) << "destroyed at once";
    EXPECT_EQ(preview.flex(), nullptr);
    engine::World::Reset();
}

// An effect: particle systems on the root and a child, a mesh, a trail, an animator and a legacy
// animation; and an inactive child whose particles are left alone.
class EffectTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::World::Reset();
        fx = engine::SceneObject::Create("Fx");
        engine::SceneObject* child = engine::SceneObject::Create("Child", fx->transform());
        engine::SceneObject* off = engine::SceneObject::Create("Off", fx->transform());
        top = fx->AddComponent<engine::ParticleSystem>();
        spark = child->AddComponent<engine::ParticleSystem>();
        hidden = off->AddComponent<engine::ParticleSystem>();
        // The particle system stays attached to the switched-off object, so a search that included
        // inactive children would reach it and change its settings.
        off->SetActive(false);
        mesh = child->AddComponent<engine::MeshRenderer>();
        trail = child->AddComponent<engine::TrailRenderer>();
        // The lifetime that the pause test expects back after resuming.
        trail->time = 0.8f;
        animator = fx->AddComponent<engine::Animator>();
        animator->AddLayer("Base");
        // The state lasts 2 s, so a start time in seconds and the normalized time differ.
        animator->AddState(0, {"Burst", "burst", 2.0f, true});
        animation = child->AddComponent<engine::Animation>();
        animation->AddClip(nullptr, "Spin");
    }
    void TearDown() override { engine::World::Reset(); }
    // Non-owning pointers into the world, filled by SetUp; they must not be used after
    // World::Reset.
    engine::SceneObject* fx = nullptr;
    engine::ParticleSystem* top = nullptr;
    engine::ParticleSystem* spark = nullptr;
    engine::ParticleSystem* hidden = nullptr;
    engine::MeshRenderer* mesh = nullptr;
    engine::TrailRenderer* trail = nullptr;
    engine::Animator* animator = nullptr;
    engine::Animation* animation = nullptr;
};

using YarvTimeline::PlayEffectController;

TEST_F(EffectTest, PlayingFromATimeSimulatesFirstAndStoppingLetsParticlesFinish) {
    // Starting from an inactive root shows that Play switches the object on itself.
    fx->SetActive(false);
    PlayEffectController::Play(fx, true, 0);
    EXPECT_TRUE(fx->activeSelf());
    EXPECT_TRUE(top->simulateCalls().empty()) << "from 0 nothing is simulated";
    EXPECT_TRUE(spark->isPlaying());

    // Two calls arrive at spark: one through top, whose simulation includes its children, and one
    // made on spark directly. The first restarts the system and uses fixed steps, and playback
    // then goes on from 0.5 s.
    PlayEffectController::Play(fx, true, 0.5f);
    ASSERT_EQ(spark->simulateCalls().size(), 2u) << "the root's simulation reaches the children too";
    EXPECT_FLOAT_EQ(spark->simulateCalls()[0].t, 0.5f);
    EXPECT_TRUE(spark->simulateCalls()[0].restart);
    EXPECT_TRUE(spark->simulateCalls()[0].fixedTimeStep);
    EXPECT_TRUE(spark->isPlaying());
    EXPECT_FLOAT_EQ(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.25f) << "0.5 s into a 2 s state";

    mesh->SetEnabled(true);
    // Particles only stop emitting, so those already alive can fade out, while the mesh is hidden
    // and the trail cleared at once.
    PlayEffectController::Stop(fx);
    EXPECT_FALSE(spark->isEmitting());
    EXPECT_EQ(spark->lastStopBehavior(), engine::ParticleSystemStopBehavior::StopEmitting);
    EXPECT_FALSE(mesh->enabled());
    EXPECT_EQ(trail->clearCount(), 1);
    // The overload without the flag; it shows the mesh again that Stop had hidden.
    PlayEffectController::Play(fx, 0.0f);
    EXPECT_TRUE(mesh->enabled());
    EXPECT_EQ(trail->clearCount(), 1) << "only a stop clears trails";
    // A null effect must be tolerated; reaching the end of the test is the check.
    PlayEffectController::Play(nullptr, true, 1);
}

// Pausing sets a trail's lifetime to infinity so that it stops fading, and the TrailPause
// component keeps the old value. The second pause must not store infinity over the saved 0.8, or
// resuming would bring back infinity.
TEST_F(EffectTest, PausingTwiceThenResumingGivesEachTrailItsLifetimeBackOnce) {
    PlayEffectController::Pause(fx, true);
    PlayEffectController::Pause(fx, true);
    EXPECT_TRUE(std::isinf(trail->time));
    EXPECT_EQ(animator->speed, 0.0f);
    EXPECT_EQ((*animation)["Spin"]->speed, 0.0f);
    EXPECT_EQ(spark->main.simulationSpeed, 0.0f);
    auto* pause = trail->sceneObject()->GetComponent<YarvTimeline::TrailPause>();
    ASSERT_NE(pause, nullptr) << "added on demand";
    EXPECT_EQ(trail->sceneObject()->GetComponents<YarvTimeline::TrailPause>().size(), 1u);

    // A value other than 0 and 1 shows which rule applies on resume: 1 is written whatever the
    // speed was before.
    spark->main.simulationSpeed = 0.3f;
    PlayEffectController::Pause(fx, false);
    EXPECT_FLOAT_EQ(trail->time, 0.8f);
    EXPECT_FALSE(pause->pausing);
    EXPECT_EQ(spark->main.simulationSpeed, 1.0f) << "set to 1, not restored";
    EXPECT_EQ(animator->speed, 1.0f);
    // Resuming an effect that is not paused must leave the lifetime alone; the pausing flag,
    // already false, marks that state.
    PlayEffectController::Pause(fx, false);
    EXPECT_FLOAT_EQ(trail->time, 0.8f);

    // True selects unscaled time. The switched-off child keeps its setting, which shows that the
    // search skips inactive objects.
    PlayEffectController::SetParticleTimeScale(fx, true);
    EXPECT_TRUE(spark->main.useUnscaledTime);
    EXPECT_FALSE(hidden->main.useUnscaledTime);
    U::SetParticleTimeScale(fx, false);
    EXPECT_FALSE(top->main.useUnscaledTime);
}

TEST_F(EffectTest, ThePoolsListsAreEmptiedAfterUseAndTheResetLeavesTheTrails) {
    using YarvTimeline::YarvTmlPool;
    PlayEffectController::Play(fx, true, 0.1f);
    // The lists are static scratch space, so their user has to empty them: leftovers would be
    // taken for results of the next search. Emptying keeps the storage, hence the capacity of at
    // least 16.
    EXPECT_TRUE(YarvTmlPool::Particles.empty());
    EXPECT_GE(YarvTmlPool::Particles.capacity(), 16u);
    YarvTmlPool::TrailRenders.push_back(trail);
    YarvTmlPool::MeshRenders.push_back(mesh);
    engine::Shader shader("Yarv/Character", {});
    EXPECT_EQ(YarvTmlPool::GetShaderName(&shader), "Yarv/Character");
    EXPECT_EQ(YarvTmlPool::GetShaderName(nullptr), "");
    YarvTmlPool::Clear();
    EXPECT_TRUE(YarvTmlPool::MeshRenders.empty());
    EXPECT_TRUE(YarvTmlPool::ShaderNames.empty());
    // Clear skips TrailRenders, so the entry is removed by hand below; otherwise the static list
    // would keep a pointer to a trail that TearDown destroys.
    EXPECT_EQ(YarvTmlPool::TrailRenders.size(), 1u);
    YarvTmlPool::TrailRenders.clear();
}

}  // namespace
}  // namespace playertest
