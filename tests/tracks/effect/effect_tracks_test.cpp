/*
 * Plays effect clips on real timelines and checks the objects they spawn: where they sit, how they
 * are scaled and parented, when they are registered and when they are released. The usual path is
 * to create the actors, let a play helper build the timeline, preload a switched-off template and
 * start the controller, then step time with At and inspect the result. Owner and target are shared
 * through the fixture and must be set before the helper hands them to the controller. Spawned
 * objects are reached through the behaviours in the playable graph. Where a test resets the world
 * between cases, pointers from the earlier case must not be used again.
 */
#include <gtest/gtest.h>

#include <string>

#include <glm/gtc/epsilon.hpp>

#include "effects/registry/ZQEffectManager.h"
#include "engine/core/Transform.h"
#include "engine/log/Log.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/render/CameraRig.h"
#include "tests/tracks/TracksFixture.h"
#include "timeline/env/DefaultEnv.h"
#include "timeline/player/YarvTimelineUtils.h"
#include "tracks/effect/EffectOnNode.h"
#include "tracks/effect/EffectSiblings.h"
#include "tracks/effect/FollowActorNodes.h"
#include "engine/render/LineRenderer.h"

namespace frametest {
namespace {

using nlohmann::json;

// The tolerance is absolute and holds per component, so one axis that is off by 0.001 fails the
// whole comparison.
bool Near(const glm::vec3& a, const glm::vec3& b) { return glm::all(glm::epsilonEqual(a, b, 1e-4f)); }

// The pointers start null for each test, and a test that leaves one null plays its timeline
// without that actor.
class EffectTrackTest : public FrameTest {
protected:
    // The base fixture goes first. The tests that loop over cases repeat the OpenBattleEffectMgr
    // call after each World::Reset, because this one covers only the first world.
    void SetUp() override {
        FrameTest::SetUp();
        Types();
        YarvGame::ZQEffectManager::OpenBattleEffectMgr(true);
    }
    // The force is what the mirror and formation tests vary: 1 and 2 stand for the two opposing
    // sides, and 3 is used where the actor should belong to neither.
    static engine::SceneObject* Actor(const std::string& name, int force, glm::vec3 at = glm::vec3(0.0f)) {
        engine::SceneObject* o = engine::SceneObject::Create(name);
        auto* actor = o->AddComponent<YarvTimeline::DefaultActor>();
        actor->SetForceId(force);
        o->transform()->SetPosition(at);
        return o;
    }
    // A timeline of one effect clip [1, 2) of the family over the template "Fx", which has one particle system.
    void Play(json data, const std::string& family = "YarvEffectOnNode") {
        engine::TimelineBuilder tb("t");
        // The track, clip and data type names are all built from the one stem, so a family can be
        // played here only if its three types share it.
        tb.Track(family + "Track", "fx").Clip(family + "Clip", 1, 1, family + "Data", data, {{"realPrefab", "Fx"}});
        // One second longer than the clip's end at 2, so that At(2.5) still falls inside the
        // timeline and shows the leave.
        Make(tb.Duration(3));
        engine::SceneObject* templ = engine::SceneObject::Create("Fx");
        templ->AddComponent<engine::ParticleSystem>();
        // The template itself stays switched off, so an active object seen by a test is the
        // spawned one.
        templ->SetActive(false);
        // Must come before the play starts, since the clip refers to the template by the name "Fx"
        // and takes it from this loader.
        ctrl->resLoader()->Preload(templ);
        // A null owner or target is wrapped as it is; the test without an owner depends on that.
        ctrl->ownerActor = engine::Handle<engine::SceneObject>(owner);
        ctrl->targetActor = engine::Handle<engine::SceneObject>(target);
        ctrl->Play();
    }
    // Returns what the first effect mixer in the graph holds as current. Null has two meanings:
    // the graph has no such mixer, or the mixer has no effect up at the moment. As the search
    // stops at the first mixer, it suits timelines with a single effect track.
    engine::SceneObject* Effect() {
        for (engine::Playable p : director->playableGraph()->GetPlayables()) {
            if (auto* m = p.GetBehaviourAs<YarvTimeline::YarvEffectOnNodeMixer>()) return m->curEffectGo.Get();
            if (auto* m = p.GetBehaviourAs<YarvTimeline::YarvSpawnedEffectMixer>()) return m->curEffectGo.Get();
        }
        return nullptr;
    }
    // Does the same search for the node mixer alone, for tests that call the mixer itself and
    // don't just want its current effect.
    YarvTimeline::YarvEffectOnNodeMixer* MixerOf() {
        for (engine::Playable p : director->playableGraph()->GetPlayables())
            if (auto* m = p.GetBehaviourAs<YarvTimeline::YarvEffectOnNodeMixer>()) return m;
        return nullptr;
    }
    engine::SceneObject* owner = nullptr;
    engine::SceneObject* target = nullptr;
};

// The owner stands at x = 10 and the clip asks for offset {1, 2, 0} and scale {2, 1, 1}. With m =
// -1 the effect must be at x = 9 with x scale -2, with m = 1 at x = 11 with x scale 2. The other
// axes stay the same in both cases.
TEST_F(EffectTrackTest, MirrorNegatesOffsetAndScaleOnXForTheEnemySideOnly) {
    struct Case {
        int ownerForce;
        int targetKind;
        float m;
    } cases[] = {{2, 0, -1}, {1, 0, 1}, {2, 2, 1} /* Index with no actors decides nothing */};
    for (const Case& c : cases) {
        engine::World::Reset();
        YarvGame::ZQEffectManager::OpenBattleEffectMgr(true);
        owner = Actor("Owner", c.ownerForce, {10, 0, 0});
        target = Actor("Target", 3);
        // Only whether this is null matters: it marks the case in which the clip has nothing to
        // select.
        engine::SceneObject* sel = c.targetKind == 0 ? owner : nullptr;
        Play({{"TargetSelect", {{"target", c.targetKind}}},
              {"Mirror", true},
              {"Offset", json::array({1, 2, 0})},
              {"ScaleFactor", json::array({2, 1, 1})}});
        if (!sel) {
            // An Index clip on an empty actor array has no object to sit on either.
            At(1.5);
            EXPECT_EQ(Effect(), nullptr);
            continue;
        }
        At(1.5);
        engine::SceneObject* fx = Effect();
        ASSERT_NE(fx, nullptr) << c.ownerForce;
        EXPECT_TRUE(Near(fx->transform()->position(), {10 + c.m, 2, 0})) << c.ownerForce;
        EXPECT_TRUE(Near(fx->transform()->localScale(), {2 * c.m, 1, 1})) << c.ownerForce;
    }
}

// Two plays: the first multiplies the scales that apply, the second shows that a followed node
// with a scale reset leaves just the clip's own factor.
TEST_F(EffectTrackTest, TheTargetsBodyAndTheNodeShapeTheScale) {
    owner = Actor("Owner", 1);
    owner->transform()->SetLocalScale(glm::vec3(1.5f));
    target = Actor("Target", 2, {0, 0, 5});
    // The skin hangs on a child, so the length factor has to be found below the target. The owner
    // has no skin and gets the neutral factor 1.
    auto* skin = engine::SceneObject::Create("Skin", target->transform())->AddComponent<engine::SkinnedMeshRenderer>();
    skin->localBounds = {glm::vec3(0.0f), glm::vec3(0.5f, 1.8f, 0.5f)};
    EXPECT_FLOAT_EQ(YarvTimeline::YarvEffectOnNodeData::LengthFactor(target), 2.0f);
    EXPECT_FLOAT_EQ(YarvTimeline::YarvEffectOnNodeData::LengthFactor(owner), 1.0f);

    Play({{"TargetSelect", {{"target", 1}}}, {"ScaleByLength", true}});
    At(1.5);
    ASSERT_NE(Effect(), nullptr);
    // The caster's scale 1.5 times the target's length factor 2 gives 3 on each axis.
    EXPECT_TRUE(Near(Effect()->transform()->localScale(), glm::vec3(3.0f)));
    // Ends the play while its objects still exist, before the reset takes them away.
    ctrl->Stop();

    engine::World::Reset();
    owner = Actor("Owner", 1);
    owner->transform()->SetLocalScale(glm::vec3(1.5f));
    target = Actor("Target", 2, {0, 0, 5});
    Play({{"TargetSelect", {{"target", 1}}},
          {"IsFollow", true},
          {"IsResetScale", true},
          {"ScaleFactor", json::array({2, 3, 4})}});
    At(1.5);
    ASSERT_NE(Effect(), nullptr);
    // Following means being a child of the target. The caster's 1.5 must not show up in the scale
    // below, which would otherwise be {3, 4.5, 6}.
    EXPECT_EQ(Effect()->transform()->parent(), target->transform());
    EXPECT_TRUE(Near(Effect()->transform()->localScale(), {2, 3, 4}));
}

// The effect is born at z = 3, two units before the target at z = 5, so facing the target means
// +z. Facing the caster at x = -5 would give a direction with a negative x, so the check tells the
// two apart.
TEST_F(EffectTrackTest, BirthForwardFacesTheSelectedObjectOverTheCaster) {
    owner = Actor("Owner", 1, {-5, 0, 0});
    target = Actor("Target", 2, {0, 0, 5});
    Play({{"TargetSelect", {{"target", 1}}},
          {"Offset", json::array({0, 0, -2})},
          {"BirthForward", true},
          {"EffectBirthForward", 1}});
    At(1.5);
    ASSERT_NE(Effect(), nullptr);
    EXPECT_TRUE(Near(Effect()->transform()->forward(), {0, 0, 1}));
}

TEST_F(EffectTrackTest, AnEffectIsRegisteredWhileItsClipLastsAndReleasedOnceAtLeave) {
    owner = Actor("Owner", 1);
    target = Actor("Target", 2);
    Play({{"TargetSelect", {{"target", 1}}}, {"IsFollow", true}});
    At(1.5);
    engine::SceneObject* fx = Effect();
    ASSERT_NE(fx, nullptr);
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix
    // and lets the spawned name carry a suffix.
    EXPECT_EQ(fx->name().rfind("Fx", 0), 0u);
    ASSERT_EQ(YarvGame::ZQEffectManager::effectDict().size(), 1u);
    // A reference into the registry, valid only while the effect is registered; it must not be
    // read after the step to 2.5, which empties the registry.
    const auto& entry = YarvGame::ZQEffectManager::effectDict()[0];
    EXPECT_EQ(entry.effectGo.Get(), fx);
    EXPECT_TRUE(entry.params.IsSame(YarvGame::EffectType::FollowActor, 2, 0));

    auto* ps = fx->GetComponent<engine::ParticleSystem>();
    // No At follows, so the speed has to reach the particle system of the running effect directly
    // in this call.
    MixerOf()->OnParticleSpeed(0);
    EXPECT_EQ(ps->main.simulationSpeed, 0.0f);
    auto* data = [&] {
        for (engine::Playable p : director->playableGraph()->GetPlayables())
            if (auto* d = p.GetBehaviourAs<YarvTimeline::YarvEffectOnNodeData>()) return d;
        // The cast gives both returns the same pointer type; a bare nullptr would make the
        // lambda's return type ambiguous.
        return static_cast<YarvTimeline::YarvEffectOnNodeData*>(nullptr);
    }();
    // Taken before the leave, so that the release can still be asked about once the clip is over.
    auto res = data->res;
    At(2.5);
    EXPECT_TRUE(res->isReleased());
    EXPECT_TRUE(YarvGame::ZQEffectManager::effectDict().empty());
    EXPECT_EQ(Effect(), nullptr);
}

TEST_F(EffectTrackTest, AClipWithoutATemplateIsReportedAndSpawnsNothing) {
    owner = Actor("Owner", 1);
    engine::TimelineBuilder tb("t");
    tb.Track("YarvEffectOnNodeTrack", "fx").Clip("YarvEffectOnNodeClip", 0, 1, "YarvEffectOnNodeData");
    Make(tb.Duration(2));
    ctrl->ownerActor = engine::Handle<engine::SceneObject>(owner);
    // Opened before the play starts, so the message is caught whether it comes at the start or at
    // the first step.
    engine::ScopedLogCapture cap;
    ctrl->Play();
    At(0.5);
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Error, "空引用报错：YarvEffectOnNodeClip面板中Prefab字段未赋值！"));
    EXPECT_EQ(Effect(), nullptr);
}

