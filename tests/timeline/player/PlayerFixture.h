/*
 * Supplies the recording types and the test class that the player tests build on. A timeline built
 * with the registry from Types creates RecMixer instances, which write their hook calls and
 * evaluation times into shared lists, and PlayerTest::Make puts a director and a player for it on
 * a new object. Tests then drive the player and compare the lists. SetUp clears both, and tests
 * clear them again midway to see just what follows.
 */
#pragma once
// A player over a timeline of recording tracks: every hook of the mixers lands in `log`.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/timeline/PlayableDirector.h"
#include "engine/timeline/TimelineFormat.h"
#include "tests/support/ManualClock.h"
#include "timeline/env/DefaultEnv.h"
#include "timeline/player/YarvBases.h"
#include "timeline/player/YarvTimelineCtrl.h"

namespace playertest {

// Shared by all mixers of the test program. Make does not clear it, so a test that builds several
// players in a loop has to do so itself.
inline std::vector<std::string> log;

struct RecData : YarvTimeline::YarvDataBase {
    // Declaring the copy constructor suppresses the implicit default constructor, so it is asked
    // for explicitly.
    RecData() = default;
    RecData(const RecData&) = default;
    // The copy is made as a RecData, so the id travels with it; copying through the base type
    // would lose it.
    std::unique_ptr<engine::PlayableBehaviour> Clone() const override { return std::make_unique<RecData>(*this); }
    int id = 0;
};

inline std::string Id(engine::Playable clip) {
    auto* d = clip.GetBehaviourAs<RecData>();
    return d ? std::to_string(d->id) : "?";
}

struct RecMixer : YarvTimeline::YarvStateMixer {
    void OnInit() override { log.push_back("init"); }
    void OnFirstFrame(engine::Playable, const engine::FrameData&, engine::Object*) override { log.push_back("first"); }
    void OnFirstEnterClip(engine::Playable clip) override { log.push_back("firstEnter " + Id(clip)); }
    void OnLastLeaveClip(engine::Playable clip) override { log.push_back("lastLeave " + Id(clip)); }
    void OnUpdate(const engine::FrameData& info, engine::Object* bound) override {
        // Logged and recorded before the base call, which raises the enter and leave hooks. The
        // log therefore shows update ahead of them, and an evaluation is counted even when the
        // mixer fails in the middle of it.
        log.push_back("update");
        evaluations.push_back({timelineCtrl->Time(), timelineCtrl->DeltaTime()});
        YarvStateMixer::OnUpdate(info, bound);
    }
    void OnEnterClip(engine::Playable clip) override { log.push_back("enter " + Id(clip)); }
    void OnLeaveClip(engine::Playable clip) override { log.push_back("leave " + Id(clip)); }
    void OnMixerDestroy() override { log.push_back("mixerDestroy"); }
    void OnPause(bool p) override { log.push_back(p ? "pause" : "resume"); }
    void OnSyncTime() override { log.push_back("sync"); }
    struct Evaluation {
        double time;
        float delta;
    };
    // Static, so the records can be read without getting hold of a mixer and remain after a stop
    // has destroyed it.
    static inline std::vector<Evaluation> evaluations;
};

struct RecTrack : YarvTimeline::YarvTrackBase {
    engine::Playable CreateTrackMixer(engine::PlayableGraph& g, engine::SceneObject*, int n) const override {
        // The callback is the place to set up a new mixer from its track; this one needs nothing.
        return CreateMixer<RecMixer>(g, n, [](RecMixer&) {});
    }
};
struct RecClip : YarvTimeline::YarvClipBase {};
struct RecMarker : engine::Marker {
    std::string label;
};
struct Receiver : engine::Component, engine::INotificationReceiver {
    std::vector<std::string> got;
    void OnNotify(engine::Playable, const engine::INotification& n, engine::Object*) override {
        // The cast is unchecked, so this receiver belongs only on timelines whose markers are all
        // RecMarker.
        got.push_back(static_cast<const RecMarker&>(n).label);
    }
};

inline engine::TimelineTypeRegistry& Types() {
    // Built on the first call and then shared by the whole program. It is handed out as
    // changeable, and a track type that one test adds stays known to the tests after it.
    static engine::TimelineTypeRegistry registry = [] {
        engine::TimelineTypeRegistry r;
        r.AddTrack<RecTrack>("RecTrack");
        r.AddClip<RecClip>("RecClip");
        r.AddBehaviour<RecData>("RecData").Field("id", &RecData::id);
        r.AddMarker<RecMarker>("RecMarker").Field("label", &RecMarker::label);
        return r;
    }();
    return registry;
}

class PlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::World::Reset();
        YarvTimeline::YarvTimelineCtrl::ResetStatics();
        log.clear();
        RecMixer::evaluations.clear();
    }
    void TearDown() override {
        engine::World::Reset();
        YarvTimeline::YarvTimelineCtrl::ResetStatics();
    }
    // A player on a new object whose director plays the built timeline.
    YarvTimeline::YarvTimelineCtrl* Make(const engine::TimelineBuilder& b,
                                         const engine::TimelineTypeRegistry& types = Types()) {
        // The name turns up in the log messages that tests expect. Calling Make again creates
        // another object and redirects the members to it, while the earlier object stays in the
        // world until the next reset.
        object = engine::SceneObject::Create("Skill");
        director = object->AddComponent<engine::PlayableDirector>();
        director->SetPlayableAsset(b.Build(types));
        ctrl = object->AddComponent<YarvTimeline::YarvTimelineCtrl>();
        return ctrl;
    }
    // One clip of id n from start for length.
    static void Clip(engine::TimelineBuilder::TrackBuilder& t, int n, double start, double length) {
        t.Clip("RecClip", start, length, "RecData", {{"id", n}});
    }

    // As a member it exists before SetUp runs and until after TearDown, so no part of a test falls
    // outside it.
    testsupport::ScopedManualClock clock;
    engine::SceneObject* object = nullptr;
    engine::PlayableDirector* director = nullptr;
    YarvTimeline::YarvTimelineCtrl* ctrl = nullptr;
};

}  // namespace playertest
