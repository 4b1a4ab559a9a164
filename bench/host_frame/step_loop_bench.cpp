// The game manager catching up a 60 s stall: 3,600 unscaled and 3,600 scaled fixed steps through
// ten do-nothing modules, beside a plain loop making the same virtual calls on the same float
// accumulators. The modules keep the base class's empty hooks; the plain loop's compiler sees that and
// tests each hook for the empty one instead of calling it, as the manager's walks leave out the modules
// that do not implement a hook. Also: the cost per step per module, and heap allocations in such a frame.

#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/support/BenchReport.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/time/Time.h"
#include "host/frame/AppFacade.h"
#include "host/frame/GameManager.h"

namespace {

using LuaFramework::AppFacade;
using LuaFramework::GameManager;
using LuaFramework::GameModule;

constexpr float kStall = 60.0f;
constexpr double kStepsPerStall = 2 * 3600;  // unscaled and scaled
constexpr double kModules = 10;

struct Idle final : GameModule {};

GameManager* BuildFrame() {
    engine::World::Reset();
    AppFacade::ResetInstance();
    GameManager::ResetStatics();
    for (const char* slot : GameManager::kModuleOrder) {
        std::string name(slot);
        if (name != "ScalableScriptTimer" && name != "NormalScriptTimer")
            GameManager::ProvideModule(name, [] { return std::make_shared<Idle>(); });
    }
    engine::SceneObject::Create("GameManager");
    GameManager* gm = AppFacade::Instance().AddManager<GameManager>("GameManager");
    // The two timer slots too, in their places.
    gm->RegisterGameModule("ScalableScriptTimer", std::make_shared<Idle>());
    gm->RegisterGameModule("NormalScriptTimer", std::make_shared<Idle>());
    return gm;
}

void TearDown() {
    engine::World::Reset();
    GameManager::ClearModuleProviders();
}

void StallFrame(GameManager* gm) {
    engine::Time::BeginFrame(kStall);
    gm->Update();
}

void BM_StallTenModules(benchmark::State& state) {
    GameManager* gm = BuildFrame();
    for (auto _ : state) StallFrame(gm);
    benchmark::DoNotOptimize(gm->CurUnscaledFrame);
    TearDown();
}
BENCHMARK(BM_StallTenModules);

void BM_BaselinePlainStepLoop(benchmark::State& state) {
    std::vector<std::unique_ptr<GameModule>> owned;
    std::vector<GameModule*> modules;
    for (int i = 0; i < kModules; ++i) {
        owned.push_back(std::make_unique<Idle>());
        modules.push_back(owned.back().get());
    }
    benchmark::DoNotOptimize(modules.data());
    const float step = 1.0f / 60.0f;
    float unscaled = 0, scaled = 0;
    uint64_t unscaledFrame = 0, scaledFrame = 0;
    for (auto _ : state) {
        unscaled += kStall;
        while (unscaled >= step) {
            ++unscaledFrame;
            unscaled -= step;
            for (GameModule* m : modules) {
                benchmark::DoNotOptimize(m);
                m->OnUnscaledFixedUpdate(unscaledFrame);
            }
        }
        scaled += kStall;
        while (scaled >= step) {
            ++scaledFrame;
            scaled -= step;
            for (GameModule* m : modules) {
                benchmark::DoNotOptimize(m);
                m->OnScaledFixedUpdate(scaledFrame);
            }
        }
        for (GameModule* m : modules) m->OnUpdate();
        benchmark::DoNotOptimize(unscaledFrame);
    }
}
BENCHMARK(BM_BaselinePlainStepLoop);

double AllocationsPerStallFrame() {
    GameManager* gm = BuildFrame();
    StallFrame(gm);  // warm
    constexpr int frames = 20;
    const uint64_t before = benchsupport::AllocationCount();
    for (int i = 0; i < frames; ++i) StallFrame(gm);
    const uint64_t after = benchsupport::AllocationCount();
    TearDown();
    return double(after - before) / frames;
}

void Setup() {
    benchsupport::Compare("stall_60s_ten_modules", "BM_StallTenModules", "BM_BaselinePlainStepLoop", 3);
    benchsupport::Measure(
        "step_cost_per_module",
        [] { return benchsupport::NanosPerIteration("BM_StallTenModules") / (kStepsPerStall * kModules); }, "ns",
        benchsupport::AtMost(100));
    benchsupport::Measure("stall_frame_allocations", AllocationsPerStallFrame, "allocations", benchsupport::AtMost(0));
}

}  // namespace

YARV_BENCH_MAIN(Setup)
