/*
 * Checks how time-scale tracks turn their active clips into one scale and hand it to the runtime,
 * which records the values it is given. Timelines are built, played and moved with At, and the
 * last recorded scale is compared. One track type reads a curve, the other blends fixed rates by
 * clip weight; a pause or stop must return the scale to 1. Two plain tests at the end exercise the
 * shared weight table and the material operation record without a player.
 */
#include <gtest/gtest.h>

#include "engine/common/Exceptions.h"
#include "tests/tracks/core/TrackFixture.h"
#include "tracks/core/TimeScaleTracks.h"
#include "tracks/core/TrackShared.h"

namespace trackstest {
namespace {

using nlohmann::json;

// A curve key with flat tangents, so the curve passes through the key level and reads exactly its
// value there.
json Key(float t, float v) { return {{"time", t}, {"value", v}, {"inTangent", 0}, {"outTangent", 0}}; }

class TimeScaleTest : public TrackTest {};

TEST_F(TimeScaleTest, ACurveClipScalesByItsValueAtTheClipsNormalisedTime) {
    engine::TimelineBuilder b("t");
    // 1 at the ends, 0.6 half-way: a slow-motion dip over a clip of 2 s starting at 1 s.
    b.Track("YarvTimeScaleTrack", "scale")
        .Clip("YarvTimeScaleClip", 1, 2, "YarvTimeScaleData",
              {{"curve", json::array({Key(0, 1), Key(0.5f, 0.6f), Key(1, 1)})}});
    Make(b)->Play();
    EXPECT_FLOAT_EQ(lastScale(), 1.0f) << "outside its clips the track holds the neutral scale";
    // The clip starts at 1 s and lasts 2 s, so 2 s is (2 - 1) / 2 = 0.5 of it, right on the key of
    // 0.6.
    At(2.0);
    EXPECT_FLOAT_EQ(lastScale(), 0.6f);
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 0.6f) << "the stand-alone runtime hands it to the engine";
}

// The scale is the weighted sum of the rates plus whatever weight is left over, counted at rate 1.
// Two clips: 0.25 * 2 + 0.75 * 0.5 = 0.875, with nothing left over. One clip at half weight: 0.5 *
// 0.2 + 0.5 * 1 = 0.6.
TEST_F(TimeScaleTest, RateClipsBlendByWeightWithTheRestAtOne) {
    struct Case {
        std::vector<std::pair<float, double>> clips;  // rate, ease-out of the first / ease-in of the second
        double at;
        float expected;
    } cases[] = {
        // Clip A [0, 2) with rate 2 easing out over [1, 2); clip B [1, 3) with rate 0.5 easing in over [1, 2):
        // at 1.75 the weights are 0.25 and 0.75.
        {{{2.0f, 1.0}, {0.5f, 1.0}}, 1.75, 1 - 1 + (0.5f + 0.375f)},
        // A single clip of rate 0.2 easing in over [0, 1): at 0.5 its weight is 0.5.
        {{{0.2f, 1.0}}, 0.5, 1 - 0.5f + 0.1f},
    };
    for (const Case& c : cases) {
        // Each case builds a whole new player, so the objects of the case before are cleared away
        // first.
        engine::World::Reset();
        engine::TimelineBuilder b("t");
        auto track = b.Track("YarvTimeScaleV2Track", "scale");
        if (c.clips.size() == 2) {
            track.Clip("YarvTimeScaleV2Clip", 0, 2, "YarvTimeScaleV2Data", {{"targetScaleRate", c.clips[0].first}})
                .Ease(0, c.clips[0].second);
            track.Clip("YarvTimeScaleV2Clip", 1, 2, "YarvTimeScaleV2Data", {{"targetScaleRate", c.clips[1].first}})
                .Ease(c.clips[1].second, 0);
        } else {
            track.Clip("YarvTimeScaleV2Clip", 0, 2, "YarvTimeScaleV2Data", {{"targetScaleRate", c.clips[0].first}})
                .Ease(c.clips[0].second, 0);
        }
        Make(b)->Play();
        At(c.at);
        EXPECT_FLOAT_EQ(lastScale(), c.expected) << "at " << c.at;
        // The table is shared by its callers, so entries left behind would be seen by the next
        // one.
        EXPECT_TRUE(YarvTimeline::BlendHelper::Weights().empty()) << "the shared weights are left empty";
        ctrl->Stop();
    }
}

TEST_F(TimeScaleTest, PauseHandsBackTheNeutralScaleAndResumeAndStopFollow) {
    engine::TimelineBuilder b("t");
    b.Track("YarvTimeScaleV2Track", "scale")
        .Clip("YarvTimeScaleV2Clip", 0, 4, "YarvTimeScaleV2Data", {{"targetScaleRate", 0.3}});
    Make(b)->Play();
    At(1.0);
    ASSERT_FLOAT_EQ(lastScale(), 0.3f);
    ctrl->Pause(true);
    EXPECT_FLOAT_EQ(lastScale(), 1.0f);
    // Counts the calls instead of reading the last value: a mixer that kept sending 1 while paused
    // would leave the value the same and go unnoticed.
    const size_t calls = runtime().scales.size();
    At(1.5);
    EXPECT_EQ(runtime().scales.size(), calls) << "a paused mixer sets nothing";
    ctrl->Pause(false);
    EXPECT_FLOAT_EQ(lastScale(), 0.3f) << "resume gives the slow motion back";
    engine::Time::SetTimeScale(0.5f);  // someone else's scale before the stop is not remembered
    // The result must be the neutral 1, neither the clip's 0.3 nor the 0.5 set from outside just
    // before.
    ctrl->Stop();
    EXPECT_FLOAT_EQ(lastScale(), 1.0f);
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1.0f);
}