// The clips cover [1, 3) and [2, 4), so both play in [2, 3). The mixer remembers one effect, the
// last entered, and a leave clears that memory even when the leaving clip is not the one that set
// it.
TEST_F(EffectTrackTest, AJumpReplaysTheLastEnteredEffectUntilAnyClipIsLeft) {
    owner = Actor("Owner", 1);
    engine::TimelineBuilder tb("t");
    json data = {{"IsScale", false}};
    tb.Track("YarvEffectOnNodeTrack", "fx")
        .Clip("YarvEffectOnNodeClip", 1, 2, "YarvEffectOnNodeData", data, {{"realPrefab", "Fx"}})
        .Clip("YarvEffectOnNodeClip", 2, 2, "YarvEffectOnNodeData", data, {{"realPrefab", "Fx"}});
    Make(tb.Duration(5));
    engine::SceneObject* templ = engine::SceneObject::Create("Fx");
    templ->SetActive(false);
    ctrl->resLoader()->Preload(templ);
    ctrl->ownerActor = engine::Handle<engine::SceneObject>(owner);
    ctrl->Play();
    // Two separate steps, so that the first clip is entered before the second and the second's
    // effect ends up as the current one.
    At(1.5);
    At(2.5);
    engine::SceneObject* second = Effect();
    ASSERT_NE(second, nullptr);
    // Switched off by hand to make the replay visible: only a replay can turn it on again here.
    second->SetActive(false);
    ctrl->OnSyncEffectTrackTime();
    EXPECT_TRUE(second->activeSelf()) << "replayed";
    // The first clip ended at 3 while the second runs until 4, so the second's object still exists
    // and may be used below.
    At(3.5);
    EXPECT_EQ(Effect(), nullptr) << "the first clip's leave forgets the second's effect";
    second->SetActive(false);
    // With no current effect there is nothing to replay, so the object stays as the test left it.
    ctrl->OnSyncEffectTrackTime();
    EXPECT_FALSE(second->activeSelf());
}

