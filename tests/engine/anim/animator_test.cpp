/*
 * Checks which state each layer of an Animator is in and how far it has run, after frames, steps
 * by hand, plays and fades. The fixture puts looping states on layer 0 and a once-only state first
 * on layer 1, and the expected normalized times are elapsed seconds divided by the clip lengths
 * given there. Time comes from Player::Step, or from the animator's own Step when its graph time
 * is manual. The closing test has no fixture and checks the order in which an animator notifies
 * the components on its object.
 */
#include <gtest/gtest.h>

#include "engine/anim/Animator.h"
#include "engine/core/Player.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "tests/support/ManualClock.h"

namespace {

class AnimatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::World::Reset();
        animator = engine::SceneObject::Create("Actor")->AddComponent<engine::Animator>();
        animator->AddLayer("Base");
        animator->AddLayer("Upper");
        // The first state added to a layer is the one it starts in, so the layers begin in Idle (2
        // s, looping) and Wave (1 s, once).
        animator->AddState(0, {"Idle", "idle_clip", 2.0f, true});
        animator->AddState(0, {"Run", "run_clip", 0.5f, true});
        animator->AddState(1, {"Wave", "wave_clip", 1.0f, false});
        animator->AddState(1, {"Empty", "", 1.0f, true});
    }
    void TearDown() override { engine::World::Reset(); }
    testsupport::ScopedManualClock clock;
    engine::Animator* animator = nullptr;
};

TEST_F(AnimatorTest, LayersStartInTheirFirstStateAndAdvanceWithTheClock) {
    engine::Player::Step(0.5f);
    auto base = animator->GetCurrentAnimatorStateInfo(0);
    EXPECT_TRUE(base.IsName("Idle"));
    EXPECT_EQ(base.shortNameHash, engine::Animator::StringToHash("Idle"));
    // 0.5 s of a 2 s clip.
    EXPECT_FLOAT_EQ(base.normalizedTime, 0.25f);
    engine::Player::Step(1.5f);
    EXPECT_FLOAT_EQ(animator->GetCurrentAnimatorStateInfo(1).normalizedTime, 1.0f)
        << "a clip that does not loop stops at its end";
    // After 2.0 s in all the looping Idle reads 1.0 and not 0: normalized time counts on through
    // the rounds instead of wrapping.
    EXPECT_FLOAT_EQ(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 1.0f);

    animator->SetEnabled(false);
    engine::Player::Step(1.0f);
    EXPECT_FLOAT_EQ(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 1.0f)
        << "a disabled animator stands still";
}

TEST_F(AnimatorTest, OnManualGraphTimeFramesLeaveTheStatesAndStepByHandStillMovesThem) {
    animator->SetGraphTimeManual(true);
    engine::Player::Step(0.5f);
    EXPECT_FLOAT_EQ(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.0f);
    animator->Step(0.5f);
    EXPECT_FLOAT_EQ(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.25f);
    // The frame skipped on manual time is not made up for: 0.25 from the hand step and 0.25 from
    // the next frame give 0.5.
    animator->SetGraphTimeManual(false);
    engine::Player::Step(0.5f);
    EXPECT_FLOAT_EQ(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.5f);
}

TEST_F(AnimatorTest, PlayPicksTheStateOnItsLayerFromTheGivenTime) {
    // The third argument is a share of the clip, not seconds: 0.5 starts halfway through, whatever
    // the length.
    animator->Play("Run", 0, 0.5f);
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("Run"));
    EXPECT_FLOAT_EQ(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.5f);
    ASSERT_EQ(animator->GetCurrentAnimatorClipInfo(0).size(), 1u);
    EXPECT_EQ(animator->GetCurrentAnimatorClipInfo(0)[0].clipName, "run_clip");

    animator->Play("Empty");  // any layer
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(1).IsName("Empty"));
    EXPECT_TRUE(animator->GetCurrentAnimatorClipInfo(1).empty());

    engine::ScopedLogCapture cap;
    // Run exists on layer 0 only. Naming layer 1 limits the search to that layer, so the call
    // warns and the layer keeps its state.
    animator->Play("Run", 1);
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Warning, "Run"));
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(1).IsName("Empty"));
    EXPECT_FALSE(animator->GetCurrentAnimatorStateInfo(5).IsName(""));
    // A layer index out of range yields an empty list instead of an error.
    EXPECT_TRUE(animator->GetCurrentAnimatorClipInfo(-1).empty());
    // State names are unique within a layer; a second Idle is turned down even with another clip.
    EXPECT_FALSE(animator->AddState(0, {"Idle", "other", 1, true}));
}

