/*
 * Checks how the animator tracks drive an actor's animator: cross-fades, parameters, speed,
 * override clips, pausing, and hanging the actor under animated nodes. Each test writes a timeline
 * with the builder, calls Make, creates the actor and binds it with OwnerIs or Setup, then moves
 * through chosen times with At. Results are read from the animator, the scene hierarchy, the mixer
 * in the graph, the recording loader or the captured log. The actor has to be bound before Play,
 * and expected values follow from the clips' start and length, given in that order.
 */
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "engine/anim/Animator.h"
#include "engine/core/Transform.h"
#include "engine/playables/ClipPlayables.h"
#include "tests/tracks/core/TrackFixture.h"
#include "tracks/core/AnimatorTracks.h"

namespace trackstest {
namespace {

using nlohmann::json;
using PT = engine::AnimatorControllerParameterType;

class AnimatorTrackTest : public TrackTest {
protected:
    // An actor whose animator has the states A, B and C and the parameters Mode (int), Speed (float),
    // Ready (bool) and Hit (trigger).
    engine::SceneObject* ActorWithAnimator(const std::string& name = "Hero") {
        engine::SceneObject* o = engine::SceneObject::Create(name);
        o->AddComponent<YarvTimeline::DefaultActor>();
        // The member follows the most recent call: after creating a Hero and then a Foe it points
        // to the Foe's animator.
        animator = o->AddComponent<engine::Animator>();
        const int layer = animator->AddLayer("Base");
        for (const char* s : {"A", "B", "C"}) animator->AddState(layer, {s, "", 1.0f, true});
        animator->AddParameter("Mode", PT::Int);
        animator->AddParameter("Speed", PT::Float);
        animator->AddParameter("Ready", PT::Bool);
        animator->AddParameter("Hit", PT::Trigger);
        return o;
    }
    // Writes to the current player, so Make has to run first.
    void OwnerIs(engine::SceneObject* o) { ctrl->ownerActor = engine::Handle<engine::SceneObject>(o); }
    static json Param(PT type, const std::string& name, json value, int leave) {
        json f = {{"controlType", 1},
                  {"parameterType", static_cast<int>(type)},
                  {"parameter", name},
                  {"leaveOperate", leave}};
        // The value goes under the key that fits the type: a Float of 0.5 becomes floatValue 0.5,
        // while Int and Trigger both use intValue.
        const char* key = type == PT::Float ? "floatValue" : type == PT::Bool ? "boolValue" : "intValue";
        f[key] = std::move(value);
        return f;
    }
    engine::Animator* animator = nullptr;
};

// In start order the clips cover A 0 to 2, B 1.5 to 3, C 3 to 4 and the unnamed parameter clip 5
// to 6. Each new clip should add one fade to the animator's list.
TEST_F(AnimatorTrackTest, CrossFadesGetTheirOverlapWithThePreviousClipAsFadeTime) {
    engine::TimelineBuilder b("t");
    auto track = b.Track("YarvAnimatorV2Track", "anim");
    // Authored out of order: sorting by start decides what "previous" means.
    track.Clip("YarvAnimatorV2Clip", 1.5, 1.5, "YarvAnimatorV2Data", {{"state", "B"}, {"fadeTime", 9}});
    track.Clip("YarvAnimatorV2Clip", 0, 2, "YarvAnimatorV2Data", {{"state", "A"}});
    track.Clip("YarvAnimatorV2Clip", 3, 1, "YarvAnimatorV2Data", {{"state", "C"}});
    // A parameter clip with an empty name cross-fades too and records nothing.
    track.Clip("YarvAnimatorV2Clip", 5, 1, "YarvAnimatorV2Data",
               {{"controlType", 1}, {"parameter", ""}, {"state", "A"}, {"manualFade", true}, {"fadeTime", 0.25}});
    Make(b.Duration(7));
    OwnerIs(ActorWithAnimator());
    ctrl->Play();
    // The first fade, to A, comes from Play itself. 1.6 then enters B while A is still active, 3.2
    // enters C, and 5.5 enters the parameter clip.
    for (double t : {1.6, 3.2, 5.5}) At(t);
    std::vector<std::pair<std::string, float>> fades;
    for (const auto& f : animator->crossFades()) {
        EXPECT_TRUE(f.fixedTime);
        fades.emplace_back(f.stateName, f.normalizedTransitionDuration);
    }
    // B starts at 1.5 while A runs to 2, so its fade is 0.5 and the authored 9 is ignored. C
    // starts exactly where B ends and gets 0. The last clip sets manualFade, so its own 0.25 is
    // used although nothing overlaps it.
    EXPECT_EQ(fades, (std::vector<std::pair<std::string, float>>{{"A", 0.0f}, {"B", 0.5f}, {"C", 0.0f}, {"A", 0.25f}}));
    auto* mixer = MixerOf<YarvTimeline::YarvAnimatorV2Mixer>();
    ASSERT_NE(mixer, nullptr);
    // Recorded parameter values would show up here, so an empty list for each clip proves that the
    // unnamed parameter stored none.
    for (const auto& [data, infos] : mixer->oriParamInfoes) EXPECT_TRUE(infos.empty());
}

// Each row runs the same timeline, with one parameter clip from 1 to 2: play before it, evaluate
// inside it, evaluate after it, and read the parameter back.
TEST_F(AnimatorTrackTest, LeavingAParameterClipResetsZeroesOrKeepsByItsLeaveOperation) {
    struct Case {
        PT type;
        const char* name;
        json value;
        YarvTimeline::LeaveOperate leave;
        float expectedAfter;  // read back as a number
    } cases[] = {
        // Reset gives back the value at the clip's entry (7, set after the first frame), not the first frame's.
        {PT::Int, "Mode", 2, YarvTimeline::LeaveOperate::Reset, 7},
        {PT::Int, "Mode", 2, YarvTimeline::LeaveOperate::SetFalseOrZero, 0},
        {PT::Float, "Speed", 0.5, YarvTimeline::LeaveOperate::Remain, 0.5f},
        {PT::Bool, "Ready", true, YarvTimeline::LeaveOperate::Reset, 0},
        {PT::Trigger, "Hit", 0, YarvTimeline::LeaveOperate::Reset, 0},
    };
    for (const Case& c : cases) {
        // Clears the actor and player of the previous row. Their member pointers are stale from
        // here until Make and ActorWithAnimator assign new ones.
        engine::World::Reset();
        engine::TimelineBuilder b("t");
        b.Track("YarvAnimatorV2Track", "anim")
            .Clip("YarvAnimatorV2Clip", 1, 1, "YarvAnimatorV2Data", Param(c.type, c.name, c.value, int(c.leave)));
        Make(b.Duration(3));
        OwnerIs(ActorWithAnimator());
        ctrl->Play();
        // Set after Play but before the clip begins, so the entry value differs from the first
        // frame's. A Reset that used the first frame's value would not give 7.
        animator->SetInteger("Mode", 7);
        // Starts after Play and is new for each row, so the count covers this row's evaluations
        // only.
        engine::ScopedLogCapture cap;
        At(1.5);
        At(2.5);
        float after = 0;
        switch (c.type) {
            case PT::Int: after = float(animator->GetInteger(c.name)); break;
            case PT::Float: after = animator->GetFloat(c.name); break;
            case PT::Bool: after = animator->GetBool(c.name) ? 1.0f : 0.0f; break;
            // A trigger has no value to read here, so after stays 0 and that row really tests the
            // absence of warnings and cross-fades.
            case PT::Trigger: break;
        }
        EXPECT_FLOAT_EQ(after, c.expectedAfter) << c.name << " " << int(c.leave);
        // A trigger is fired, never read or written back as another type (which the animator would warn of).
        EXPECT_EQ(cap->Count(engine::LogLevel::Warning), 0u) << c.name;
        EXPECT_TRUE(animator->crossFades().empty()) << "a named parameter clip does not cross-fade";
        ctrl->Stop();
    }
}

// The animator clips cover 0 to 2 and 4 to 8, and the speed event covers 5 to 6 inside the second.
// The first leave therefore happens before any event and the second after one.
TEST_F(AnimatorTrackTest, TheSpeedEventFollowsTheGraphAndLeavingRestoresOnlyAfterAChange) {
    engine::TimelineBuilder b("t");
    b.Track("YarvAnimatorV2Track", "anim")
        .Field("EffectedByEventTrack", true)
        .Clip("YarvAnimatorV2Clip", 0, 2, "YarvAnimatorV2Data", {{"state", "A"}})
        .Clip("YarvAnimatorV2Clip", 4, 4, "YarvAnimatorV2Data", {{"state", "B"}});
    b.Track("YarvTrackEventTrack", "events")
        .Clip("YarvTrackEventClip", 5, 1, "YarvTrackEventData", {{"type", "AnimatorSpeed"}, {"Speed", 2.5}});
    Make(b.Duration(10));
    OwnerIs(ActorWithAnimator());
    ctrl->Play();
    animator->speed = 3;  // not the event's doing: the first leave keeps it
    At(2.5);
    EXPECT_FLOAT_EQ(animator->speed, 3);
    // The first leave left 3 in place, so the speed is put back by hand to make the event's 2.5
    // and the later return to 1 distinguishable.
    animator->speed = 1;
    At(5.5);
    EXPECT_FLOAT_EQ(animator->speed, 2.5f) << "the event reaches the mixer in a normal play";
    // No evaluation follows the pause, so the speed has to be given back by the pause itself.
    ctrl->Pause(true);
    EXPECT_FLOAT_EQ(animator->speed, 1) << "the graph's stop gives the speed back";
    ctrl->Pause(false);
    ctrl->Pause(true);
    ctrl->Pause(false);
    // Play and two resumes make three starts; a subscription added at each start and never removed
    // would make this 3.
    EXPECT_EQ(ctrl->TrackActionDict["AnimatorSpeed"].count(), 1u) << "resumes do not pile up subscriptions";
    At(5.7);
    EXPECT_FLOAT_EQ(animator->speed, 2.5f);
    // Past the end of the second clip at 8, so this evaluation is its leave.
    At(8.5);
    EXPECT_FLOAT_EQ(animator->speed, 1) << "leaving after the event changed it restores the first frame's speed";
}

// Setup alone has to declare the states: nothing is played or evaluated here.
TEST_F(AnimatorTrackTest, NamedStatesAndOverrideClipsAreDeclaredForTheirActor) {
    engine::TimelineBuilder b("t");
    b.Track("YarvAnimatorV2Track", "anim")
        .Clip("YarvAnimatorV2Clip", 0, 1, "YarvAnimatorV2Data", {{"state", "A"}})
        .Clip("YarvAnimatorV2Clip", 1, 1, "YarvAnimatorV2Data", {{"controlType", 1}, {"parameter", "Mode"}})
        .Clip("YarvAnimatorV2Clip", 2, 1, "YarvAnimatorV2Data", {{"state", "C"}});
    b.Track("YarvOverrideAnimatorTrack", "over")
        .Field("targetSelect", {{"target", 1}})
        .Clip("YarvOverrideAnimatorClip", 0, 1, "YarvOverrideAnimatorData", {{"OverrideClipName", "Idle"}});
    Make(b);
    engine::SceneObject* hero = ActorWithAnimator("Hero");
    engine::SceneObject* foe = ActorWithAnimator("Foe");
    // The first argument is the owner, used by the animator track, and the second is the target,
    // which the override track selects with target 1.
    ctrl->Setup(hero, foe, nullptr);
    // The whole list is compared, so order and repeats count. The parameter clip between A and C
    // names no state and leaves no entry.
    EXPECT_EQ(env->loader->states, (std::vector<std::string>{"A@Hero", "C@Hero", "Idle@Foe"}));
}

// Three clips share the span 0 to 2, so all are active at 1.0 and each has its own mixer input.
// Run has a pair without a replacement, Idle has a full pair, and Jump has no pair at all.
TEST_F(AnimatorTrackTest, OverrideInputsPlayTheReplacementOfTheirNamedClip) {
    auto idle = engine::AnimationClip::Create("Idle", 1);
    auto idleOver = engine::AnimationClip::Create("Idle_Hero", 1);
    auto run = engine::AnimationClip::Create("Run", 1);
    engine::AnimatorOverrideController over("HeroOver", {});
    // Run's pair comes first and Idle's second, so the lookup has to go by the base clip's name
    // and cannot simply take the first entry.
    over.overrides = {
        {engine::Handle<engine::AnimationClip>(run.get()), {}},
        {engine::Handle<engine::AnimationClip>(idle.get()), engine::Handle<engine::AnimationClip>(idleOver.get())}};
    engine::TimelineBuilder b("t");
    b.Track("YarvOverrideAnimatorTrack", "over")
        .Clip("YarvOverrideAnimatorClip", 0, 2, "YarvOverrideAnimatorData", {{"OverrideClipName", "Run"}})
        .Clip("YarvOverrideAnimatorClip", 0, 2, "YarvOverrideAnimatorData", {{"OverrideClipName", "Idle"}})
        .Clip("YarvOverrideAnimatorClip", 0, 2, "YarvOverrideAnimatorData", {{"OverrideClipName", "Jump"}});
    Make(b.Duration(3));
    OwnerIs(ActorWithAnimator());
    animator->runtimeAnimatorController = engine::Handle<engine::AnimatorController>(&over);
    ctrl->Play();
    At(1.0);
    auto* mixer = MixerOf<YarvTimeline::YarvOverrideAnimatorMixer>();
    ASSERT_NE(mixer, nullptr);
    engine::Playable animMixer = mixer->mixerPlayable;
    // Fatal on purpose: the checks below index inputs 0 to 2. The count is 3 although only one of
    // them is filled.
    ASSERT_EQ(animMixer.GetInputCount(), 3);
    EXPECT_TRUE(animMixer.GetInput(0).IsNull()) << "a pair that keeps its base clip plays nothing";
    auto* played = engine::AnimationClipPlayable::Of(animMixer.GetInput(1));
    ASSERT_NE(played, nullptr);
    EXPECT_EQ(played->clip.Get(), idleOver.get());
    // The clip starts at 0, so timeline time 1.0 is also 1.0 in local time.
    EXPECT_DOUBLE_EQ(animMixer.GetInput(1).GetTime(), 1.0) << "at the clip-data playable's local time";
    EXPECT_FLOAT_EQ(animMixer.GetInputWeight(1), 1.0f);
    EXPECT_TRUE(animMixer.GetInput(2).IsNull());
    // The mixer plays the replacement clips in a graph of its own, apart from the director's, and
    // that graph's output has to drive the actor's animator.
    engine::PlayableGraph* privateGraph = mixer->playableGraph.get();
    ASSERT_TRUE(privateGraph->IsPlaying());
    EXPECT_EQ(privateGraph->GetOutput(0).GetTarget(), animator);
}

// The owner is a valid actor that merely lacks an animator, so the error is about the component
// and not about a missing binding.
TEST_F(AnimatorTrackTest, OverrideTrackLogsAMissingAnimator) {
    engine::TimelineBuilder b("t");
    b.Track("YarvOverrideAnimatorTrack", "over")
        .Clip("YarvOverrideAnimatorClip", 0, 1, "YarvOverrideAnimatorData", {{"OverrideClipName", "Idle"}});
    Make(b);
    engine::SceneObject* bare = engine::SceneObject::Create("Bare");
    bare->AddComponent<YarvTimeline::DefaultActor>();
    OwnerIs(bare);
    // Opened before Play because the error is expected there, without any evaluation.
    engine::ScopedLogCapture cap;
    ctrl->Play();
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Error, "Can not find animator."));
}