// The expected spots come from the environment's formations: {10, 0, 0} for force 1, {20, 0, 0}
// for force 2, {30, 0, 0} for the target's force 3 and {0, 0, 7} for the scene. Mirroring is read
// off the sign of the x scale, and needs both the flag and an owner on the enemy side.
TEST_F(EffectTrackTest, APositionEffectSitsOnTheFormationsAndMirrorsForTheEnemySide) {
    struct Case {
        int ownerForce;
        int posType;
        bool mirror;
        glm::vec3 at;
        float xScale;
    } cases[] = {
        {1, 3, true, {20, 0, 0}, 1},   // force 1's enemy centre is force 2's: never mirrored
        {2, 3, false, {10, 0, 0}, 1},  // and back; no mirror asked
        {2, 3, true, {10, 0, 0}, -1},  // mirrored for the enemy side
        {2, 1, false, {30, 0, 0}, 1},  // the target's centre
        {1, 2, false, {0, 0, 7}, 1},   // the scene centre
    };
    for (const Case& c : cases) {
        engine::World::Reset();
        YarvGame::ZQEffectManager::OpenBattleEffectMgr(true);
        owner = Actor("Owner", c.ownerForce);
        target = Actor("Target", 3);
        Play({{"PosType", c.posType}, {"Mirror", c.mirror}, {"RotType", 1}}, "YarvEffectOnPos");
        At(1.5);
        engine::SceneObject* fx = Effect();
        ASSERT_NE(fx, nullptr) << c.ownerForce << c.posType;
        EXPECT_TRUE(Near(fx->transform()->position(), c.at)) << c.ownerForce << c.posType;
        EXPECT_FLOAT_EQ(fx->transform()->localScale().x, c.xScale) << c.ownerForce << c.posType;
        // The facing depends on the owner's side alone: force 2 looks along -x in the cases
        // without a mirror too.
        EXPECT_TRUE(Near(fx->transform()->forward(), {c.ownerForce == 1 ? 1.0f : -1.0f, 0, 0}));
        EXPECT_EQ(YarvGame::ZQEffectManager::effectDict().size(), 1u);
        At(2.5);
        EXPECT_TRUE(YarvGame::ZQEffectManager::effectDict().empty());
    }
}

