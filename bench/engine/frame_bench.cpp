// A steady-state frame with 1,000 components that take part in every frame but do nothing, beside a
// plain loop making the same number of virtual calls. Also: heap allocations per such frame.

#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/support/BenchReport.h"
#include "engine/core/Player.h"
#include "engine/core/World.h"

namespace {

constexpr int kComponents = 1000;

struct Idle : engine::Component {
    void Update() override {}
};

void BuildWorld() {
    engine::World::Reset();
    for (int i = 0; i < kComponents; ++i) engine::SceneObject::Create("idle")->AddComponent<Idle>();
    // First frames start the components and let every list reach its size.
    for (int i = 0; i < 3; ++i) engine::Player::Step(1.0f / 60);
}

void BM_Frame1000Idle(benchmark::State& state) {
    BuildWorld();
    for (auto _ : state) engine::Player::Step(1.0f / 60);
    engine::World::Reset();
}
BENCHMARK(BM_Frame1000Idle);

struct Base {
    virtual ~Base() = default;
    virtual void Update() = 0;
};
struct Empty : Base {
    void Update() override {}
};

void BM_Baseline1000VirtualCalls(benchmark::State& state) {
    std::vector<std::unique_ptr<Base>> items;
    for (int i = 0; i < kComponents; ++i) items.push_back(std::make_unique<Empty>());
    std::vector<Base*> list;
    for (auto& p : items) list.push_back(p.get());
    benchmark::DoNotOptimize(list.data());
    for (auto _ : state)
        for (Base* b : list) {
            benchmark::DoNotOptimize(b);
            b->Update();
        }
}
BENCHMARK(BM_Baseline1000VirtualCalls);

// Each resumes every frame and waits again.
engine::Routine Ticking() {
    while (true) co_await engine::NextFrame();
}

void BuildRoutineWorld() {
    BuildWorld();
    for (auto* t : engine::World::Get().sceneRoots()) t->sceneObject()->GetComponent<Idle>()->StartRoutine(Ticking());
    for (int i = 0; i < 3; ++i) engine::Player::Step(1.0f / 60);
}

void BM_Frame1000IdleWithRoutines(benchmark::State& state) {
    BuildRoutineWorld();
    for (auto _ : state) engine::Player::Step(1.0f / 60);
    engine::World::Reset();
}
BENCHMARK(BM_Frame1000IdleWithRoutines);

double RoutineAllocationsPerFrame() {
    BuildRoutineWorld();
    constexpr int frames = 1000;
    uint64_t before = benchsupport::AllocationCount();
    for (int i = 0; i < frames; ++i) engine::Player::Step(1.0f / 60);
    uint64_t after = benchsupport::AllocationCount();
    engine::World::Reset();
    return double(after - before) / frames;
}

// Pooled objects go in and out of use all the time: 100 objects deactivated and activated per frame.
struct Toggler : engine::Component {
    std::vector<engine::SceneObject*> targets;
    void Update() override {
        for (auto* t : targets) t->SetActive(!t->activeSelf());
    }
};

double ToggleAllocationsPerFrame() {
    BuildWorld();
    auto* toggler = engine::SceneObject::Create("toggler")->AddComponent<Toggler>();
    int n = 0;
    for (auto* t : engine::World::Get().sceneRoots())
        if (n++ < 100) toggler->targets.push_back(t->sceneObject());
    for (int i = 0; i < 3; ++i) engine::Player::Step(1.0f / 60);
    constexpr int frames = 1000;
    uint64_t before = benchsupport::AllocationCount();
    for (int i = 0; i < frames; ++i) engine::Player::Step(1.0f / 60);
    uint64_t after = benchsupport::AllocationCount();
    engine::World::Reset();
    return double(after - before) / frames;
}

double AllocationsPerFrame() {
    BuildWorld();
    constexpr int frames = 1000;
    uint64_t before = benchsupport::AllocationCount();
    for (int i = 0; i < frames; ++i) engine::Player::Step(1.0f / 60);
    uint64_t after = benchsupport::AllocationCount();
    engine::World::Reset();
    return double(after - before) / frames;
}

void Setup() {
    // The baseline's objects sit side by side in memory and do nothing else; a frame also reaches
    // each component where it was allocated, guards each call, and runs the other phases.
    benchsupport::Compare("frame_1000_idle_components", "BM_Frame1000Idle", "BM_Baseline1000VirtualCalls", 10);
    benchsupport::Measure("frame_allocations", AllocationsPerFrame, "allocations", benchsupport::AtMost(0));
    benchsupport::Measure("frame_allocations_toggling_100_objects", ToggleAllocationsPerFrame, "allocations",
                          benchsupport::AtMost(0));
    benchsupport::Measure("frame_allocations_with_1000_routines", RoutineAllocationsPerFrame, "allocations",
                          benchsupport::AtMost(0));
    benchsupport::Measure(
        "frame_time_1000_idle_components_with_routines",
        [] { return benchsupport::NanosPerIteration("BM_Frame1000IdleWithRoutines") / 1000.0; }, "us",
        benchsupport::AtMost(1000));
    benchsupport::Measure(
        "frame_time_1000_idle_components", [] { return benchsupport::NanosPerIteration("BM_Frame1000Idle") / 1000.0; },
        "us", benchsupport::AtMost(1000));
}

}  // namespace

YARV_BENCH_MAIN(Setup)
