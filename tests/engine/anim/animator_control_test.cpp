/*
 * Runs an Animator and the clip-based Animation component in a test world and checks what they
 * report back. The fixture builds one Animator whose states all sit on layer 1; the tests set
 * parameters, play or fade states, move time by hand or through a player frame, and then read the
 * state info, the recorded fades and the captured log. HitReceiver and LookAtIk are the components
 * on the receiving end of events and of the inverse-kinematics pass. A parameter change shows
 * after the next step, so the order of set, step and check matters.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/anim/Animation.h"
#include "engine/anim/Animator.h"
#include "engine/core/Player.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "tests/support/ManualClock.h"

namespace {

using namespace engine;

// Takes the events named "Hit" and notes them; others are not its business.
struct HitReceiver : Component, IAnimationEventReceiver {
    // One entry for each event taken, as name and int parameter, for example "Hit:7", so one
    // comparison covers both the count and the payload.
    std::vector<std::string> got;
    bool ReceiveAnimationEvent(const AnimationEvent& e) override {
        // False tells the sender that the event was not taken. With no other taker on the object
        // the event ends as an error in the log, which the "Nobody" event below relies on.
        if (e.functionName != "Hit") return false;
        got.push_back(e.functionName + ":" + std::to_string(e.intParameter));
        return true;
    }
};

struct LookAtIk : Component, IAnimatorNotified {
    void OnAnimatorIK(int) override {
        // The animator is looked up on the component's own object, so this has to sit beside an
        // Animator; the result is used without a null check.
        auto* a = sceneObject()->GetComponent<Animator>();
        a->SetLookAtWeight(0.8f);
        a->SetLookAtPosition(glm::vec3(1, 2, 3));
    }
};

class AnimatorControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        World::Reset();
        object = SceneObject::Create("Model");
        animator = object->AddComponent<Animator>();
        animator->AddLayer("Base");
        animator->AddLayer("Action");
        // Idle is added first, which makes it the state layer 1 starts in. Each state lasts 1 s,
        // so seconds and normalized time read the same for them.
        animator->AddState(1, {"Idle", "idle", 1.0f, true});
        animator->AddState(1, {"Die", "die", 1.0f, false});
        animator->AddState(1, {"Skill", "skill", 1.0f, false});
        animator->AddParameter("Default", AnimatorControllerParameterType::Int);
        animator->AddIntTransition(1, "Default", 0, "Idle");
        animator->AddIntTransition(1, "Default", 1, "Die");
    }
    void TearDown() override { World::Reset(); }

    testsupport::ScopedManualClock clock;
    ScopedLogCapture log;
    SceneObject* object = nullptr;
    Animator* animator = nullptr;
};

TEST_F(AnimatorControlTest, ParametersKeepTheirTypeAndUnknownOnesAreRefused) {
    animator->AddParameter("Speed", AnimatorControllerParameterType::Float);
    animator->AddParameter("Ground", AnimatorControllerParameterType::Bool);
    animator->AddParameter("Jump", AnimatorControllerParameterType::Trigger);
    animator->SetFloat("Speed", 2.5f);
    animator->SetBool("Ground", true);
    animator->SetTrigger("Jump");
    EXPECT_FLOAT_EQ(animator->GetFloat("Speed"), 2.5f);
    EXPECT_TRUE(animator->GetBool("Ground"));
    // An int write to a float parameter is dropped rather than converted: the 2.5 has to survive
    // it.
    animator->SetInteger("Speed", 3);
    EXPECT_FLOAT_EQ(animator->GetFloat("Speed"), 2.5f);
    EXPECT_TRUE(log->Contains(LogLevel::Warning, "parameter 'Speed' is of another type"));
    // A write to an unknown name does not create the parameter, so the read after it still gives
    // false.
    animator->SetBool("Missing", true);
    EXPECT_FALSE(animator->GetBool("Missing"));
    EXPECT_TRUE(log->Contains(LogLevel::Warning, "parameter 'Missing' does not exist"));
}

TEST_F(AnimatorControlTest, TheDefaultValueMovesTheLayerAndAOnceStateHandsBack) {
    animator->SetInteger("Default", 1);
    EXPECT_EQ(animator->GetCurrentAnimatorStateInfo(1).name, "Idle");  // at the next update
    animator->Step(0.1f);
    EXPECT_EQ(animator->GetCurrentAnimatorStateInfo(1).name, "Die");
    // Brings the layer back to Idle before the fade, so that no change of the parameter is left
    // pending when Skill begins.
    animator->SetInteger("Default", 0);
    animator->Step(0.1f);
    animator->CrossFadeInFixedTime("Skill", 0.12f);
    ASSERT_EQ(animator->crossFades().size(), 1u);
    EXPECT_TRUE(animator->crossFades()[0].fixedTime);
    // The duration is kept as it was given, in seconds; fixedTime is what tells a reader that this
    // number is not a share of the clip.
    EXPECT_FLOAT_EQ(animator->crossFades()[0].normalizedTransitionDuration, 0.12f);
    // Default still holds 0, yet the layer stays in Skill: a transition value that merely goes on
    // holding does not cut a played state short.
    animator->Step(0.5f);
    EXPECT_EQ(animator->GetCurrentAnimatorStateInfo(1).name, "Skill");
    // 0.5 s and 0.6 s together pass the end of the 1 s clip, and since Skill does not loop the
    // layer goes back to Idle.
    animator->Step(0.6f);
    EXPECT_EQ(animator->GetCurrentAnimatorStateInfo(1).name, "Idle");
}

TEST_F(AnimatorControlTest, OverridePairsGiveTheClipsAndTheirEventsFire) {
    auto baseSkill = AnimationClip::Create("skill", 1.0f);
    auto heroSkill = AnimationClip::Create("Hero_Skill", 2.0f);
    heroSkill->AddEvent({1.0f, "Hit", 7, 0.5f});
    heroSkill->AddEvent({1.5f, "Nobody", 0, 0.0f});
    AnimatorController base("Base", {});
    base.animationClips = {Handle<AnimationClip>(baseSkill.get())};
    AnimatorOverrideController over("Hero", {});
    over.runtimeAnimatorController = Handle<AnimatorController>(&base);
    // The state names the clip "skill", the base controller holds it, and this pair swaps it for
    // Hero_Skill. The state keeps its name while its length goes from 1 s to 2 s.
    over.overrides = {{Handle<AnimationClip>(baseSkill.get()), Handle<AnimationClip>(heroSkill.get())}};
    animator->runtimeAnimatorController = Handle<AnimatorController>(&over);
    auto* receiver = object->AddComponent<HitReceiver>();

    animator->Play("Skill", 1);
    EXPECT_EQ(animator->GetCurrentAnimatorClipInfo(1)[0].clipName, "Hero_Skill");
    EXPECT_FLOAT_EQ(animator->GetCurrentAnimatorStateInfo(1).length, 2.0f);
    // The steps end at 0.9 s, 1.1 s and 1.6 s, so the event at 1.0 s falls into the second and the
    // one at 1.5 s into the third.
    animator->Step(0.9f);
    EXPECT_TRUE(receiver->got.empty());
    animator->Step(0.2f);
    EXPECT_EQ(receiver->got, (std::vector<std::string>{"Hit:7"}));
    animator->Step(0.5f);
    EXPECT_TRUE(log->Contains(LogLevel::Error, "'Nobody' AnimationEvent"));
    EXPECT_EQ(receiver->got.size(), 1u);
}

TEST_F(AnimatorControlTest, LookAtGoalsOnlyInsideTheIkPassAndUnscaledUpdates) {
    // Outside the pass the goal is refused with a warning and the weight stays at 0.
    animator->SetLookAtWeight(1.0f);
    EXPECT_FLOAT_EQ(animator->lookAtWeight(), 0.0f);
    EXPECT_TRUE(log->Contains(LogLevel::Warning, "only in the inverse-kinematics pass"));
    SceneObject* ikObject = SceneObject::Create("Ik");
    auto* ik = ikObject->AddComponent<Animator>();
    ik->AddLayer("Base", true);
    ikObject->AddComponent<LookAtIk>();
    // A step of no length still runs the pass for a layer added with the flag, which is enough for
    // LookAtIk to set its goals.
    ik->Step(0.0f);
    EXPECT_FLOAT_EQ(ik->lookAtWeight(), 0.8f);
    EXPECT_EQ(ik->lookAtPosition(), glm::vec3(1, 2, 3));

    // A paused game still moves an animator on real time.
    animator->updateMode = AnimatorUpdateMode::UnscaledTime;
    Time::SetTimeScale(0.0f);
    Player::Step(0.25f);
    EXPECT_FLOAT_EQ(animator->GetCurrentAnimatorStateInfo(1).normalizedTime, 0.25f);
    // The time scale is global and TearDown does not set it back, so the test does so itself.
    Time::SetTimeScale(1.0f);
}

TEST(LegacyAnimationTest, WrapModesQueuedFadesAndEvents) {
    World::Reset();
    auto idle = AnimationClip::Create("Idle", 1.0f);
    auto born = AnimationClip::Create("Born", 0.5f);
    auto death = AnimationClip::Create("Death", 1.0f);
    born->AddEvent({0.25f, "Hit", 1, 0.0f});
    auto* object = SceneObject::Create("Model");
    auto* anim = object->AddComponent<Animation>();
    auto* receiver = object->AddComponent<HitReceiver>();
    // Loop carries Idle past its end and ClampForever holds Death there. Born keeps the default
    // mode and is over after 0.5 s.
    anim->AddClip(idle.get(), "Idle").wrapMode = WrapMode::Loop;
    anim->AddClip(born.get(), "Born");
    anim->AddClip(death.get(), "Death").wrapMode = WrapMode::ClampForever;

    anim->CrossFade("Born", 0.0f);
    // CompleteOthers holds Idle back until Born has ended; until then it counts as queued and not
    // as playing.
    anim->CrossFadeQueued("Idle", 0.3f, QueueMode::CompleteOthers, PlayMode::StopAll);
    EXPECT_EQ(anim->queuedCount(), 1u);
    // 0.3 s lies beyond the event at 0.25 s but short of Born's end at 0.5 s.
    anim->Step(0.3f);
    EXPECT_EQ(receiver->got.size(), 1u);
    EXPECT_TRUE(anim->IsPlaying("Born"));
    anim->Step(0.3f);  // Born (once) ends, the queued Idle comes in
    EXPECT_FALSE(anim->IsPlaying("Born"));
    EXPECT_TRUE(anim->IsPlaying("Idle"));
    EXPECT_TRUE(anim->crossFades().back().queued);
    anim->Step(2.5f);
    EXPECT_TRUE(anim->IsPlaying("Idle"));
    anim->Play("Death", PlayMode::StopAll);
    // Three times the length of the clip: a clamped clip still counts as playing after its end,
    // until Stop is called.
    anim->Step(3.0f);
    EXPECT_TRUE(anim->IsPlaying("Death"));
    EXPECT_FALSE(anim->IsPlaying("Idle"));
    anim->Stop();
    EXPECT_FALSE(anim->isPlaying());

    // Sampling needs no playing clip. The call is noted in a global list, which World::Reset
    // empties.
    SampleAnimation(*death, object, 0.5f);
    ASSERT_EQ(AnimationSamples().size(), 1u);
    EXPECT_EQ(AnimationSamples()[0].clip, "Death");
    World::Reset();
    EXPECT_TRUE(AnimationSamples().empty());
}

}  // namespace