// The two position types fail at different points. With 3 the owner is needed to find the spot, so
// no resource is taken at all. With 2 the scene centre is known without an owner, so the resource
// is taken, but the play is then refused with an error and the effect never becomes current.
TEST_F(EffectTrackTest, WithoutAnOwnerAPositionEffectNeedingOneIsNotSpawnedAndTheRestStaysUnplayed) {
    for (int posType : {3, 2}) {
        engine::World::Reset();
        YarvGame::ZQEffectManager::OpenBattleEffectMgr(true);
        owner = nullptr;
        target = Actor("Target", 2);
        engine::ScopedLogCapture cap;
        Play({{"PosType", posType}}, "YarvEffectOnPos");
        At(1.5);
        auto* data = [&] {
            for (engine::Playable p : director->playableGraph()->GetPlayables())
                if (auto* d = p.GetBehaviourAs<YarvTimeline::YarvEffectOnPosData>()) return d;
            return static_cast<YarvTimeline::YarvEffectOnPosData*>(nullptr);
        }();
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->res != nullptr, posType == 2) << posType;
        EXPECT_EQ(cap->Contains(engine::LogLevel::Error, "OwnActor为空"), posType == 2) << posType;
        EXPECT_EQ(Effect(), nullptr) << posType << ": an unplayed effect is not the current one";
        EXPECT_TRUE(YarvGame::ZQEffectManager::effectDict().empty());
        // Null for position type 3. For type 2 it is kept past the leave, where even an effect
        // that was not played has to be released.
        auto res = data->res;
        At(2.5);
        if (res) {
            EXPECT_TRUE(res->isReleased());
        }
    }
}