// The clips cover 1 to 3 and 2 to 4 and overlap between 2 and 3. Pauses are not counted: one leave
// is enough to switch the animator on again.
TEST_F(AnimatorTrackTest, PauseClipsSwitchTheAnimatorOffAndTheFirstLeaveSwitchesItBack) {
    engine::TimelineBuilder b("t");
    b.Track("YarvPauseAnimatorTrack", "pause")
        .Clip("YarvPauseAnimatorClip", 1, 2, "YarvPauseAnimatorData")
        .Clip("YarvPauseAnimatorClip", 2, 2, "YarvPauseAnimatorData");
    Make(b.Duration(5));
    OwnerIs(ActorWithAnimator());
    ctrl->Play();
    EXPECT_TRUE(animator->enabled());
    At(1.5);
    EXPECT_FALSE(animator->enabled());
    // Hiding and showing have to act at once, as no evaluation comes between these calls and their
    // checks.
    ctrl->Show(false);
    EXPECT_TRUE(animator->enabled()) << "a hidden timeline lets the animator run";
    ctrl->Show(true);
    EXPECT_FALSE(animator->enabled());
    // Enters the second clip while the first is still active. Going directly from 1.5 to 3.5 would
    // put that entry and the first clip's leave into one evaluation.
    At(2.5);
    At(3.5);
    EXPECT_TRUE(animator->enabled()) << "the first clip's leave re-enables it while the second is active";
}

