// One player of 30 game tracks (effects on an actor node, effects on a formation position, objects
// following two actor nodes), each of 10 clips, over 600 frames of 16 ms: the cost of a whole run, and the
// heap allocations of the frames in which no clip is entered or left (spawning and giving back allocate;
// following a playing clip should not).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/support/BenchReport.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/render/LineRenderer.h"
#include "engine/timeline/PlayableDirector.h"
#include "engine/timeline/TimelineFormat.h"
#include "engine/timeline/TimelineTypes.h"
#include "timeline/env/DefaultEnv.h"
#include "timeline/player/YarvTimelineCtrl.h"
#include "tracks/install/Install.h"

namespace {

// Plays one skill timeline from frame 0 upwards at fixed times. Each Run sets up a fresh world
// with an owner, a target and the two source objects the clips spawn from, and each measurement
// makes its own Run, since a play is used up after one pass. The timed benchmark covers whole
// passes, while the other two figures step a Run by hand to count allocations or spawned objects.
constexpr int kTracksPerFamily = 10;
constexpr int kClips = 10;
constexpr int kFrames = 600;
constexpr double kFrame = 0.016;
// Clip c of every track lasts [c, c + 0.8) seconds.
constexpr double kClipStep = 0.96;
// Starts are 0.96 s (60 frames) apart, so clip c covers 0.96c to 0.96c + 0.8: clip 1 runs from
// 0.96 to 1.76. That is 50 frames of clip, then a gap of 10.
constexpr double kClipLength = 0.8;

std::shared_ptr<const engine::TimelineAsset> Timeline() {
    // The static makes Install run once per process, before the registry is first used, although
    // every Run builds a new asset.
    static engine::TimelineTypeRegistry& types = [&]() -> engine::TimelineTypeRegistry& {
        tracks::Install();
        return engine::TimelineTypeRegistry::Default();
    }();
    engine::TimelineBuilder b("bench");
    // The extra second keeps the last frame, at 9.584 s, clear of the timeline's end at 10.6 s.
    b.FrameRate(60).Duration(kFrames * kFrame + 1);
    for (int t = 0; t < kTracksPerFamily; ++t) {
        auto node = b.Track("YarvEffectOnNodeTrack", "node" + std::to_string(t));
        auto pos = b.Track("YarvEffectOnPosTrack", "pos" + std::to_string(t));
        auto follow = b.Track("FollowActorNodesTrack", "follow" + std::to_string(t));
        for (int c = 0; c < kClips; ++c) {
            const double start = c * kClipStep;
            // The names Fx and Beam must match the objects that Run preloads.
            node.Clip("YarvEffectOnNodeClip", start, kClipLength, "YarvEffectOnNodeData", {{"IsFollow", true}},
                      {{"realPrefab", "Fx"}});
            pos.Clip("YarvEffectOnPosClip", start, kClipLength, "YarvEffectOnPosData", nlohmann::json::object(),
                     {{"realPrefab", "Fx"}});
            follow.Clip("FollowActorNodesClip", start, kClipLength, "FollowActorNodesData",
                        {{"TailActor", {{"target", 1}}}}, {{"Prefab", "Beam"}});
        }
    }
    return b.Build(types);
}

// Both ends are inclusive, with a tolerance because edges fall on frame times. The edge at 0.8 is
// frame 50, so the step to it and the step after it both count as crossing.
bool CrossesAClipEdge(double from, double to) {
    for (int c = 0; c < kClips; ++c)
        for (double edge : {c * kClipStep, c * kClipStep + kClipLength})
            if (edge >= from - 1e-9 && edge <= to + 1e-9) return true;
    return false;
}

struct Run {
    YarvTimeline::YarvTimelineCtrl* ctrl = nullptr;
    engine::SceneObject* owner = nullptr;
    Run() {
        engine::World::Reset();
        YarvTimeline::YarvTimelineCtrl::ResetStatics();
        owner = engine::SceneObject::Create("Owner");
        owner->AddComponent<YarvTimeline::DefaultActor>()->SetForceId(1);
        engine::SceneObject* target = engine::SceneObject::Create("Target");
        target->AddComponent<YarvTimeline::DefaultActor>()->SetForceId(2);
        target->transform()->SetPosition({3, 0, 0});
        auto* object = engine::SceneObject::Create("Skill");
        object->AddComponent<engine::PlayableDirector>()->SetPlayableAsset(Timeline());
        ctrl = object->AddComponent<YarvTimeline::YarvTimelineCtrl>();
        engine::SceneObject* fx = engine::SceneObject::Create("Fx");
        fx->AddComponent<engine::ParticleSystem>();
        fx->SetActive(false);
        engine::SceneObject* beam = engine::SceneObject::Create("Beam");
        beam->AddComponent<engine::LineRenderer>()->SetPositionCount(2);
        beam->SetActive(false);
        ctrl->resLoader()->Preload(fx);
        ctrl->resLoader()->Preload(beam);
        ctrl->ownerActor = engine::Handle<engine::SceneObject>(owner);
        ctrl->targetActor = engine::Handle<engine::SceneObject>(target);
        // Comes last, once the prefabs are preloaded and both actors are set.
        ctrl->Play();
    }
    ~Run() {
        // Stops while the world's objects still exist; ctrl is one of their components and must
        // not be used after the reset.
        ctrl->Stop();
        engine::World::Reset();
        YarvTimeline::YarvTimelineCtrl::ResetStatics();
    }
    // Expects i to rise from 0, since the time is absolute. The owner climbs to 0.49 and drops
    // back to 0 every 50 frames, so its position differs between neighbouring frames.
    void Frame(int i) {
        // The owner moves, so that following effects and objects have work every frame.
        owner->transform()->SetPosition({0, 0.01f * float(i % 50), 0});
        ctrl->SetTime(i * kFrame);
        ctrl->Evaluate();
    }
};

void BM_GameTracks600Frames(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto run = std::make_unique<Run>();
        state.ResumeTiming();
        for (int i = 0; i < kFrames; ++i) run->Frame(i);
        // Teardown stays out of the timing, as construction does. The last clips end at 9.44 s, so
        // leaving them is still timed.
        state.PauseTiming();
        run.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_GameTracks600Frames)->Unit(benchmark::kMillisecond);

// Averages over frames that touch no clip edge: the 20 edges rule out 39 of the 599 steps, leaving
// 560. Frame 0 enters the first clips and is run before counting starts.
double AllocationsPerQuietFrame() {
    Run run;
    run.Frame(0);
    uint64_t quiet = 0, allocations = 0;
    for (int i = 1; i < kFrames; ++i) {
        const uint64_t before = benchsupport::AllocationCount();
        run.Frame(i);
        if (CrossesAClipEdge((i - 1) * kFrame, i * kFrame)) continue;
        allocations += benchsupport::AllocationCount() - before;
        ++quiet;
    }
    return quiet ? double(allocations) / double(quiet) : 0.0;
}

// Live spawned effects and followers half way through a clip: 30 when every track plays.
double SpawnedMidClip() {
    Run run;
    // 0.4 s at 0.016 s a frame is about frame 25, well inside the first clip.
    const int mid = int((kClipLength / 2) / kFrame);
    for (int i = 0; i <= mid; ++i) run.Frame(i);
    double spawned = 0;
    // Each comparison adds 0 or 1. Skipping the name Fx leaves out the source object, and relies
    // on spawned copies being named differently; Beam is handled the same way below.
    for (auto* ps : engine::World::Get().FindObjectsOfType<engine::ParticleSystem>(true))
        spawned += ps->sceneObject()->name() != "Fx";
    for (auto* line : engine::World::Get().FindObjectsOfType<engine::LineRenderer>(true))
        spawned += line->sceneObject()->name() != "Beam";
    return spawned;
}

void Setup() {
    benchsupport::Measure(
        "game_tracks_30x10_600_frames", [] { return benchsupport::NanosPerIteration("BM_GameTracks600Frames") / 1e6; },
        "ms");
    // Guards the allocation figure: without spawned objects to follow, a count of zero would prove
    // little.
    benchsupport::Measure("game_tracks_objects_spawned_mid_clip", SpawnedMidClip, "objects", benchsupport::AtLeast(30));
    benchsupport::Measure("game_tracks_allocations_per_frame_without_entry_or_leave", AllocationsPerQuietFrame,
                          "allocations", benchsupport::AtMost(0));
}

}  // namespace

YARV_BENCH_MAIN(Setup)