TEST_F(EffectTrackTest, ACameraEffectRidesTheCameraAtItsLocalPose) {
    engine::SceneObject* rig = engine::SceneObject::Create("Rig");
    rig->transform()->SetPosition({5, 5, 5});
    auto* camera = rig->AddComponent<engine::Camera>();
    // Replaces the environment's module, and has to happen before the play so that the clip finds
    // this camera.
    env->module = std::make_unique<YarvTimeline::DefaultCameraModule>(nullptr, camera);
    owner = Actor("Owner", 1);
    Play({{"Position", json::array({0, 0, 2})}, {"Scale", json::array({2, 2, 2})}}, "YarvEffectOnCamera");
    At(1.5);
    engine::SceneObject* fx = Effect();
    ASSERT_NE(fx, nullptr);
    EXPECT_EQ(fx->transform()->parent(), rig->transform());
    EXPECT_TRUE(Near(fx->transform()->localPosition(), {0, 0, 2}));
    EXPECT_TRUE(Near(fx->transform()->localScale(), {2, 2, 2}));
    // No At in between: the effect goes from {5, 5, 7} to {0, 0, 2} purely because it is a child
    // of the camera's object.
    rig->transform()->SetPosition({0, 0, 0});
    EXPECT_TRUE(Near(fx->transform()->position(), {0, 0, 2}));
    EXPECT_TRUE(YarvGame::ZQEffectManager::effectDict().empty()) << "camera effects are not registered";
}

TEST_F(EffectTrackTest, SiblingClipsWithoutATemplateAreReported) {
    owner = Actor("Owner", 1);
    engine::TimelineBuilder tb("t");
    tb.Track("YarvEffectOnPosTrack", "pos").Clip("YarvEffectOnPosClip", 0, 1, "YarvEffectOnPosData");
    tb.Track("YarvEffectOnCameraTrack", "cam").Clip("YarvEffectOnCameraClip", 0, 1, "YarvEffectOnCameraData");
    Make(tb.Duration(2));
    engine::ScopedLogCapture cap;
    // There is no step after this, so both messages must come from the start of the play. They are
    // written out in full since their wording differs slightly, by a space after the clip name.
    ctrl->Play();
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Error, "空引用报错：YarvEffectOnPosClip面板中Prefab字段未赋值！"));
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Error, "空引用报错：YarvEffectOnCameraClip 面板中Prefab字段未赋值！"));
}

