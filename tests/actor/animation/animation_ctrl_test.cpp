/*
 * Checks how animation kinds become clip names and how those clips are played. The controller
 * derives its names from the clips on the object, falls back to the idle clip where one is
 * missing, then sets layer, wrap mode, speed and fade for the kind being played. The tests read
 * the results from the animation states, the recorded cross-fades and samples, and the captured
 * log.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "actor/animation/AnimationCtrl.h"
#include "assets/pool/PoolCtrl.h"
#include "engine/audio/AudioEvents.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"

namespace {

using namespace YarvGame::Actor;
using engine::WrapMode;

// Gives the actor eight clips of 2 seconds, with gaps such as the second and third skill so that
// the idle fallback can be seen. The controller works on components that belong to the world.
class AnimationCtrlTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::World::Reset();
        // A fixed seed makes any random choice the same in each run.
        engine::Random::InitState(7);
        object = engine::SceneObject::Create("Hero");
        actor = object->AddComponent<YarvGame::PoolCtrl>();
        animation = object->AddComponent<engine::Animation>();
        // The first state names the actor.
        for (const char* name : {"Ani_1001_Idle_01", "Ani_1001_Skill_01", "Ani_1001_B_Skill_01", "Ani_1001_Atk_01",
                                 "Ani_1001_Run_01", "Ani_1001_Death_01", "Ani_1001_Born_01", "Ani_1001_Idle_Spe_01"}) {
            // The animation receives a raw pointer, so the vector must keep the clip alive.
            // Growing the vector moves the unique_ptrs but not the clips they own.
            clips.push_back(engine::AnimationClip::Create(name, 2.0f));
            animation->AddClip(clips.back().get(), name);
        }
        ctrl = std::make_unique<AnimationCtrl>(actor);
        // Must follow the AddClip calls, because the names are worked out from the clips present.
        ctrl->SetAnimNames();
    }
    void TearDown() override {
        // The controller was built on a component of the world, so it goes before the world is
        // reset.
        ctrl.reset();
        engine::World::Reset();
    }
    // For names added in SetUp: the lookup result is dereferenced without a check.
    engine::AnimationState& State(const std::string& name) { return *(*animation)[name]; }

    engine::ScopedLogCapture log;
    engine::SceneObject* object = nullptr;
    YarvGame::PoolCtrl* actor = nullptr;
    engine::Animation* animation = nullptr;
    std::vector<std::unique_ptr<engine::AnimationClip>> clips;
    std::unique_ptr<AnimationCtrl> ctrl;
};

TEST_F(AnimationCtrlTest, ClipNamesComeFromTheActorNameWithIdleForMissingOnes) {
    EXPECT_EQ(ctrl->actorName(), "1001");
    EXPECT_EQ(ctrl->NamesOf(AnimType::SKILL1), std::vector<std::string>{"Ani_1001_Skill_01"});
    EXPECT_EQ(ctrl->NamesOf(AnimType::SKILL3), std::vector<std::string>{"Ani_1001_Idle_01"});
    // The letter goes between the actor name and the kind, turning Ani_1001_Skill_01 into
    // Ani_1001_B_Skill_01.
    ctrl->SetAnimName(AnimType::SKILL1, "B");
    EXPECT_EQ(ctrl->NamesOf(AnimType::SKILL1), std::vector<std::string>{"Ani_1001_B_Skill_01"});
    ctrl->SetAnimName(AnimType::SKILL2, "C");  // no such period clip
    EXPECT_EQ(ctrl->NamesOf(AnimType::SKILL2), std::vector<std::string>{"Ani_1001_Idle_01"});
    // NONE plays the idle clip, though it has no list of its own.
    EXPECT_EQ(ctrl->NamesOf(AnimType::NONE), ctrl->NamesOf(AnimType::IDLE));
    ctrl->CallAnim(AnimType::NONE);
    EXPECT_EQ(ctrl->curAnimName(), "Ani_1001_Idle_01");
    EXPECT_EQ(State("Ani_1001_Idle_01").layer, 1);
}

TEST_F(AnimationCtrlTest, EachKindPlaysWithItsOwnSettings) {
    // Set apart from the speed passed in, so the walk case can show which of the two is used.
    State("Ani_1001_Run_01").speed = 0.5f;
    struct Case {
        AnimType kind;
        float fade;
        WrapMode wrap;
        float speed;
        const char* clip;
        WrapMode playedWrap;
        int layer;
        float playedSpeed;
        float playedFade;
    };
    // The first four columns are passed in and the rest are expected back. Attack turns Default
    // into Once but respects Loop. Walk plays the run clip, loops even when asked for Once, and
    // keeps the state's 0.5 instead of the passed 2.0. Born drops the fade of 0.3 to 0 and the
    // speed of 3.0 to 1.0.
    const Case cases[] = {
        {AnimType::ATTACK, 0.2f, WrapMode::Default, 1.5f, "Ani_1001_Atk_01", WrapMode::Once, 1, 1.5f, 0.2f},
        {AnimType::ATTACK, 0.2f, WrapMode::Loop, 1.5f, "Ani_1001_Atk_01", WrapMode::Loop, 1, 1.5f, 0.2f},
        {AnimType::WALK, 0.3f, WrapMode::Once, 2.0f, "Ani_1001_Run_01", WrapMode::Loop, 1, 0.5f, 0.3f},
        {AnimType::BORN, 0.3f, WrapMode::Default, 3.0f, "Ani_1001_Born_01", WrapMode::Once, 1, 1.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clip);
        // Removes the previous case's record, so the size check below counts this call alone.
        animation->ClearCrossFades();
        EXPECT_EQ(ctrl->CallAnim(c.kind, c.fade, c.wrap, c.speed, false), 0);
        engine::AnimationState& s = State(c.clip);
        EXPECT_EQ(s.wrapMode, c.playedWrap);
        EXPECT_EQ(s.layer, c.layer);
        EXPECT_FLOAT_EQ(s.speed, c.playedSpeed);
        ASSERT_EQ(animation->crossFades().size(), 1u);
        EXPECT_EQ(animation->crossFades()[0].name, c.clip);
        EXPECT_FLOAT_EQ(animation->crossFades()[0].fadeLength, c.playedFade);
    }
}

// Death sits on layer 2, above the layer 1 of idle and attack, and replaces the requested fade of
// 0.5 with 0.
TEST_F(AnimationCtrlTest, DeathStopsEverythingAndHoldsWithoutAFade) {
    ctrl->CallAnim(AnimType::IDLE);
    ctrl->CallAnim(AnimType::ATTACK);
    ctrl->CallAnim(AnimType::DIE, 0.5f, WrapMode::Default, 1.0f, false);
    engine::AnimationState& death = State("Ani_1001_Death_01");
    EXPECT_EQ(death.wrapMode, WrapMode::ClampForever);
    EXPECT_EQ(death.layer, 2);
    EXPECT_FLOAT_EQ(animation->crossFades().back().fadeLength, 0.0f);
    EXPECT_FALSE(animation->IsPlaying("Ani_1001_Idle_01"));
    EXPECT_FALSE(animation->IsPlaying("Ani_1001_Atk_01"));
    // Five seconds is well past the 2-second clip. ClampForever keeps the state playing on its
    // last pose, where Once would have ended it.
    animation->Step(5.0f);
    EXPECT_TRUE(ctrl->IsPlayingAnim(AnimType::DIE));
}

TEST_F(AnimationCtrlTest, KindsOutsideTheTableAndMissingClipsAreLogged) {
    // The return value is 0 here just as for a successful call, so the log is what reveals the
    // problem.
    EXPECT_EQ(ctrl->CallAnim(static_cast<AnimType>(52)), 0);
    EXPECT_TRUE(log->Contains(engine::LogLevel::Error, "Out of range!52"));
    // This controller's object does have clips, but SetAnimNames was not called, so its name lists
    // are empty.
    AnimationCtrl bare(object->AddComponent<YarvGame::PoolCtrl>());
    EXPECT_EQ(bare.CallAnim(AnimType::IDLE), 0);  // no names yet: nothing to play
    EXPECT_TRUE(log->Contains(engine::LogLevel::Error, "no this anim:"));
    // Without an Animation component the calls must do nothing and give 0 or false.
    AnimationCtrl none(engine::SceneObject::Create("NoAnimation")->AddComponent<YarvGame::PoolCtrl>());
    none.SetAnimNames();
    EXPECT_EQ(none.CallAnim(AnimType::IDLE), 0);
    EXPECT_FALSE(none.IsPlaying());
    EXPECT_FLOAT_EQ(none.GetAnimLength(AnimType::IDLE), 0.0f);
}

TEST_F(AnimationCtrlTest, PauseTwiceThenResumeRestoresTheFirstSpeeds) {
    State("Ani_1001_Atk_01").speed = 1.5f;
    ctrl->Pause(true);
    EXPECT_FLOAT_EQ(State("Ani_1001_Atk_01").speed, 0.0f);
    // The speeds are already 0 at this point. Saving them again would make the resume restore 0
    // instead of 1.5 and 1.0.
    ctrl->Pause(true);
    ctrl->Pause(false);
    EXPECT_FLOAT_EQ(State("Ani_1001_Atk_01").speed, 1.5f);
    EXPECT_FLOAT_EQ(State("Ani_1001_Idle_01").speed, 1.0f);
}

TEST_F(AnimationCtrlTest, TheHeroSequenceQueuesTheSpecialIdle) {
    ctrl->PlayGetHeroAnim();
    EXPECT_TRUE(animation->IsPlaying("Ani_1001_Born_01"));
    // At this speed the 2-second clip takes 2 / 0.75, about 2.67 seconds, so the 3-second step
    // below runs past its end and lets the queued idle start.
    EXPECT_FLOAT_EQ(State("Ani_1001_Born_01").speed, 0.75f);
    EXPECT_EQ(animation->queuedCount(), 1u);
    engine::AnimationState& spe = State("Ani_1001_Idle_Spe_01");
    EXPECT_EQ(spe.wrapMode, WrapMode::Loop);
    EXPECT_EQ(spe.layer, 0);
    // Born (once, 2 s at 0.75) ends; the special idle comes in and stops the rest.
    animation->Step(3.0f);
    EXPECT_TRUE(animation->IsPlaying("Ani_1001_Idle_Spe_01"));
    EXPECT_FALSE(animation->IsPlaying("Ani_1001_Born_01"));
}

TEST_F(AnimationCtrlTest, LengthsSpeedsSamplesAndStops) {
    EXPECT_FLOAT_EQ(ctrl->GetAnimLength(AnimType::ATTACK), 2.0f);
    // The time lies beyond the 2-second clip and is wrapped: 4.5 leaves 0.5 into the third pass,
    // so 1.5 remains.
    State("Ani_1001_Atk_01").time = 4.5f;
    EXPECT_FLOAT_EQ(ctrl->GetRemainLength(AnimType::ATTACK), 1.5f);
    EXPECT_TRUE(ctrl->SetAnimSpeed(AnimType::ATTACK, 2.0f));
    EXPECT_FLOAT_EQ(State("Ani_1001_Atk_01").speed, 2.0f);
    // Sampling wraps as well: 5.0 on a 2-second clip is recorded as 1.0.
    ctrl->Sample(object, AnimType::ATTACK, 5.0f);
    ASSERT_FALSE(engine::AnimationSamples().empty());
    EXPECT_FLOAT_EQ(engine::AnimationSamples().back().time, 1.0f);
    // A kind that fell back to the idle clip does not stop the idle.
    ctrl->CallAnim(AnimType::IDLE);
    ctrl->Stop(AnimType::SKILL3);
    EXPECT_TRUE(ctrl->IsPlayingAnim(AnimType::IDLE));
    // The attack was adjusted and sampled but not played, so stopping the idle leaves nothing
    // playing.
    ctrl->Stop(AnimType::IDLE);
    EXPECT_FALSE(ctrl->IsPlaying());
    // The last argument is a share of the clip's length, not seconds: 0.5 of 2 seconds starts the
    // attack at 1.0.
    ctrl->CallAnimWithTime(AnimType::ATTACK, 0.1f, WrapMode::Loop, 1, 1.0f, 0.5f);
    EXPECT_FLOAT_EQ(State("Ani_1001_Atk_01").time, 1.0f);
}

}  // namespace
