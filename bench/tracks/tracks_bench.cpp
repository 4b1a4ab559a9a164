// Twenty players, each with a rate time-scale track of four overlapping clips and an animator track
// cross-fading between states, stepped by the game runtime's frame at 16 ms: the frame's cost, and its heap
// allocations once every clip has been entered at least once.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/support/BenchReport.h"
#include "engine/anim/Animator.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/timeline/PlayableDirector.h"
#include "engine/timeline/TimelineFormat.h"
#include "timeline/env/DefaultEnv.h"
#include "timeline/player/YarvTimelineCtrl.h"
#include "tracks/core/Tracks.h"

namespace {

// Times one frame of twenty timeline players that change time scale and animator state, and counts
// its heap allocations. Scene clears the global state, gives each player an actor with a
// three-state animator, and starts them all on one shared timeline. Frame raises the runtime's
// update event, then empties the animators' cross-fade records. Both the timing loop and the
// allocation count go through Frame, so that clean-up is part of both figures.
constexpr int kPlayers = 20;
constexpr float kFrame = 0.016f;

std::shared_ptr<const engine::TimelineAsset> Timeline() {
    static engine::TimelineTypeRegistry types = [] {
        engine::TimelineTypeRegistry t;
        YarvTimeline::RegisterTrackTypes(t);
        return t;
    }();
    engine::TimelineBuilder b("bench");
    b.FrameRate(30);
    auto scale = b.Track("YarvTimeScaleV2Track", "scale");
    // Starts are 0.75 s apart and each clip lasts 1.5 s, so each overlaps the next by 0.75 s, with
    // target rates of 0.5, 0.75, 1 and 1.25.
    for (int c = 0; c < 4; ++c)
        scale.Clip("YarvTimeScaleV2Clip", c * 0.75, 1.5, "YarvTimeScaleV2Data", {{"targetScaleRate", 0.5 + c * 0.25}})
            .Ease(0.5, 0.5);
    auto anim = b.Track("YarvAnimatorV2Track", "anim");
    const char* states[] = {"Idle", "Run", "Attack", "Idle"};
    // Clips of 1.25 s start 1 s apart, which leaves 0.25 s of overlap between two different
    // states. The last one ends at 4.25 s.
    for (int c = 0; c < 4; ++c)
        anim.Clip("YarvAnimatorV2Clip", c * 1.0, 1.25, "YarvAnimatorV2Data", {{"state", states[c]}});
    return b.Build(types);
}

struct Scene {
    YarvTimeline::DefaultGameRuntime* runtime = nullptr;
    // Borrowed pointers: the components belong to the actors, so the list is of no use after
    // World::Reset.
    std::vector<engine::Animator*> animators;
    Scene() {
        engine::World::Reset();
        YarvTimeline::YarvTimelineCtrl::ResetStatics();
        auto timeline = Timeline();
        for (int p = 0; p < kPlayers; ++p) {
            engine::SceneObject* actor = engine::SceneObject::Create("Actor" + std::to_string(p));
            actor->AddComponent<YarvTimeline::DefaultActor>();
            auto* animator = actor->AddComponent<engine::Animator>();
            const int layer = animator->AddLayer("Base");
            // These names must cover the ones the animator clips ask for in Timeline.
            for (const char* s : {"Idle", "Run", "Attack"}) animator->AddState(layer, {s, "", 1.0f, true});
            animators.push_back(animator);
            auto* object = engine::SceneObject::Create("Skill" + std::to_string(p));
            auto* director = object->AddComponent<engine::PlayableDirector>();
            director->SetPlayableAsset(timeline);
            director->extrapolationMode = engine::DirectorWrapMode::Loop;  // plays on without ending
            auto* ctrl = object->AddComponent<YarvTimeline::YarvTimelineCtrl>();
            ctrl->ownerActor = engine::Handle<engine::SceneObject>(actor);
            ctrl->Play();
        }
        runtime = static_cast<YarvTimeline::DefaultGameRuntime*>(YarvTimeline::YarvTimelineCtrl::gameRuntime());
    }
    ~Scene() {
        engine::World::Reset();
        YarvTimeline::YarvTimelineCtrl::ResetStatics();
    }
    // The records are cleared after the step that adds to them. Left alone they would pile up from
    // frame to frame, and their growth would show in the allocation count.
    void Frame() {
        runtime->update.Raise(kFrame);
        // The engine's animator keeps every cross-fade for tests to read; a game frame never looks at them.
        for (engine::Animator* a : animators) a->ClearCrossFades();
    }
};

void BM_TrackPlayers16ms(benchmark::State& state) {
    Scene scene;
    for (auto _ : state) scene.Frame();
}
BENCHMARK(BM_TrackPlayers16ms);

double AllocationsPerFrame() {
    Scene scene;
    // 400 frames raise 6.4 s of frame time, so first-entry costs stay out of the count that
    // follows.
    for (int i = 0; i < 400; ++i) scene.Frame();  // past a whole loop of the 4 s timeline
    constexpr int frames = 300;
    const uint64_t before = benchsupport::AllocationCount();
    for (int i = 0; i < frames; ++i) scene.Frame();
    return double(benchsupport::AllocationCount() - before) / frames;
}

void Setup() {
    benchsupport::Measure(
        "tracks_20_timescale_animator_16ms_frame",
        [] { return benchsupport::NanosPerIteration("BM_TrackPlayers16ms") / 1000.0; }, "us");
    benchsupport::Measure("tracks_step_allocations_16ms", AllocationsPerFrame, "allocations", benchsupport::AtMost(0));
}

}  // namespace

YARV_BENCH_MAIN(Setup)
