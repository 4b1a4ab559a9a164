// Ten players, each with a scene light-setting track and a live-light track of four overlapping clips,
// stepped by the game runtime's frame at 16 ms: the frame's cost, and its heap allocations once every clip
// has been entered at least once.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/support/BenchReport.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/render/CameraRig.h"
#include "engine/render/RenderSettings.h"
#include "engine/timeline/PlayableDirector.h"
#include "engine/timeline/TimelineFormat.h"
#include "timeline/env/DefaultEnv.h"
#include "timeline/player/YarvTimelineCtrl.h"
#include "tracks/core/Tracks.h"

namespace {

// Times one frame of ten timeline players and counts the heap allocations such a frame makes.
// Setup registers both figures, and each builds its own Scene, which clears the global state,
// gives the players one shared timeline and starts them. Frame then raises the runtime's update
// event, the single call that drives them. The runtime pointer comes from the controller's
// statics, so it must be fetched after ResetStatics and not used past the next one.
constexpr int kPlayers = 10;
constexpr float kFrame = 0.016f;

std::shared_ptr<const engine::TimelineAsset> Timeline() {
    // Built on the first call and kept, because Scene is made more than once in a process; the
    // asset itself is built anew on each call.
    static engine::TimelineTypeRegistry types = [] {
        engine::TimelineTypeRegistry t;
        YarvTimeline::RegisterTrackTypes(t);
        return t;
    }();
    engine::TimelineBuilder b("bench");
    b.FrameRate(30);
    auto settings = b.Track("YarvLightSettingUnblendableTrack", "settings");
    // Clips start every 0.75 s and last 1.5 s, so clip 1 (0.75 to 2.25) overlaps both its
    // neighbours and the last clip ends at 3.75 s. The values follow c so that neighbours differ:
    // source runs 0, 1, 0, 1 and bounces 1 to 4.
    for (int c = 0; c < 4; ++c)
        settings
            .Clip("YarvLightSettingUnblendableClip", c * 0.75, 1.5, "YarvLightSettingUnblendableData",
                  {{"sunSource", {{"target", 1}}},
                   {"source", c % 2 ? 1 : 0},
                   {"bounces", 1 + c},
                   {"useFog", true},
                   {"fogDensity", 0.1 * c},
                   {"skyColor", {0.25 * c, 0.5, 0.5, 1}}})
            .Ease(0.5, 0.5);
    auto light = b.Track("YarvControlLightV2Track", "light").Field("targetSelect", {{"target", 0}});
    for (int c = 0; c < 4; ++c)
        light.Clip("YarvControlLightV2Clip", c * 0.75, 1.5, "YarvControlLightV2Data", {{"target", {{"target", 1}}}})
            .Ease(0.5, 0.5);
    return b.Build(types);
}

struct Scene {
    YarvTimeline::DefaultGameRuntime* runtime = nullptr;
    // Google Benchmark can call a benchmark function several times with growing iteration counts,
    // so what an earlier Scene left behind is cleared before anything is built.
    Scene() {
        engine::World::Reset();
        engine::RenderSettings::Reset();
        YarvTimeline::YarvTimelineCtrl::ResetStatics();
        auto timeline = Timeline();
        for (int p = 0; p < kPlayers; ++p) {
            engine::SceneObject* owner = engine::SceneObject::Create("Owner" + std::to_string(p));
            owner->AddComponent<YarvTimeline::DefaultActor>();
            owner->AddComponent<engine::Light>();
            engine::SceneObject* target = engine::SceneObject::Create("Target" + std::to_string(p));
            target->AddComponent<YarvTimeline::DefaultActor>();
            target->AddComponent<engine::Light>()->color = {1, 0.5f, 0, 1};
            auto* object = engine::SceneObject::Create("Skill" + std::to_string(p));
            auto* director = object->AddComponent<engine::PlayableDirector>();
            director->SetPlayableAsset(timeline);
            director->extrapolationMode = engine::DirectorWrapMode::Loop;  // plays on without ending
            auto* ctrl = object->AddComponent<YarvTimeline::YarvTimelineCtrl>();
            ctrl->ownerActor = engine::Handle<engine::SceneObject>(owner);
            ctrl->targetActor = engine::Handle<engine::SceneObject>(target);
            // Comes last, once the asset, the wrap mode and both actors are in place.
            ctrl->Play();
        }
        runtime = static_cast<YarvTimeline::DefaultGameRuntime*>(YarvTimeline::YarvTimelineCtrl::gameRuntime());
    }
    ~Scene() {
        engine::World::Reset();
        engine::RenderSettings::Reset();
        YarvTimeline::YarvTimelineCtrl::ResetStatics();
    }
    void Frame() { runtime->update.Raise(kFrame); }
};

void BM_LightTrackPlayers16ms(benchmark::State& state) {
    Scene scene;
    for (auto _ : state) scene.Frame();
}
BENCHMARK(BM_LightTrackPlayers16ms);

double AllocationsPerFrame() {
    Scene scene;
    for (int i = 0; i < 400; ++i) scene.Frame();  // past a whole loop of the timeline
    constexpr int frames = 300;
    // The 300 counted frames cover 4.8 s, more than the 3.75 s of clips, so clip entries fall
    // inside the count. A single allocation among them gives 0.0033 and misses the goal of 0.
    const uint64_t before = benchsupport::AllocationCount();
    for (int i = 0; i < frames; ++i) scene.Frame();
    return double(benchsupport::AllocationCount() - before) / frames;
}

void Setup() {
    benchsupport::Measure(
        "light_tracks_10_settings_v2_16ms_frame",
        [] { return benchsupport::NanosPerIteration("BM_LightTrackPlayers16ms") / 1000.0; }, "us");
    benchsupport::Measure("light_tracks_step_allocations_16ms", AllocationsPerFrame, "allocations",
                          benchsupport::AtMost(0));
}

}  // namespace

YARV_BENCH_MAIN(Setup)
