// Thirty timeline players of forty tracks of four clips each, stepped by the game runtime's frame at
// 16 ms and at 100 ms, beside a plain loop that computes the same clip weights and calls each mixer once per
// step; and the heap allocations of a frame once the players are playing.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/support/BenchReport.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/timeline/PlayableDirector.h"
#include "engine/timeline/TimelineFormat.h"
#include "timeline/env/DefaultEnv.h"
#include "timeline/player/YarvBases.h"
#include "timeline/player/YarvTimelineCtrl.h"

namespace {

// Builds one timeline asset from the small Bench types, hands it to every player in a Scene and
// drives them all by raising the runtime's update event. The Scene resets the world and the
// controller's statics at both ends, so two must not be alive at once. The baseline needs neither
// and works on plain vectors. Setup only registers goals; its figures are computed after the
// benchmarks have run.
constexpr int kPlayers = 30;
constexpr int kTracks = 40;
constexpr int kClips = 4;
// The spacing of clip starts on a track. Timeline fills 0.9 of it, so clips on one track never
// overlap and leave a 0.1 s gap.
constexpr double kClipLength = 1.0;

struct BenchData : YarvTimeline::YarvDataBase {
    BenchData() = default;
    // Declaring a copy constructor suppresses the implicit default one, hence the line above;
    // Clone relies on this one.
    BenchData(const BenchData&) = default;
    std::unique_ptr<engine::PlayableBehaviour> Clone() const override { return std::make_unique<BenchData>(*this); }
    float value = 1;
};

// What a typical family does per pass: a blend of its entered clips' values.
struct BenchMixer : YarvTimeline::YarvStateMixer {
    float blended = 0;
    void OnMixerUpdate(const engine::FrameData&, engine::Object*) override {
        float sum = 0;
        const int n = MixerPlayable.GetInputCount();
        for (int i = 0; i < n; ++i) sum += MixerPlayable.GetInputWeight(i);
        blended = sum;
        benchmark::DoNotOptimize(blended);
    }
};

struct BenchTrack : YarvTimeline::YarvTrackBase {
    engine::Playable CreateTrackMixer(engine::PlayableGraph& g, engine::SceneObject*, int n) const override {
        return CreateMixer<BenchMixer>(g, n, [](BenchMixer&) {});
    }
};
struct BenchClip : YarvTimeline::YarvClipBase {};

std::shared_ptr<const engine::TimelineAsset> Timeline() {
    // Built once and reused, while each call builds a new asset. The names must match the strings
    // given to the builder below.
    static engine::TimelineTypeRegistry types = [] {
        engine::TimelineTypeRegistry t;
        t.AddTrack<BenchTrack>("BenchTrack");
        t.AddClip<BenchClip>("BenchClip");
        t.AddBehaviour<BenchData>("BenchData");
        return t;
    }();
    engine::TimelineBuilder b("bench");
    b.FrameRate(30);
    // Each track starts 0.01 s after the one before, which spreads the clip edges over time: track
    // 39 starts its last clip at 3.39 and ends it at 4.29.
    for (int t = 0; t < kTracks; ++t) {
        auto track = b.Track("BenchTrack", std::to_string(t));
        for (int c = 0; c < kClips; ++c)
            track.Clip("BenchClip", c * kClipLength + 0.01 * t, kClipLength * 0.9, "BenchData").Ease(0.1, 0.1);
    }
    return b.Build(types);
}

struct Scene {
    YarvTimeline::DefaultGameRuntime* runtime = nullptr;
    Scene() {
        engine::World::Reset();
        YarvTimeline::YarvTimelineCtrl::ResetStatics();
        auto timeline = Timeline();
        for (int p = 0; p < kPlayers; ++p) {
            auto* object = engine::SceneObject::Create(std::to_string(p));
            auto* director = object->AddComponent<engine::PlayableDirector>();
            director->SetPlayableAsset(timeline);
            director->extrapolationMode = engine::DirectorWrapMode::Loop;  // plays on without ending
            object->AddComponent<YarvTimeline::YarvTimelineCtrl>()->Play();
        }
        // The cast is unchecked: it relies on the default runtime being in use, and no other is
        // set here.
        runtime = static_cast<YarvTimeline::DefaultGameRuntime*>(YarvTimeline::YarvTimelineCtrl::gameRuntime());
    }
    ~Scene() {
        engine::World::Reset();
        YarvTimeline::YarvTimelineCtrl::ResetStatics();
    }
};

// The Scene is built and torn down outside the timed loop, so only the raised frames count.
void BM_Players(benchmark::State& state, float frame) {
    Scene scene;
    for (auto _ : state) scene.runtime->update.Raise(frame);
}
void BM_Players16ms(benchmark::State& state) { BM_Players(state, 0.016f); }
void BM_Players100ms(benchmark::State& state) { BM_Players(state, 0.1f); }
BENCHMARK(BM_Players16ms);
BENCHMARK(BM_Players100ms);

// The same weights and one call per mixer and step, without graph, director or player.
void BM_Baseline(benchmark::State& state, float frame) {
    struct Clip {
        double start, end;
    };
    std::vector<Clip> clips;
    // Stored track by track, as the index tr * kClips + c below expects: track 2, clip 1 is
    // element 9 and covers 1.02 to 1.92.
    for (int t = 0; t < kTracks; ++t)
        for (int c = 0; c < kClips; ++c)
            clips.push_back({c * kClipLength + 0.01 * t, c * kClipLength + 0.01 * t + 0.9});
    std::vector<std::unique_ptr<BenchMixer>> mixers;
    for (int i = 0; i < kPlayers * kTracks; ++i) mixers.push_back(std::make_unique<BenchMixer>());
    std::vector<float> weights(kClips);
    std::vector<double> times(kPlayers, 0.0);
    const float step = static_cast<float>(1.0 / 30);
    const double duration = kClips * kClipLength;
    for (auto _ : state) {
        for (int p = 0; p < kPlayers; ++p) {
            float t = static_cast<float>(times[static_cast<size_t>(p)]);
            const float target = t + frame;
            // Steps of 1/30 s, the last one cut to the target. From 0, a 0.016 frame takes one
            // pass at 0.016; a 0.1 frame takes three, at about 0.033, 0.067 and 0.1.
            for (;;) {
                t += step;
                const double now = t < target ? t : target;
                for (int tr = 0; tr < kTracks; ++tr) {
                    float sum = 0;
                    for (int c = 0; c < kClips; ++c) {
                        const Clip& clip = clips[static_cast<size_t>(tr * kClips + c)];
                        const float w = now >= clip.start && now < clip.end ? 1.0f : 0.0f;
                        sum += w;
                    }
                    mixers[static_cast<size_t>(p * kTracks + tr)]->blended = sum;
                    benchmark::DoNotOptimize(mixers[static_cast<size_t>(p * kTracks + tr)]->blended);
                }
                if (t >= target) break;
            }
            // Restarts at 0 once 4 s are reached, dropping any overshoot.
            times[static_cast<size_t>(p)] = target >= duration ? 0.0 : target;
        }
    }
}
void BM_Baseline16ms(benchmark::State& state) { BM_Baseline(state, 0.016f); }
void BM_Baseline100ms(benchmark::State& state) { BM_Baseline(state, 0.1f); }
BENCHMARK(BM_Baseline16ms);
BENCHMARK(BM_Baseline100ms);

// Averages the process-wide allocation count over 50 frames, so a single allocation shows as 0.02.
// The result is computed before the Scene's destructor runs, which keeps teardown out of it.
double AllocationsPerFrame(float frame) {
    Scene scene;
    for (int i = 0; i < 10; ++i) scene.runtime->update.Raise(frame);  // past the first play
    constexpr int frames = 50;
    const uint64_t before = benchsupport::AllocationCount();
    for (int i = 0; i < frames; ++i) scene.runtime->update.Raise(frame);
    return double(benchsupport::AllocationCount() - before) / frames;
}

// The benchmark names are lookup keys and must equal the registered ones. A comparison without a
// result makes the program return 1, whereas a bound is only printed beside its figure.
void Setup() {
    // The baseline knows nothing of graphs, hooks or players: the ratio bounds what they cost together.
    benchsupport::Compare("timeline_30x40x4_16ms", "BM_Players16ms", "BM_Baseline16ms", 250);
    benchsupport::Compare("timeline_30x40x4_100ms", "BM_Players100ms", "BM_Baseline100ms", 250);
    // A 16 ms frame evaluates every player once or twice: the thirty of them take a small share of it.
    benchsupport::Measure(
        "timeline_30x40x4_16ms_frame", [] { return benchsupport::NanosPerIteration("BM_Players16ms") / 1000.0; }, "us",
        benchsupport::AtMost(1500));
    benchsupport::Measure(
        "timeline_step_allocations_16ms", [] { return AllocationsPerFrame(0.016f); }, "allocations",
        benchsupport::AtMost(0));
    benchsupport::Measure(
        "timeline_step_allocations_100ms", [] { return AllocationsPerFrame(0.1f); }, "allocations",
        benchsupport::AtMost(0));
}

}  // namespace

YARV_BENCH_MAIN(Setup)