// Its single clip runs from 1 to 3 in a timeline of 4, so 1.5 is inside it and 3.5 is after it.
class TrackAnimationTest : public AnimatorTrackTest {
protected:
    YarvTimeline::YarvTimelineCtrl* MakeTrack() {
        engine::TimelineBuilder b("t");
        b.Track("YarvTrackAnimationTrack", "path").Clip("YarvTrackAnimationClip", 1, 2, "YarvTrackAnimationData");
        return Make(b.Duration(4));
    }
};

// During the clip the chain is player, DynamicSceneObject, AnimationNode, actor. Afterwards the
// nodes are gone and the actor is back under its holder with its former pose.
TEST_F(TrackAnimationTest, TheActorHangsUnderTheNodesAndGetsParentPoseAndScaleBack) {
    MakeTrack();
    engine::SceneObject* holder = engine::SceneObject::Create("Holder");
    engine::SceneObject* hero = ActorWithAnimator();
    hero->transform()->SetParent(holder->transform(), false);
    hero->transform()->SetPosition({3, 0, 4});
    const glm::quat rotation = glm::angleAxis(glm::radians(30.0f), glm::vec3(0, 1, 0));
    hero->transform()->SetRotation(rotation);
    // A scale other than 1 tells the value restored after the clip from the 1 used during it.
    hero->transform()->SetLocalScale(glm::vec3(0.01f));
    OwnerIs(hero);
    ctrl->Play();
    At(1.5);
    engine::Transform* node = hero->transform()->parent();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->sceneObject()->name(), "AnimationNode");
    EXPECT_NE(node->sceneObject()->GetComponent<engine::Animator>(), nullptr);
    ASSERT_NE(node->parent(), nullptr);
    EXPECT_EQ(node->parent()->sceneObject()->name(), "DynamicSceneObject");
    EXPECT_EQ(node->parent()->parent(), object->transform()) << "the nodes hang under the player";
    EXPECT_EQ(hero->transform()->localScale(), glm::vec3(1.0f));
    // The turn of 90 degrees about y is applied on top of the starting 30, so the actor faces 120
    // degrees while it hangs under the node.
    const glm::quat turned = rotation * glm::quat(glm::radians(glm::vec3(0, 90, 0)));
    // The absolute value is needed because q and -q are the same rotation, with a dot product of 1
    // or -1.
    EXPECT_NEAR(glm::abs(glm::dot(hero->transform()->rotation(), turned)), 1.0f, 1e-5f);
    // A handle turns false once its object is destroyed, so it can be tested after the clip, when
    // a raw pointer would dangle.
    engine::Handle<engine::SceneObject> dynamic(node->parent()->sceneObject());
    At(3.5);
    EXPECT_FALSE(dynamic);
    EXPECT_EQ(hero->transform()->parent(), holder->transform());
    EXPECT_NEAR(glm::distance(hero->transform()->position(), glm::vec3(3, 0, 4)), 0.0f, 1e-5f);
    EXPECT_NEAR(glm::abs(glm::dot(hero->transform()->rotation(), rotation)), 1.0f, 1e-5f);
    EXPECT_EQ(hero->transform()->localScale(), glm::vec3(0.01f)) << "a pooled actor keeps its spawned size";
}

