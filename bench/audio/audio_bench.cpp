// The audio manager under load: 256 looping sources ticking, and interface clicks at 1,000 a second with the
// source pool warm. Goals: a play under 5 µs, a frame's tick under 20 µs, no allocation in a steady frame.

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>

#include "audio/manager/AudioManager.h"
#include "audio/manager/IAudioAssets.h"
#include "bench/audio/BenchAudioAssets.h"
#include "bench/support/BenchReport.h"
#include "engine/core/Player.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"

namespace {

using YarvGame::Audio::AudioManager;

AudioManager* Build() {
    engine::World::Reset();
    YarvGame::Audio::AudioAssets::Set(std::make_unique<benchsupport::BenchAudioAssets>(
        R"(,[201,"ui","UI",["click"],[100],[1]],[300,"ui","UI",["loop"],[100],[0]])", "click", 0.5f, "loop", 2.0f));
    auto* manager = engine::SceneObject::Create("GameManager")->AddComponent<AudioManager>();
    manager->Init();
    return manager;
}

constexpr float kFrame = 1.0f / 60.0f;
double steadyAllocations = -1;

void BM_TickOf256Sources(benchmark::State& state) {
    AudioManager* manager = Build();
    for (int i = 0; i < 256; ++i) manager->Play(300);
    // Past the first end timers of the looping plays, which change nothing audible.
    for (int i = 0; i < 200; ++i) engine::Player::Step(kFrame);
    const uint64_t before = benchsupport::AllocationCount();
    int frames = 0;
    for (auto _ : state) {
        engine::Player::Step(kFrame);
        ++frames;
    }
    steadyAllocations = frames ? double(benchsupport::AllocationCount() - before) / frames : -1;
    engine::World::Reset();
}
BENCHMARK(BM_TickOf256Sources);

void BM_EmptyFrame(benchmark::State& state) {
    engine::World::Reset();
    for (auto _ : state) engine::Player::Step(kFrame);
}
BENCHMARK(BM_EmptyFrame);

// About 17 clicks a frame at 60 frames a second: each ends 0.65 s later, so some 650 are active at a time.
void BM_UiPlay(benchmark::State& state) {
    AudioManager* manager = Build();
    int n = 0;
    for (int i = 0; i < 120; ++i) {  // warm the pool
        for (int k = 0; k < 17; ++k) manager->Play(201);
        engine::Player::Step(kFrame);
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(manager->Play(201));
        if (++n % 17 == 0) {
            state.PauseTiming();
            engine::Player::Step(kFrame);
            state.ResumeTiming();
        }
    }
    engine::World::Reset();
}
BENCHMARK(BM_UiPlay);

void Setup() {
    benchsupport::Measure(
        "audio play", [] { return benchsupport::NanosPerIteration("BM_UiPlay") / 1000.0; }, "us",
        benchsupport::AtMost(5));
    benchsupport::Measure(
        "audio tick of 256 sources",
        [] {
            return (benchsupport::NanosPerIteration("BM_TickOf256Sources") -
                    benchsupport::NanosPerIteration("BM_EmptyFrame")) /
                   1000.0;
        },
        "us", benchsupport::AtMost(20));
    benchsupport::Measure(
        "audio allocations per steady frame", [] { return steadyAllocations; }, "allocations", benchsupport::AtMost(0));
}

}  // namespace

YARV_BENCH_MAIN(Setup)
