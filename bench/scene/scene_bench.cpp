// A switch between two scenes, back and forth, beside the bare loads and unloads the switch is made of.

#include <benchmark/benchmark.h>

#include <string>

#include "assets/resource/LocalResources.h"
#include "bench/support/BenchReport.h"
#include "engine/core/Player.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/scene/SceneManager.h"
#include "scene/camera/CameraModule.h"
#include "scene/scheduler/SceneSchedulerNative.h"
#include "tools/camerarig/BuiltInCameraRig.h"

namespace {

using YarvGame::SceneSchedulerNative;

constexpr int kRoots = 100;
constexpr int kRoundTrips = 50;
int leftLoaded = -1;

// Each load of a scene runs its callback, which makes 100 roots with one child each, 200 objects
// in all. The name is captured as a pointer, which stays valid after this returns because it
// points to a string literal.
void Sources() {
    for (const char* name : {"alpha", "beta"}) {
        engine::SceneManager::Get().RegisterSource(name, [name](engine::Scene& scene) {
            auto& m = engine::SceneManager::Get();
            for (int i = 0; i < kRoots; ++i) {
                engine::SceneObject* root = m.CreateRoot(scene, std::string(name) + std::to_string(i));
                engine::SceneObject::Create("Child", root->transform());
            }
        });
    }
}

// Run before and after each benchmark, so that neither starts with scenes or scheduler state left
// by the other. The sources are registered last, once everything has been reset.
void Fresh() {
    engine::World::Reset();
    YarvGame::LocalResources::Clear();
    YarvGame::CameraModule::ResetInstance();
    SceneSchedulerNative::ResetStatics();
    Sources();
}

// Both benchmarks wait by stepping the same frame length, so their waiting is comparable.
void Step() { engine::Player::Step(1.0f / 30); }

void BM_SchedulerSwitch(benchmark::State& state) {
    Fresh();
    tools::BuiltInCameraRig::Register();
    YarvGame::CameraModule::Instance();
    engine::SceneObject::Create("GameManager")->AddComponent<SceneSchedulerNative>();
    SceneSchedulerNative::GCMode = YarvGame::SceneSchedulerGCMode::BELOW_THRESHOLD;
    SceneSchedulerNative::SetUnloadSceneFunction(true);
    // The scheduler is addressed by number, so each scene is added under its id and made that id's
    // main scene before the first Goto.
    SceneSchedulerNative::AddScene(1, "alpha");
    SceneSchedulerNative::SetMainScene(1, "alpha");
    SceneSchedulerNative::AddScene(2, "beta");
    SceneSchedulerNative::SetMainScene(2, "beta");
    for (auto _ : state) {
        for (int i = 0; i < kRoundTrips * 2; ++i) {
            // Even steps go to alpha and odd ones to beta. A pass ends on step 99 at beta and the
            // next begins at alpha, so each call is a real change of scene. The loop below lets
            // one switch finish before the next is asked for.
            SceneSchedulerNative::Goto(i % 2 == 0 ? 1 : 2, nullptr, nullptr, nullptr, 0);
            while (SceneSchedulerNative::IsBusy()) Step();
        }
    }
    // The current scene is taken off the count: two scenes still loaded would give 1, over the
    // limit of 0. It must be read before Fresh empties the world.
    leftLoaded = static_cast<int>(engine::SceneManager::Get().LoadedSceneNames().size()) - 1;
    Fresh();
}
BENCHMARK(BM_SchedulerSwitch)->Unit(benchmark::kMillisecond);

// The same loads and unloads asked of the engine directly.
void BM_BareLoads(benchmark::State& state) {
    Fresh();
    auto& m = engine::SceneManager::Get();
    for (auto _ : state) {
        for (int i = 0; i < kRoundTrips * 2; ++i) {
            const char* to = i % 2 == 0 ? "alpha" : "beta";
            const char* from = i % 2 == 0 ? "beta" : "alpha";
            // On the very first step nothing is loaded yet, so there is nothing to unload. After
            // that the other scene is always the one left by the step before.
            if (m.GetSceneByName(from)) {
                auto unload = m.UnloadSceneAsync(from);
                while (!unload->IsDone()) Step();
            }
            auto load = m.LoadSceneAsync(to);
            while (!load->IsDone()) Step();
            // Turning every root off and on again adds the cost of 100 deactivations and
            // activations to each bare load. The scene can be looked up without a check because
            // the load has finished.
            for (auto* root : m.GetSceneByName(to)->GetRootGameObjects()) root->SetActive(false);
            for (auto* root : m.GetSceneByName(to)->GetRootGameObjects()) root->SetActive(true);
            m.SetActiveScene(to);
        }
    }
    Fresh();
}
BENCHMARK(BM_BareLoads)->Unit(benchmark::kMillisecond);

void Setup() {
    // The switch may take up to 1.2 times as long as the bare loads: if those take 10 ms, it has
    // 12 ms.
    benchsupport::Compare("scene switch beside bare loads", "BM_SchedulerSwitch", "BM_BareLoads", 1.2);
    benchsupport::Measure(
        "scenes left loaded beyond the current one", [] { return double(leftLoaded); }, "scenes",
        benchsupport::AtMost(0));
}

}  // namespace

YARV_BENCH_MAIN(Setup)