// Stopping inside the clip removes the nodes while the actor still hangs below them, so it has to
// be detached first or it would be destroyed with them.
TEST_F(TrackAnimationTest, AnActorWithoutParentSurvivesAStopInsideTheClipAtTheSceneRoot) {
    MakeTrack();
    engine::SceneObject* hero = ActorWithAnimator();
    hero->transform()->SetPosition({1, 2, 3});
    OwnerIs(hero);
    ctrl->Play();
    At(1.5);
    ASSERT_NE(hero->transform()->parent(), nullptr);
    engine::Handle<engine::SceneObject> kept(hero);
    ctrl->Stop();
    // Fatal, because the lines below use hero, which would dangle if the actor had been destroyed.
    ASSERT_TRUE(kept);
    EXPECT_EQ(hero->transform()->parent(), nullptr);
    EXPECT_NEAR(glm::distance(hero->transform()->position(), glm::vec3(1, 2, 3)), 0.0f, 1e-5f);
}

TEST_F(TrackAnimationTest, ADontMoveActorIsLeftAlone) {
    MakeTrack();
    engine::SceneObject* holder = engine::SceneObject::Create("Holder");
    engine::SceneObject* hero = ActorWithAnimator();
    // Set before Play, so the type is already in place when the clip is entered at 1.5.
    hero->GetComponent<YarvTimeline::DefaultActor>()->unitActorType = YarvTimeline::UnitActorType::DontMove;
    hero->transform()->SetParent(holder->transform(), false);
    OwnerIs(hero);
    ctrl->Play();
    At(1.5);
    EXPECT_EQ(hero->transform()->parent(), holder->transform());
    // Not even the helper nodes may be created: the player has no children although the clip is
    // active.
    EXPECT_EQ(object->transform()->childCount(), 0u);
}

// Play, Stop and Play again build the graph twice, so two warnings are expected; the evaluation at
// 0.5 must not add a third.
TEST_F(AnimatorTrackTest, TheObsoleteTrackWarnsAtEachBuildAndDoesNothingElse) {
    engine::TimelineBuilder b("t");
    b.Track("YarvAnimatorTrack", "old").Clip("YarvAnimatorClip", 0, 1, "YarvAnimatorData", {{"stateName", "A"}});
    Make(b.Duration(2));
    OwnerIs(ActorWithAnimator());
    engine::ScopedLogCapture cap;
    ctrl->Play();
    At(0.5);
    ctrl->Stop();
    ctrl->Play();
    size_t warnings = 0;
    // Only warnings with this text are counted, so unrelated ones cannot alter the result.
    for (const std::string& line : cap->Texts(engine::LogLevel::Warning))
        if (line.find("该Track将在近期去除，请使用YarvOverrideAnimatorTrack") != std::string::npos) ++warnings;
    EXPECT_EQ(warnings, 2u);
    EXPECT_TRUE(animator->crossFades().empty());
}

}  // namespace
}  // namespace trackstest