TEST_F(AnimatorTest, PlayInFixedTimeStartsSecondsIntoTheStatesClip) {
    // Layer -1 searches the layers for the name, and the start is given in seconds, which the
    // state's length turns into normalized time.
    animator->PlayInFixedTime("Idle", -1, 0.5f);
    EXPECT_FLOAT_EQ(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.25f) << "0.5 s of a 2 s clip";
    animator->PlayInFixedTime("Wave", -1, 0.25f);
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(1).IsName("Wave")) << "found on any layer";
    EXPECT_FLOAT_EQ(animator->GetCurrentAnimatorStateInfo(1).normalizedTime, 0.25f);
    engine::ScopedLogCapture capture;
    // An unknown state is logged by name and leaves the layer in the state it had.
    animator->PlayInFixedTime("Nowhere", 0, 1.0f);
    EXPECT_TRUE(capture->Contains("Nowhere"));
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("Idle"));
}

TEST_F(AnimatorTest, CrossFadeIsRecordedAndMovesToTheState) {
    animator->CrossFade("Run", 1.0f);
    // The target becomes the current state at once, without a step; the fade itself is kept as a
    // record in crossFades.
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("Run"));
    ASSERT_EQ(animator->crossFades().size(), 1u);
    EXPECT_EQ(animator->crossFades()[0].stateName, "Run");
    EXPECT_EQ(animator->crossFades()[0].normalizedTransitionDuration, 1.0f);

    engine::ScopedLogCapture cap;
    animator->CrossFade("Nowhere", 0.5f);  // recorded although there is no such state
    EXPECT_EQ(animator->crossFades().size(), 2u);
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("Run"));
}

}  // namespace

namespace {

struct NoticeRecorder : engine::Component, engine::IAnimatorNotified {
    // The list belongs to the test and has to be set before the first frame, because the callbacks
    // use it without a null check.
    std::vector<std::string>* log = nullptr;
    void OnAnimatorMove() override { log->push_back("move"); }
    void OnAnimatorIK(int layer) override { log->push_back("ik" + std::to_string(layer)); }
};

TEST(AnimatorNoticeTest, EveryFrameMovesThenRunsTheIkPassOfEachLayerThatAsksForIt) {
    engine::World::Reset();
    testsupport::ScopedManualClock clock;
    auto* object = engine::SceneObject::Create("Actor");
    auto* animator = object->AddComponent<engine::Animator>();
    animator->AddLayer("Base", true);
    animator->AddLayer("NoIk");
    animator->AddLayer("Hands", true);
    animator->speed = 0.0f;  // a still animator still runs its passes
    std::vector<std::string> log;
    object->AddComponent<NoticeRecorder>()->log = &log;
    // This recorder has no Animator beside it. It writes to the same list, so a notice that
    // reached beyond the animator's own object would show up as an extra entry.
    engine::SceneObject::Create("Other")->AddComponent<NoticeRecorder>()->log = &log;
    engine::Player::Step(0.1f);
    // The move notice comes first, then the passes in layer order. Layer 1 was added without the
    // flag, so there is no "ik1".
    EXPECT_EQ(log, (std::vector<std::string>{"move", "ik0", "ik2"}));
    // The recorders hold a pointer to the local list, so the world is emptied while that list
    // still exists.
    engine::World::Reset();
}

}  // namespace