TEST_F(TimeScaleTest, PauseOnATrackWithoutClipsLeavesTheScaleAlone) {
    engine::TimelineBuilder b("t");
    b.Track("YarvTimeScaleTrack", "scale");
    b.Track("YarvTimeScaleV2Track", "scale2")
        .Clip("YarvTimeScaleV2Clip", 0, 1, "YarvTimeScaleV2Data", {{"targetScaleRate", 0.5}});
    Make(b)->Play();
    // Drops what was recorded while starting, so that the list holds only what the pause sends.
    // Two entries of 1 would mean that the track without clips had answered too.
    runtime().scales.clear();
    ctrl->Pause(true);
    EXPECT_EQ(runtime().scales, (std::vector<float>{1.0f})) << "only the track with clips hands back its scale";
}

TEST(BlendHelperTest, CalculateStartsCleanAfterACallerThatThrewAndRefusesDuplicates) {
    engine::PlayableGraph graph;
    engine::Playable mixer = graph.CreatePlayable(nullptr, 0);
    engine::Playable a = graph.CreatePlayable(std::make_unique<YarvTimeline::YarvTimeScaleV2Data>());
    engine::Playable c = graph.CreatePlayable(std::make_unique<YarvTimeline::YarvTimeScaleV2Data>());
    graph.Connect(a, mixer, 0, 0.25f);
    graph.Connect(c, mixer, 1, 0.5f);
    // The same playable given twice would put one behaviour into the table twice, which is refused
    // with an exception after the first entry was made.
    EXPECT_THROW(YarvTimeline::BlendHelper::Calculate(mixer, {a, a}), engine::InvalidOperationException);
    // The thrower never cleared; the next caller must not see its entries.
    EXPECT_FLOAT_EQ(YarvTimeline::BlendHelper::Calculate(mixer, {a, c}), 0.75f);
    EXPECT_EQ(YarvTimeline::BlendHelper::Weights().size(), 2u);
    EXPECT_FLOAT_EQ(YarvTimeline::BlendHelper::Weights().Get(c.GetBehaviourAs<YarvTimeline::YarvDataBase>()), 0.5f);
    // The table is looked up by behaviours that the graph owns, so it is emptied before the graph
    // is destroyed.
    YarvTimeline::BlendHelper::Clear();
    graph.Destroy();
}

TEST(MaterialOperationDataTest, AnUneditedRecordMovesNothingAndTheFactorIsClamped) {
    YarvTimeline::MaterialOperationData keyword(YarvTimeline::MaterialOperationType::ControlKeyword);
    EXPECT_EQ(keyword.opType, YarvTimeline::MaterialOperationType::ControlKeyword);
    EXPECT_EQ(keyword.valueType, YarvTimeline::MatValueType::FLOAT);
    // No curve has been set on this record, and the factor is then 0, not 1.
    EXPECT_FLOAT_EQ(keyword.Factor(0.5f), 0.0f);
    YarvTimeline::MaterialOperationData record;
    // The record is filled from loosely typed fields: the number 1 becomes the enum value COLOR.
    // The curve rises from 0 to 3, so its value of 3 at time 1 shows the clamp to 1.
    const bool read = engine::fields::ApplyRecord(
        record,
        engine::FieldValue(engine::FieldRecord{
            {{"shaderProperty", std::string("_Rim")},
             {"valueType", 1.0},
             {"factorCurve", engine::FieldList{{engine::FieldRecord{{{"time", 0.0}, {"value", 0.0}}},
                                                engine::FieldRecord{{{"time", 1.0}, {"value", 3.0}}}}}}}}),
        YarvTimeline::MaterialOperationData::Members());
    ASSERT_TRUE(read);
    EXPECT_EQ(record.shaderProperty, "_Rim");
    EXPECT_EQ(record.valueType, YarvTimeline::MatValueType::COLOR);
    EXPECT_FLOAT_EQ(record.Factor(1.0f), 1.0f) << "a curve above 1 is clamped";
}

}  // namespace
}  // namespace trackstest