// Reuses the setup and the owner and target pointers, but needs its own helper because this clip
// names its template in the field "Prefab" and selects a tail.
class FollowTest : public EffectTrackTest {
protected:
    // Head (owner) at the origin, tail (target) 3 along x; one follow clip [1, 2) over the template "Beam".
    void PlayFollow(json data, bool line = false) {
        // Both actors are created here, so a test must call this after a world reset and not set
        // them itself.
        owner = Actor("Head", 1);
        target = Actor("Tail", 2, {3, 0, 0});
        data["TailActor"] = {{"target", 1}};
        engine::TimelineBuilder tb("t");
        tb.Track("FollowActorNodesTrack", "beam")
            .Clip("FollowActorNodesClip", 1, 1, "FollowActorNodesData", data, {{"Prefab", "Beam"}});
        Make(tb.Duration(3));
        engine::SceneObject* templ = engine::SceneObject::Create("Beam");
        // Three unlike values, so a test can tell which axis was stretched and which kept the
        // template's scale.
        templ->transform()->SetLocalScale({4, 5, 1});
        // Three points are the fewest that leave an inner one between head and tail.
        if (line) templ->AddComponent<engine::LineRenderer>()->SetPositionCount(3);
        templ->SetActive(false);
        ctrl->resLoader()->Preload(templ);
        ctrl->ownerActor = engine::Handle<engine::SceneObject>(owner);
        ctrl->targetActor = engine::Handle<engine::SceneObject>(target);
        ctrl->Play();
    }
    YarvTimeline::FollowActorNodesMixer* Follow() {
        for (engine::Playable p : director->playableGraph()->GetPlayables())
            if (auto* m = p.GetBehaviourAs<YarvTimeline::FollowActorNodesMixer>()) return m;
        return nullptr;
    }
};

// Head at 0 and tail at x = 3 put the object at the middle, 1.5, facing +x. Its z scale is the
// distance over the stand size, 3 / 1.5 = 2, while x and y keep the template's 4 and 5.
TEST_F(FollowTest, TheObjectStretchesBetweenTheNodesOrDrawsALineThroughThem) {
    PlayFollow({{"CtrlMode", 1}, {"StandSize", 1.5}});
    At(1.5);
    engine::SceneObject* beam = Follow()->spawned();
    ASSERT_NE(beam, nullptr);
    EXPECT_TRUE(Near(beam->transform()->position(), {1.5f, 0, 0}));
    EXPECT_TRUE(Near(beam->transform()->forward(), {1, 0, 0}));
    EXPECT_TRUE(Near(beam->transform()->localScale(), {4, 5, 2}));
    // With head and tail on one point there is no direction to face and no length to stretch to,
    // so the pose must not be touched; a midpoint taken anyway would be 0.
    target->transform()->SetPosition({0, 0, 0});
    At(1.6);
    EXPECT_TRUE(Near(beam->transform()->position(), {1.5f, 0, 0})) << "head on tail keeps the last pose";
    ctrl->Stop();

    engine::World::Reset();
    PlayFollow(json::object(), true);
    At(1.5);
    auto* line = Follow()->spawned()->GetComponent<engine::LineRenderer>();
    EXPECT_TRUE(Near(line->GetPosition(0), {0, 0, 0}));
    EXPECT_TRUE(Near(line->GetPosition(1), {0, 0, 0})) << "inner points stay as authored";
    EXPECT_TRUE(Near(line->GetPosition(2), {3, 0, 0}));
}

TEST_F(FollowTest, TheObjectIsADynamicActorForItsClipUnlessTheIndexIsTaken) {
    PlayFollow({{"DynamicActorIdx", 2}});
    At(1.5);
    engine::SceneObject* beam = Follow()->spawned();
    // The same selection a later clip would use to address the spawned object by its index.
    YarvTimeline::TargetSelect dynamic{YarvTimeline::CmtTarget::DynamicIndex, 2};
    EXPECT_EQ(YarvTimeline::YarvTimelineUtils::GetTarget(dynamic, ctrl), beam);
    At(2.5);
    EXPECT_EQ(ctrl->DynamicActors.count(2), 0u);
    ctrl->Stop();

    engine::World::Reset();
    engine::SceneObject* other = engine::SceneObject::Create("Other");
    PlayFollow({{"DynamicActorIdx", 2}});
    // Set after the play has started but before the clip begins at 1, so the clip meets an index
    // that is already in use.
    ctrl->DynamicActors[2] = engine::Handle<engine::SceneObject>(other);
    engine::ScopedLogCapture cap;
    At(1.5);
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Error, "DynamicActorIdx 2 is already taken"));
    At(2.5);
    EXPECT_EQ(ctrl->DynamicActors[2].Get(), other) << "a leave removes only its own entry";
}

}  // namespace
}  // namespace frametest
