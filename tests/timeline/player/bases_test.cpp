/*
 * Pins down the order in which a state mixer calls its hooks while the time moves into, across and
 * out of clips, by comparing the whole log with an expected one. Play makes the first evaluation
 * at time 0; after that the tests clear the log and place the time directly through At, so each
 * expectation covers one move. The last test uses the same approach to find out when
 * ClipRecordTimingHelper records its clips.
 */
#include <gtest/gtest.h>

#include "timeline/player/Attributes.h"
#include "timeline/player/ClipRecordTimingHelper.h"
#include "tests/timeline/player/PlayerFixture.h"

namespace playertest {
namespace {

using Log = std::vector<std::string>;

class BasesTest : public PlayerTest {
protected:
    // Setting the time alone calls no hook; the evaluation that follows does. No frame is
    // involved, so there are no steps in between.
    void At(double time) {
        ctrl->SetTime(time);
        ctrl->Evaluate();
    }
};

TEST_F(BasesTest, TheFirstEvaluationInsideAClipRunsTheStartHooksInOrder) {
    engine::TimelineBuilder b("t");
    auto track = b.Track("RecTrack", "A");
    Clip(track, 0, 0, 1);
    Make(b)->Play();
    // The hooks of the track come first, then the update, and the clip's own enter after it. Play
    // alone causes all of this, because time 0 lies inside the clip.
    EXPECT_EQ(log, (Log{"init", "first", "firstEnter 0", "update", "enter 0"}));
    EXPECT_EQ(ctrl->mixerCount(), 1u) << "the mixer registered itself with its player";
}

TEST_F(BasesTest, AdjacentClipsHandOverInOnePassWithoutLeavingTheTrack) {
    engine::TimelineBuilder b("t");
    auto track = b.Track("RecTrack", "A");
    Clip(track, 0, 0, 1);
    Clip(track, 1, 1, 1);
    Clip(track, 2, 2, 1);
    Make(b)->Play();
    log.clear();
    // Clips are active from their start up to but not including their end, so at 1.0 clip 0 is
    // over and clip 1 has begun. Since the track is at no moment without a clip, neither
    // firstEnter nor lastLeave appears.
    At(1.0);
    EXPECT_EQ(log, (Log{"update", "leave 0", "enter 1"}));
}

TEST_F(BasesTest, AGapLeavesTheTrackAndTheNextClipEntersItAgain) {
    engine::TimelineBuilder b("t");
    auto track = b.Track("RecTrack", "A");
    Clip(track, 0, 0, 1);
    Clip(track, 1, 2, 1);
    Make(b)->Play();
    log.clear();
    At(1.5);
    // At 1.5 no clip is active. The track-level leave comes before the update and the clip-level
    // leave after it, the same arrangement as on entering.
    EXPECT_EQ(log, (Log{"lastLeave 0", "update", "leave 0"}));
    log.clear();
    At(2.5);
    EXPECT_EQ(log, (Log{"firstEnter 1", "update", "enter 1"}));
}

TEST_F(BasesTest, StoppingInsideClipsLeavesThemLastEnteredFirstAndOnlyOnce) {
    engine::TimelineBuilder b("t");
    auto track = b.Track("RecTrack", "A");
    Clip(track, 0, 0, 2);
    // This clip covers [0.5, 2.5), so both clips are active at 1.0 and clip 1 is the one entered
    // last.
    Clip(track, 1, 0.5, 2);
    Make(b)->Play();
    At(1.0);
    log.clear();
    ctrl->Stop(false);
    // lastLeave is called once, for the clip entered last, and the clips are then left in reverse
    // order before the mixer goes. No update takes place during a stop.
    EXPECT_EQ(log, (Log{"lastLeave 1", "leave 1", "leave 0", "mixerDestroy"}));
    EXPECT_EQ(ctrl->mixerCount(), 0u);
}

TEST_F(BasesTest, PauseCallsTheHookOnlyOnAChange) {
    engine::TimelineBuilder b("t");
    auto track = b.Track("RecTrack", "A");
    Clip(track, 0, 0, 2);
    Make(b)->Play();
    log.clear();
    ctrl->Pause(true);
    ctrl->Pause(true);
    ctrl->Pause(false);
    EXPECT_EQ(log, (Log{"pause", "resume"}));
}

TEST(AttributeTest, ARangeSliderNeverEndsBelowItsStart) {
    YarvTimeline::FloatRangeSliderAttribute backwards(5, 2), forwards(1, 4);
    // An end of 2 lies below the start of 5 and is raised to 5, leaving a range of a single value.
    EXPECT_EQ(backwards.Min, 5);
    EXPECT_EQ(backwards.Max, 5);
    EXPECT_EQ(forwards.Max, 4);
}

// A mixer recording its clips with the helper at a chosen begin timing.
struct TimedMixer : RecMixer {
    // The track sets this through the callback of CreateMixer, before OnFirstFrame reads it to
    // build the helper.
    YarvTimeline::InitTiming timing = YarvTimeline::InitTiming::TrackStart;
    std::unique_ptr<YarvTimeline::ClipRecordTimingHelper<RecData>> helper;
    void OnFirstFrame(engine::Playable, const engine::FrameData&, engine::Object*) override {
        // The second timing is fixed and has no callback, so the lines in the log come from the
        // first one alone.
        helper = std::make_unique<YarvTimeline::ClipRecordTimingHelper<RecData>>(
            this, timing, [](RecData* d) { log.push_back("record " + std::to_string(d->id)); },
            YarvTimeline::InitTiming::TrackStart, nullptr);
        helper->OnFirstFrame();
    }
    void OnEnterClip(engine::Playable clip) override { helper->OnEnterClip(clip.GetBehaviourAs<RecData>()); }
    // The track has run out of active clips here. Telling the helper lets a later clip, after a
    // gap, count as a first clip again.
    void OnLastLeaveClip(engine::Playable) override { helper->Destroy(); }
    void OnUpdate(const engine::FrameData& info, engine::Object* bound) override {
        // Goes past RecMixer::OnUpdate so that no update lines are logged, while the state
        // handling that raises the enter and leave hooks still runs.
        YarvStateMixer::OnUpdate(info, bound);
    }
};
struct TimedTrack : YarvTimeline::YarvTrackBase {
    YarvTimeline::InitTiming timing = YarvTimeline::InitTiming::TrackStart;
    engine::Playable CreateTrackMixer(engine::PlayableGraph& g, engine::SceneObject*, int n) const override {
        return CreateMixer<TimedMixer>(g, n, [this](TimedMixer& m) { m.timing = timing; });
    }
};

TEST_F(BasesTest, TheTimingHelperRecordsAtItsChosenMoment) {
    Types().AddTrack<TimedTrack>("TimedTrack").Field("timing", &TimedTrack::timing);
    struct Case {
        YarvTimeline::InitTiming timing;
        Log records;
    };
    // Clips at [1, 2) and [2, 3), a gap, then [4, 5); evaluated at 0 (the play), 1.5, 2.5, 3.5 and 4.5.
    for (const Case& c : {
             // TrackStart records the three clips at the play, before any is active.
             // EveryClipStart records each one as it is entered, at 1.5, 2.5 and 4.5.
             // FirstClipStart records all three on entering at 1.5 and, because the track is left
             // at 3.5, all three again at 4.5, which makes six lines.
             Case{YarvTimeline::InitTiming::TrackStart, {"record 0", "record 1", "record 2"}},
             Case{YarvTimeline::InitTiming::EveryClipStart, {"record 0", "record 1", "record 2"}},
             Case{YarvTimeline::InitTiming::FirstClipStart,
                  {"record 0", "record 1", "record 2", "record 0", "record 1", "record 2"}},
         }) {
        engine::TimelineBuilder b("t");
        auto track = b.Track("TimedTrack", "A");
        track.Field("timing", static_cast<int>(c.timing));
        Clip(track, 0, 1, 1);
        Clip(track, 1, 2, 1);
        Clip(track, 2, 4, 1);
        Make(b)->Play();
        for (double t : {1.5, 2.5, 3.5, 4.5}) At(t);
        Log records;
        for (const auto& line : log)
            if (line.rfind("record", 0) == 0) records.push_back(line);
        EXPECT_EQ(records, c.records) << static_cast<int>(c.timing);
        if (c.timing == YarvTimeline::InitTiming::TrackStart) {
            ASSERT_GE(log.size(), 2u);
            // Entry 0 is init. OnFirstFrame is overridden without logging first, so the records
            // follow directly.
            EXPECT_EQ(log[1], "record 0") << "every clip is recorded at the first frame, before any enters";
        }
        // The stop writes hook lines of its own, so the log is cleared after it; otherwise they
        // would run into the next case.
        ctrl->Stop(true);
        log.clear();
    }
}

}  // namespace
}  // namespace playertest
