#pragma once
// A player over timelines of segment tracks, hit and script markers and one recording track whose mixer
// notes the time of every evaluation.

#include <gtest/gtest.h>

#include <vector>

#include "engine/assets/ComponentRegistry.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/timeline/PlayableDirector.h"
#include "engine/timeline/TimelineFormat.h"
#include "engine/timeline/TimelineTypes.h"
#include "tests/timeline/player/PlayerFixture.h"
#include "timeline/markers/ScriptMarker.h"
#include "timeline/markers/SegmentTrack.h"
#include "timeline/markers/TimelineSegmentCtrl.h"
#include "timeline/player/YarvTimelineCtrl.h"

namespace markertest {

struct TimeMixer : YarvTimeline::YarvMixerBase {
    static inline std::vector<double> times;
    void OnUpdate(const engine::FrameData&, engine::Object*) override { times.push_back(timelineCtrl->Time()); }
};
struct TimeTrack : YarvTimeline::YarvTrackBase {
    engine::Playable CreateTrackMixer(engine::PlayableGraph& g, engine::SceneObject*, int n) const override {
        return CreateMixer<TimeMixer>(g, n, [](TimeMixer&) {});
    }
};
struct PlainClip : YarvTimeline::YarvClipBase {};

inline engine::TimelineTypeRegistry& Types() {
    static engine::TimelineTypeRegistry registry = [] {
        engine::TimelineTypeRegistry r;
        engine::ComponentRegistry components;
        YarvTimeline::RegisterMarkerTypes(r, components);
        r.AddTrack<TimeTrack>("TimeTrack");
        r.AddClip<PlainClip>("PlainClip");
        return r;
    }();
    return registry;
}

class MarkerTest : public playertest::PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        TimeMixer::times.clear();
    }
    // A player with a segment controller beside it.
    YarvTimeline::YarvTimelineCtrl* Make(const engine::TimelineBuilder& b) {
        PlayerTest::Make(b, Types());
        segments = object->AddComponent<YarvTimeline::TimelineSegmentCtrl>();
        return ctrl;
    }
    // A segment track with the given [start, end) pairs, in that order.
    static void Segments(engine::TimelineBuilder& b, std::initializer_list<std::pair<double, double>> spans) {
        auto track = b.Track("YarvSegmentTrack", "Segments");
        for (auto [start, end] : spans) track.Clip("YarvSegmentClip", start, end - start);
    }

    YarvTimeline::TimelineSegmentCtrl* segments = nullptr;
};

}  // namespace markertest
