// The game's timeline module stepping 200 players while every fifth one leaves during the pass (and comes back
// after it, so each pass sees the same load). Goal: no allocation in a pass once the lists have their room.

#include <benchmark/benchmark.h>

#include <vector>

#include "bench/support/BenchReport.h"
#include "tracks/game/TimelineModule.h"

namespace {

using YarvTimeline::FloatCallback;
using YarvTimeline::TimelineModule;

struct Player {
    TimelineModule* module = nullptr;
    bool leaves = false;
    float time = 0;
    void Step(float dt) {
        time += dt;
        if (leaves) module->UnRegisterUpdate(FloatCallback::Bind(this, &Player::Step));
    }
};

double allocationsPerPass = -1;

void BM_TimelineModulePass(benchmark::State& state) {
    TimelineModule module;
    std::vector<Player> players(200);
    for (size_t i = 0; i < players.size(); ++i) {
        players[i].module = &module;
        players[i].leaves = i % 5 == 4;
        module.RegisterUpdate(FloatCallback::Bind(&players[i], &Player::Step));
    }
    // The removal list grows once to its steady size in the first pass.
    auto pass = [&] {
        module.Update(0.016f);
        for (size_t i = 4; i < players.size(); i += 5)
            module.RegisterUpdate(FloatCallback::Bind(&players[i], &Player::Step));
    };
    pass();
    pass();
    const uint64_t before = benchsupport::AllocationCount();
    uint64_t passes = 0;
    for (auto _ : state) {
        pass();
        ++passes;
    }
    allocationsPerPass = double(benchsupport::AllocationCount() - before) / double(passes ? passes : 1);
}
BENCHMARK(BM_TimelineModulePass);

void Setup() {
    benchsupport::Measure(
        "timeline module allocations per pass", [] { return allocationsPerPass; }, "allocations",
        benchsupport::AtMost(0));
}

}  // namespace

YARV_BENCH_MAIN(Setup)
