// Pausing and resuming an effect of 50 particle systems and 20 trails through PlayEffectController, and
// the heap allocations of a pause once the first call has added the trails' pause components and grown
// the pool's lists.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/support/BenchReport.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/render/TrailRenderer.h"
#include "timeline/player/PlayEffectController.h"

namespace {

using YarvTimeline::PlayEffectController;

// Ten branches, each with five particle systems and two trails.
engine::SceneObject* Effect() {
    static engine::SceneObject* root = [] {
        engine::SceneObject* fx = engine::SceneObject::Create("Fx");
        for (int b = 0; b < 10; ++b) {
            engine::SceneObject* branch = engine::SceneObject::Create("Branch" + std::to_string(b), fx->transform());
            for (int p = 0; p < 5; ++p)
                engine::SceneObject::Create("Ps", branch->transform())->AddComponent<engine::ParticleSystem>();
            for (int t = 0; t < 2; ++t)
                engine::SceneObject::Create("Trail", branch->transform())->AddComponent<engine::TrailRenderer>();
        }
        return fx;
    }();
    return root;
}

void BM_PauseAndResume(benchmark::State& state) {
    engine::SceneObject* fx = Effect();
    PlayEffectController::Pause(fx, true);
    PlayEffectController::Pause(fx, false);
    for (auto _ : state) {
        PlayEffectController::Pause(fx, true);
        PlayEffectController::Pause(fx, false);
    }
}
BENCHMARK(BM_PauseAndResume);

double AllocationsPerPause() {
    engine::SceneObject* fx = Effect();
    PlayEffectController::Pause(fx, true);  // the first call adds the trails' pause components
    PlayEffectController::Pause(fx, false);
    constexpr int calls = 1000;
    const uint64_t before = benchsupport::AllocationCount();
    for (int i = 0; i < calls; ++i) PlayEffectController::Pause(fx, i % 2 == 0);
    return double(benchsupport::AllocationCount() - before) / calls;
}

void Setup() {
    benchsupport::Measure("heap allocations per PlayEffectController.Pause of 50 particle systems and 20 trails",
                          AllocationsPerPause, "allocations", benchsupport::AtMost(0));
}

}  // namespace

YARV_BENCH_MAIN(Setup)
