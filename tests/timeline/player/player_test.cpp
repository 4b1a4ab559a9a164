/*
 * Checks how the player turns frames into evaluations and which events, markers and log entries
 * come out of them. _ManualUpdate plays the part of a game frame: it evaluates at whole steps and
 * at the frame's end, passes on the markers of the frame's window and then deals with loops and
 * the end of the timeline. Handlers are mostly added inside the callback of Play, since Stop
 * empties Completed and Stopped. Play makes an evaluation of its own, so tests clear the recorded
 * ones before they count.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/common/Exceptions.h"
#include "engine/log/Log.h"
#include "tests/timeline/player/PlayerFixture.h"

namespace playertest {
namespace {

using Log = std::vector<std::string>;
using YarvTimeline::YarvTimelineCtrl;

// A timeline of one recording track with one clip over [0, length).
engine::TimelineBuilder Plain(double length, double frameRate = 30) {
    // The single clip decides the duration, and the frame rate decides the player's step. No
    // fields are given for the data, so the clip's id stays 0.
    engine::TimelineBuilder b("t");
    b.FrameRate(frameRate);
    b.Track("RecTrack", "A").Clip("RecClip", 0, length, "RecData");
    return b;
}

TEST_F(PlayerTest, AFrameEvaluatesAtEveryWholeStepThenAtItsEnd) {
    Make(Plain(3))->Play();
    RecMixer::evaluations.clear();
    ctrl->_ManualUpdate(0.1f);
    const float step = static_cast<float>(1.0 / 30);
    // Whole steps end at about 0.0333 and 0.0667. A third would not end before the frame does, so
    // the frame's end takes its place.
    ASSERT_EQ(RecMixer::evaluations.size(), 3u);
    EXPECT_FLOAT_EQ(static_cast<float>(RecMixer::evaluations[0].time), step);
    EXPECT_FLOAT_EQ(static_cast<float>(RecMixer::evaluations[1].time), step + step);
    EXPECT_FLOAT_EQ(static_cast<float>(RecMixer::evaluations[2].time), 0.1f);
    EXPECT_EQ(RecMixer::evaluations[0].delta, step);
    EXPECT_EQ(RecMixer::evaluations[1].delta, step);
    // The expected value is computed in the same way and precision as the player's, which is why
    // exact equality can be asked for.
    EXPECT_EQ(RecMixer::evaluations[2].delta, 0.1f - (step + step)) << "the remainder, in 32-bit floats";

    RecMixer::evaluations.clear();
    ctrl->_ManualUpdate(0.01f);
    ASSERT_EQ(RecMixer::evaluations.size(), 1u) << "a frame shorter than a step evaluates once, at its end";
    EXPECT_FLOAT_EQ(RecMixer::evaluations[0].delta, 0.01f);
    // With a step of 0.033333 three whole steps end just short of 0.1 in 32-bit floats, so the frame's end
    // comes as a fourth evaluation a millionth of a second later.
    ctrl->Stop(true);
    ctrl->SetMaxDeltaTime(0.033333f);
    ctrl->Play();
    RecMixer::evaluations.clear();
    ctrl->_ManualUpdate(0.1f);
    ASSERT_EQ(RecMixer::evaluations.size(), 4u);
    EXPECT_FLOAT_EQ(static_cast<float>(RecMixer::evaluations[2].time), 0.099999f);
    EXPECT_FLOAT_EQ(static_cast<float>(RecMixer::evaluations[3].time), 0.1f);
    // Subtracting two nearly equal 32-bit floats leaves few exact digits, so the check allows a
    // tenth of the value.
    EXPECT_NEAR(RecMixer::evaluations[3].delta, 0.000001f, 1e-7f);
}

TEST_F(PlayerTest, TheStepIsTheTimelinesFrameLengthOrAThirtiethWithoutATimeline) {
    Make(Plain(1, 60));
    EXPECT_EQ(ctrl->MaxDeltaTime(), static_cast<float>(1.0 / 60));
    auto* bare = engine::SceneObject::Create("Bare")->AddComponent<YarvTimelineCtrl>();
    // The fallback is the rounded literal 0.033333, which is a different float from the one
    // nearest to 1/30.
    EXPECT_EQ(bare->MaxDeltaTime(), 0.033333f);
}

TEST_F(PlayerTest, AFramePastTheEndEvaluatesAtItsEndAndEndsThePlay) {
    Make(Plain(1));
    Log events;
    ctrl->Play([&] {
        ctrl->Completed.Add(engine::Event<>::Handler::Of([&] { events.push_back("completed"); }));
        ctrl->Stopped.Add(engine::Event<>::Handler::Of([&] { events.push_back("stopped"); }));
    });
    // Moves the director straight to just before the end, without a frame and without an
    // evaluation of the player's own.
    director->SetTime(0.95);
    RecMixer::evaluations.clear();
    ctrl->_ManualUpdate(0.1f);
    // From 0.95 the first step ends at 0.9833. The next would end at 1.0167, past the duration of
    // 1, and is left out, but the frame's end at 1.05 is still evaluated.
    ASSERT_EQ(RecMixer::evaluations.size(), 2u) << "whole steps stop before the duration";
    EXPECT_NEAR(RecMixer::evaluations[1].time, 1.05, 1e-6);
    EXPECT_EQ(events, (Log{"completed", "stopped"}));
    EXPECT_FALSE(ctrl->IsPlaying());
    EXPECT_EQ(ctrl->Time(), 0.0);

    director->extrapolationMode = engine::DirectorWrapMode::Loop;
    ctrl->Play();
    director->SetTime(0.95);
    ctrl->_ManualUpdate(0.1f);
    EXPECT_TRUE(ctrl->IsPlaying()) << "the loop wrap mode goes back to the start";
    // The 0.05 by which the frame ran past the end is dropped, not carried into the next round.
    EXPECT_EQ(ctrl->Time(), 0.0);
}

TEST_F(PlayerTest, MarkersOfTheFramesWindowArePushedOncePerOutputThatCarriesNotifications) {
    engine::TimelineBuilder b("t");
    b.FrameRate(30);
    // This marker belongs to the timeline itself and not to a track, so its output leads to the
    // object of the director.
    b.Marker("RecMarker", 0.5, {{"label", "own"}});
    auto acting = b.Track("RecTrack", "Acting");
    acting.Marker("RecMarker", 0.75, {{"label", "acting"}});
    Clip(acting, 0, 0, 2);
    // A track without markers has an output that carries no notifications, so it must not add
    // further deliveries.
    b.Track("RecTrack", "Quiet");
    Make(b);
    auto* onDirector = object->AddComponent<Receiver>();
    auto* actor = engine::SceneObject::Create("Actor");
    auto* onActor = actor->AddComponent<Receiver>();
    // The first output track is Acting. Binding it to another object gives the two outputs with
    // notifications separate receivers, so the deliveries of each can be counted.
    director->SetGenericBinding(director->playableAsset()->GetOutputTracks()[0], actor);
    ctrl->Play();
    // The three frames cover [0, 0.5), [0.5, 0.75) and [0.75, 1.0). The marker at 0.5 therefore
    // goes out in the second and the one at 0.75 in the third. These lengths are exact in binary,
    // so rounding cannot move a marker across a border.
    ctrl->_ManualUpdate(0.5f);
    EXPECT_TRUE(onDirector->got.empty()) << "a marker at the frame's end waits for the next frame";
    ctrl->_ManualUpdate(0.25f);
    EXPECT_EQ(onDirector->got, (Log{"own"})) << "a marker at the frame's start is pushed";
    ctrl->_ManualUpdate(0.25f);
    EXPECT_EQ(onDirector->got, (Log{"own", "acting"}));
    EXPECT_EQ(onActor->got, (Log{"own", "acting"})) << "every output with notifications gets every marker";
}

TEST_F(PlayerTest, ALoopRangeRepeatsUntilItIsLeft) {
    Make(Plain(3));
    ctrl->RangeLoop = true;
    ctrl->loopStart = 1;
    ctrl->loopEnd = 2;
    int entered = 0;
    bool completed = false;
    ctrl->Play([&] {
        ctrl->OnEnterLoop.Add(engine::Event<>::Handler::Of([&] { ++entered; }));
        ctrl->Completed.Add(engine::Event<>::Handler::Of([&] { completed = true; }));
    });
    // Twenty frames of 0.25 make 5 seconds, more than the 3 of the timeline, so a player that did
    // not loop would have finished by now.
    for (int i = 0; i < 20; ++i) ctrl->_ManualUpdate(0.25f);
    // Going round again does not raise the event; it marks the first entry into the range.
    EXPECT_EQ(entered, 1);
    EXPECT_TRUE(ctrl->IsPlaying());
    EXPECT_GE(ctrl->Time(), 1.0);
    EXPECT_LE(ctrl->Time(), 2.0);
    for (const auto& e : RecMixer::evaluations) EXPECT_LT(e.time, 2.0) << "an evaluation at the loop's end wraps";

    ctrl->StopLoop();
    EXPECT_TRUE(ctrl->IsStopLoop());
    // The time is somewhere between 1 and 2, so at most 2 more seconds, or eight frames, are
    // needed to reach the end at 3.
    for (int i = 0; i < 8 && ctrl->IsPlaying(); ++i) ctrl->_ManualUpdate(0.25f);
    EXPECT_TRUE(completed);
    EXPECT_EQ(entered, 1);
}

TEST_F(PlayerTest, PlayFromLoopStartWithoutALoopPlaysOnToTheEnd) {
    Make(Plain(2));
    ctrl->PlayFromLoopStart = true;
    ctrl->loopStart = 1.5;
    ctrl->Play();
    EXPECT_EQ(ctrl->Time(), 1.5);
    // 1.5 + 0.6 passes the duration of 2, and with RangeLoop off nothing leads back to loopStart.
    ctrl->_ManualUpdate(0.6f);
    EXPECT_FALSE(ctrl->IsPlaying());
}

TEST_F(PlayerTest, AForcedJumpKeepsTheFramesLengthAndResynchronisesTheMixers) {
    engine::TimelineBuilder b("t");
    // One marker lies in the frame's window as it would be without the jump, from 0.5 to 0.516,
    // and the other in the window after it, from 2.0 to 2.016, so the result tells which of the
    // two was used.
    b.Marker("RecMarker", 0.51, {{"label", "before"}});
    b.Marker("RecMarker", 2.01, {{"label", "after"}});
    auto track = b.Track("RecTrack", "A");
    Clip(track, 0, 0, 3);
    Make(b);
    auto* receiver = object->AddComponent<Receiver>();
    // The step is longer than the frame of 0.016, so the frame comes down to a single evaluation.
    ctrl->SetMaxDeltaTime(0.033333f);
    ctrl->Play();
    director->SetTime(0.5);
    // The jump takes effect in the next frame: the log and the evaluations are cleared after this
    // call, and what is checked comes from the update.
    ctrl->ForceUpdateTimelineTime(2.0);
    log.clear();
    RecMixer::evaluations.clear();
    ctrl->_ManualUpdate(0.016f);
    ASSERT_EQ(RecMixer::evaluations.size(), 1u);
    EXPECT_FLOAT_EQ(static_cast<float>(RecMixer::evaluations[0].time), 2.016f);
    // The frame ends at 2.0 + 0.016 = 2.016, and 2.016 - 0.5 = 1.516.
    EXPECT_FLOAT_EQ(RecMixer::evaluations[0].delta, 1.516f) << "measured from the time before the jump";
    EXPECT_EQ(log.back(), "sync") << "the mixers resynchronise right after the evaluation";
    EXPECT_EQ(receiver->got, (Log{"before"})) << "the frame's markers are those of its window before the jump";
}

TEST_F(PlayerTest, StopRaisesStoppedAlwaysAndCompletedUnlessForced) {
    struct Case {
        bool play;
        bool force;
        bool pause;
        Log events;
    };
    for (const Case& c : {
             // A player that has not been played counts as paused, so stopping it reports the end
             // of a pause just as the last case does. The two forced stops leave out completed.
             Case{false, true, false, {"paused false", "stopped"}},
             Case{true, true, false, {"stopped"}},
             Case{true, false, false, {"completed", "stopped"}},
             Case{true, false, true, {"paused false", "completed", "stopped"}},
         }) {
        // SetUp runs once for the whole test, so each case clears the world itself before it makes
        // its player.
        engine::World::Reset();
        Make(Plain(3));
        Log events;
        auto subscribe = [&] {
            ctrl->Completed.Add(engine::Event<>::Handler::Of([&] { events.push_back("completed"); }));
            ctrl->Stopped.Add(engine::Event<>::Handler::Of([&] { events.push_back("stopped"); }));
        };
        if (c.play) {
            ctrl->Play(subscribe);
        } else {
            // There is no play to hand the callback to in this case, so the handlers are added
            // directly.
            subscribe();
        }
        if (c.pause) ctrl->Pause(true);
        // Added after the pause, so the list shows what Stop reports and not the test's own call
        // of Pause.
        ctrl->Paused.Add(
            engine::Event<bool>::Handler::Of([&](bool p) { events.push_back(p ? "paused true" : "paused false"); }));
        ctrl->Stop(c.force);
        EXPECT_EQ(events, c.events) << c.play << c.force << c.pause;
        EXPECT_TRUE(ctrl->Stopped.empty());
        EXPECT_TRUE(ctrl->Completed.empty());
    }
}

TEST_F(PlayerTest, AFailingHandlerIsLoggedAndTheOthersAndStoppedStillRun) {
    Make(Plain(3));
    Log events;
    ctrl->Play([&] {
        // The failing handler is the first in line, so the second one shows that the rest of the
        // same event still runs.
        ctrl->Completed.Add(engine::Event<>::Handler::Of([] { throw std::runtime_error("script error"); }));
        ctrl->Completed.Add(engine::Event<>::Handler::Of([&] { events.push_back("completed"); }));
        ctrl->Stopped.Add(engine::Event<>::Handler::Of([&] { events.push_back("stopped"); }));
    });
    engine::ScopedLogCapture cap;
    ctrl->Stop(false);
    // One failure gives two entries: an error naming the place and the object, and the exception
    // with its own text.
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Error, "[TimelineCtrl] Stop at CompleteCallFunc Error:Skill"));
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Exception, "script error"));
    EXPECT_EQ(events, (Log{"completed", "stopped"}));

    events.clear();
    ctrl->Play();
    ctrl->Stop(false);
    EXPECT_TRUE(events.empty()) << "the next play starts with no handlers";
}

// A mixer whose update fails at a chosen time.
struct FailingMixer : RecMixer {
    void OnMixerUpdate(const engine::FrameData&, engine::Object*) override {
        // Of the times in the first frame, 1/30, 2/30 and 0.1, just 2/30 = 0.0667 falls into this
        // window, so the frame fails after one good step.
        if (timelineCtrl->Time() > 0.05 && timelineCtrl->Time() < 0.07) throw engine::InvalidOperationException("bad");
    }
};
struct FailingTrack : YarvTimeline::YarvTrackBase {
    engine::Playable CreateTrackMixer(engine::PlayableGraph& g, engine::SceneObject*, int n) const override {
        return CreateMixer<FailingMixer>(g, n, [](FailingMixer&) {});
    }
};

TEST_F(PlayerTest, AnErrorInAStepIsLoggedAndEndsThatFramesStepOnly) {
    Types().AddTrack<FailingTrack>("FailingTrack");
    engine::TimelineBuilder b("t");
    b.FrameRate(30);
    b.Track("FailingTrack", "A").Clip("RecClip", 0, 3, "RecData");
    Make(b)->Play();
    engine::ScopedLogCapture cap;
    RecMixer::evaluations.clear();
    ctrl->_ManualUpdate(0.1f);  // steps at 1/30 and 2/30; the second fails
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Exception, "[Skill]:step:InvalidOperationException: bad"));
    // The failing evaluation is included, because RecMixer records it before the error is thrown.
    // The evaluation at the frame's end is the one that no longer happens.
    EXPECT_EQ(RecMixer::evaluations.size(), 2u) << "the frame's step ended at the error";
    EXPECT_TRUE(ctrl->IsPlaying());
    ctrl->_ManualUpdate(0.1f);
    // The second frame adds its usual three evaluations to the two of the first.
    EXPECT_EQ(RecMixer::evaluations.size(), 5u) << "the next frame steps again";
}

TEST_F(PlayerTest, APlayRegistersItsStepWithTheGameRuntimeUntilItStops) {
    Make(Plain(3));
    // The cast holds because this test sets no environment of its own, so the runtime is the
    // default one.
    auto* runtime = static_cast<YarvTimeline::DefaultGameRuntime*>(YarvTimelineCtrl::gameRuntime());
    ctrl->Play();
    EXPECT_EQ(runtime->update.count(), 1u);
    // Raising the runtime's update moves the player by the given time, as a direct _ManualUpdate
    // would.
    runtime->update.Raise(0.5f);
    EXPECT_FLOAT_EQ(static_cast<float>(ctrl->Time()), 0.5f);
    ctrl->Play();
    // A second registration would advance the player twice per frame.
    EXPECT_EQ(runtime->update.count(), 1u) << "a second play registers nothing more";
    ctrl->Stop(false);
    EXPECT_TRUE(runtime->update.empty());
}

TEST_F(PlayerTest, TheEnvironmentIsMadeOnFirstReadAndTheAuthoringNamesMustBeGiven) {
    int made = 0;
    // Has to be set before the first read of Env, which calls it once and keeps the result; the
    // counter shows that later reads create nothing.
    YarvTimelineCtrl::CreateDefaultEnv = [&] {
        ++made;
        return std::make_shared<YarvTimeline::DefaultTmlEnv>();
    };
    YarvTimeline::ITimelineEnv* env = YarvTimelineCtrl::Env();
    EXPECT_EQ(YarvTimelineCtrl::Env(), env);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(YarvTimelineCtrl::TrackProvider(), YarvTimelineCtrl::TrackProvider());
    engine::ScopedLogCapture cap;
    // Unlike the environment above, this one is not made on demand: reading it unset gives null
    // and logs an error.
    EXPECT_EQ(YarvTimelineCtrl::EditorEnv(), nullptr);
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Error, "[YarvTimelineCtrl] 请先指定EditorEnv"));
}

}  // namespace
}  // namespace playertest
