/*
 * Checks how the segment controller leads a play across the spans of a segment track, skipping the
 * gaps and stopping after the last span, and how it converts hit marker times. InitSegmentData has
 * to come first: it collects the segments and subscribes to the player's segment-exit event, after
 * which each leave moves curRunSegmentIndex or sets isStop. Some tests run whole plays and judge
 * the recorded evaluation times, while others report a leave directly to look at a single move.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/log/Log.h"
#include "engine/script/LuaClass.h"
#include "engine/script/LuaState.h"
#include "tests/timeline/markers/MarkerFixture.h"

namespace markertest {
namespace {

using Times = std::vector<double>;

TEST_F(MarkerTest, APlayRunsTheSegmentsBackToBackAndStopsAfterTheLast) {
    engine::TimelineBuilder b("t");
    // A step is 1/20 = 0.05 seconds, so an evaluation may overshoot a segment's end by about that
    // much. This is where the limits 1.06, 3.06 and 5.06 below come from.
    b.FrameRate(20);
    Segments(b, {{0, 1}, {2, 3}, {4, 5}});
    b.Track("TimeTrack", "Clock").Clip("PlainClip", 0, 7);
    Make(b);
    bool completed = false;
    // Play runs this callback before it returns, so the segments and the handler are in place
    // before the first manual frame.
    ctrl->Play([&] {
        segments->InitSegmentData();
        ctrl->Completed.Add(engine::Event<>::Handler::Of([&] { completed = true; }));
    });
    // 100 frames of 0.1 make 10 seconds, more than the 7 of the timeline, so the loop ends even if
    // the segments do not stop the play.
    for (int frame = 0; frame < 100 && ctrl->IsPlaying(); ++frame) ctrl->_ManualUpdate(0.1f);
    EXPECT_FALSE(ctrl->IsPlaying());
    EXPECT_TRUE(completed);
    const Times& t = TimeMixer::times;
    // Both borders are excluded, so an evaluation exactly at the start of the next segment does
    // not count as one inside the gap.
    auto none = [&](double from, double to) {
        return std::none_of(t.begin(), t.end(), [&](double x) { return from < x && x < to; });
    };
    EXPECT_TRUE(none(1.06, 2.0)) << "the gap after the first segment is skipped";
    EXPECT_TRUE(none(3.06, 4.0));
    EXPECT_LT(*std::max_element(t.begin(), t.end()), 5.06) << "stopped after the last segment, not at 7";
    // The checks above would also hold if the second segment were skipped altogether; this one
    // proves that it was entered near its start.
    EXPECT_TRUE(std::any_of(t.begin(), t.end(), [](double x) { return 2.0 <= x && x < 2.06; }));
    EXPECT_TRUE(segments->isStop);
}

TEST_F(MarkerTest, ASegmentAtTheVeryEndReportsItsExitOnceWhenThePlayEnds) {
    engine::TimelineBuilder b("t");
    // With no other track the timeline ends at 2 as well, so leaving the segment and finishing the
    // play fall into the same frame.
    Segments(b, {{1, 2}});
    Make(b);
    std::vector<double> exits;
    ctrl->OnSegmentExit.Add(engine::Event<double>::Handler::Of([&](double t) { exits.push_back(t); }));
    ctrl->Play();
    for (int frame = 0; frame < 40 && ctrl->IsPlaying(); ++frame) ctrl->_ManualUpdate(0.1f);
    EXPECT_FALSE(ctrl->IsPlaying());
    ASSERT_EQ(exits.size(), 1u);
    // The exit may be reported up to one frame of 0.1 late, with a little room for rounding.
    EXPECT_NEAR(exits[0], 2.0, 0.11);
}

TEST_F(MarkerTest, ALeaveMovesToTheNextSegmentNeverBackwards) {
    engine::TimelineBuilder b("t");
    // The spans are given out of order on purpose; after sorting, index 0 is [0, 1), index 1 is
    // [2, 3) and index 2 is [4, 5).
    Segments(b, {{4, 5}, {0, 1}, {2, 3}});
    Make(b);
    segments->InitSegmentData();
    ASSERT_EQ(segments->GetSegments()->size(), 3u);
    EXPECT_EQ(segments->GetSegments()->at(1).start, 2.0) << "played in order of their start";
    struct Step {
        double leaveAt;
        int32_t index;
        double start;
    };
    // Leaving at the end, from inside the current one, and at a time of an earlier segment.
    for (const Step& s : {Step{1.0, 1, 2.0}, Step{2.5, 2, 4.0}}) {
        segments->OnSegmentTriggerExit(s.leaveAt);
        EXPECT_EQ(segments->curRunSegmentIndex, s.index) << s.leaveAt;
        EXPECT_EQ(segments->startTime(), s.start) << s.leaveAt;
    }
    // Initialising again puts the index back to 0. The leave at 1.0 then moves it to 1, and the
    // leave at 0.5, a time inside segment 0, moves it on to 2 instead of back to 1.
    segments->InitSegmentData();
    segments->OnSegmentTriggerExit(1.0);
    segments->OnSegmentTriggerExit(0.5);
    EXPECT_EQ(segments->curRunSegmentIndex, 2) << "an earlier segment means the current one plus 1";
    EXPECT_FALSE(segments->isStop);
    // 5.0 ends the last segment. With nothing to move on to, the controller sets isStop and keeps
    // the index at 2.
    segments->OnSegmentTriggerExit(5.0);
    EXPECT_TRUE(segments->isStop);
    segments->OnSegmentTriggerExit(0.0);
    EXPECT_EQ(segments->curRunSegmentIndex, 2) << "nothing after the stop";

    // Both start as 1 so that the zero written for an index past the last one is visible.
    double start = 1, end = 1;
    EXPECT_FALSE(segments->GetSegmentTimeline(3, start, end));
    EXPECT_EQ(start, 0.0);
    EXPECT_TRUE(segments->GetSegmentTimeline(0, start, end));
    EXPECT_EQ(end, 1.0);
}

TEST_F(MarkerTest, ContiguousSegmentsHandOverAtTheirSharedTime) {
    engine::TimelineBuilder b("t");
    Segments(b, {{0, 1}, {1, 2}});
    Make(b);
    segments->InitSegmentData();
    // 1.0 is the end of the first segment and also the start of the second. The leave has to be
    // taken as one from the first; read as a leave from the second it would stop the play.
    segments->OnSegmentTriggerExit(1.0);
    EXPECT_EQ(segments->curRunSegmentIndex, 1);
    EXPECT_EQ(segments->startTime(), 1.0);
}

TEST_F(MarkerTest, HitMarkersAreReportedInSegmentTime) {
    engine::TimelineBuilder b("t");
    Segments(b, {{0, 1}, {2, 3}});
    b.Track("TimeTrack", "Hits")
        .Marker("HitTimeMarker", 2.5)
        .Marker("HitTimeMarker", 0.25)
        .Marker("HitTimeMarker", 1.5);
    Make(b);
    engine::ScopedLogCapture cap;
    segments->InitSegmentData();
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Error, "Skill配置的HitMarker,在分段Timeline之外，策划检查配置"));
    // The times keep the order in which the markers were placed. 2.5 lies 0.5 into the second
    // segment, after one second of the first, giving 1.5; 0.25 stays as it is; 1.5 lies in the
    // gap, is logged and comes out as 2.0, the length of both segments together.
    EXPECT_EQ(segments->GetHitMarkerTime(), (std::vector<float>{1.5f, 0.25f, 2.0f}));

    engine::TimelineBuilder plain("p");
    plain.Track("TimeTrack", "Hits").Marker("HitTimeMarker", 0.75);
    Make(plain);
    segments->InitSegmentData();
    EXPECT_EQ(segments->GetHitMarkerTime(), (std::vector<float>{0.75f})) << "without segments, their own times";
    EXPECT_FALSE(segments->GetSegments().has_value());
    engine::TimelineBuilder none("n");
    Make(none);
    // Make has replaced the controller with a new one on an empty timeline, and it holds no list
    // at all, which differs from holding an empty one.
    EXPECT_FALSE(segments->GetHitMarkerTime().has_value());
}

TEST_F(MarkerTest, ConfigurationFaultsAreLogged) {
    engine::TimelineBuilder two("t");
    Segments(two, {{0, 1}});
    two.Track("YarvSegmentTrack", "Again").Clip("YarvSegmentClip", 2, 1);
    Make(two);
    engine::ScopedLogCapture cap;
    segments->InitSegmentData();
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Error, "Skill分段轨道超过一个，策划检查Timeline"));
    EXPECT_FALSE(segments->GetSegments().has_value()) << "played without segments";

    engine::TimelineBuilder empty("e");
    // A span of no length already counts as faulty, although the message speaks of a start greater
    // than the end.
    Segments(empty, {{2, 2}});
    Make(empty);
    segments->InitSegmentData();
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Error, "Timeline:Skill配置的分段时间,起始时间大于截止时间2>2"));
    EXPECT_EQ(segments->GetSegments()->size(), 1u) << "the faulty segment stays";

    // This controller has no player on its object, so initialising fails, and the message begins
    // with the object's name.
    auto* lonely = engine::SceneObject::Create("Lonely")->AddComponent<YarvTimeline::TimelineSegmentCtrl>();
    lonely->InitSegmentData();
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Error, "Lonely没有绑定YarvTimelineCtrl脚本"));
    EXPECT_FALSE(lonely->isInitOk);
}

TEST_F(MarkerTest, TheSegmentsAreCollectedOnceAndForgottenWhenTheComponentGoes) {
    engine::TimelineBuilder b("t");
    Segments(b, {{0, 1}, {2, 3}});
    Make(b);
    segments->InitSegmentData();
    // The repeated call must neither append the segments again nor add a second handler, which
    // would make one exit advance two segments.
    segments->InitSegmentData();
    EXPECT_EQ(segments->GetSegments()->size(), 2u);
    EXPECT_EQ(ctrl->OnSegmentExit.Snapshot()->size(), 1u) << "subscribed once";
    ctrl->OnSegmentTriggerExit(1.0);
    EXPECT_EQ(segments->curRunSegmentIndex, 1) << "the player's segment-exit event reaches it";
    segments->OnDestroy();
    EXPECT_FALSE(segments->isInitOk);
    EXPECT_FALSE(segments->GetSegments().has_value());
}

TEST_F(MarkerTest, ScriptsReadTheSegments) {
    engine::TimelineBuilder b("t");
    Segments(b, {{0, 1}, {2, 3}});
    Make(b);
    engine::LuaState lua;
    lua.PublishClasses();
    lua.SetGlobal("seg", engine::LuaObject(segments));
    // Lua lists count from 1, so list[2] is the second segment, while GetSegmentTimeline keeps the
    // zero-based index and finds the same one under 1. Its two output arguments come back as
    // further results after the success flag.
    lua.DoString(R"(
        seg:InitSegmentData()
        local list = seg:GetSegments()
        count, secondStart = #list, list[2].start
        ok, s, e = seg:GetSegmentTimeline(1)
        made = TMLSegment.New()
        made.start = 4
    )");
    EXPECT_EQ(lua.GetPath("count").AsNumber(), 2);
    EXPECT_EQ(lua.GetPath("secondStart").AsNumber(), 2);
    EXPECT_TRUE(lua.GetPath("ok").AsBool());
    EXPECT_EQ(lua.GetPath("e").AsNumber(), 3);
}

}  // namespace
}  // namespace markertest
