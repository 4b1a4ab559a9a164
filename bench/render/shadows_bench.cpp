// The character shadow feature choosing its passes for a camera over 50 registered characters: the fit
// of the shadow light around them, the light lookup and the enqueues. Goal: no allocation in a steady
// frame.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "actor/core/ActorCtrl.h"
#include "bench/support/BenchReport.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/layers/LayerMask.h"
#include "engine/log/Log.h"
#include "engine/render/CameraRig.h"
#include "engine/render/Lights.h"
#include "engine/render/RenderPipeline.h"
#include "engine/ui/Screen.h"
#include "render/shadows/CustomShadowRenderFeature.h"
#include "render/volumes/Volumes.h"
#include "render/volumes/YarvVolumeManager.h"
#include "render/volumes/YarvVolumeRenderEvent.h"

namespace {

using namespace YarvGame::Rendering;

constexpr int kCharacters = 50;
constexpr int kCharacterLayer = 8;

double steadyAllocations = -1;

// Builds the scene, lets the real pipeline render a few frames, then calls the feature directly
// with rendering data made by hand. That way neither the rest of the pipeline nor the execution of
// the passes enters the measurement.
void BM_ShadowAddPasses(benchmark::State& state) {
    // Every run starts from an empty world, with the volumes' per-camera hook made again.
    engine::World::Reset();
    YarvVolumeManager<EnvironmentVolume>::Reset();
    YarvVolumeRenderEvent::Reset();
    engine::Log::ClearSinks();
    engine::Screen::SetSize(1280, 720);
    engine::RenderPipelineAsset::Reset();
    auto* data = engine::RenderPipelineAsset::Current().AddRenderer("SceneRenderer");
    auto* feature = data->AddFeature<CustomShadowRenderFeature>();
    // The feature takes a mask while SetLayer below takes a number: layer 8 becomes 1 << 8, which
    // is 256.
    feature->layer = 1 << kCharacterLayer;

    auto* cameraObject = engine::SceneObject::Create("Camera");
    cameraObject->transform()->SetLocalPosition({0.0f, 10.0f, -30.0f});
    auto* camera = cameraObject->AddComponent<engine::Camera>();
    cameraObject->AddComponent<engine::CameraRenderSettings>();
    auto* light = engine::SceneObject::Create("Sun")->AddComponent<engine::Light>();
    light->transform()->SetLocalEulerAngles({50.0f, 30.0f, 0.0f});
    light->shadows = engine::LightShadows::Soft;
    auto* volume = engine::SceneObject::Create("Volume")->AddComponent<EnvironmentVolume>();
    volume->useCustomShadow = true;
    // A reference, so the settings below are written into the volume itself and not into a copy.
    auto& p = volume->selfCharSelfShadowParam;
    p.light = engine::Handle<engine::Light>(light);
    p.shadowRange = 60.0f;
    p.enableCharacterShadow = p.enableSceneShadow = p.enableMainLightShadow = true;
    for (int i = 0; i < kCharacters; ++i) {
        auto* go = engine::SceneObject::Create("Character" + std::to_string(i));
        go->SetLayer(kCharacterLayer);
        // Ten characters to a row, 2 units apart and centred on x = 0, in five rows 3 units apart.
        // Character 37 stands at x = 7 * 2 - 9 = 5 and z = 3 * 3 = 9.
        go->transform()->SetLocalPosition({float(i % 10) * 2.0f - 9.0f, 0.0f, float(i / 10) * 3.0f});
        auto* actor = go->AddComponent<YarvGame::Actor::ActorCtrl>();
        actor->useCustomShadowBoundCenter = true;
        // Each character gives its own transform as the centre of its bounds.
        actor->customCharacterBoundCenter = engine::Handle<engine::Transform>(go->transform());
        feature->AddCharIfNotExist(actor);
    }
    // Frames blend the volume into the block the feature reads.
    for (int i = 0; i < 3; ++i) engine::RenderPipeline::Render();

    // The rendering data below only points into these results, so they must stay alive for as long
    // as it is used.
    engine::CullingResults culling;
    engine::RenderingData rd;
    rd.cullResults = &culling;
    rd.cameraData.camera = camera;
    // The full mask leaves no layer out. The call fills the visible lights and the index map, and
    // its result tells the feature which light is the main one.
    rd.lightData.mainLightIndex = engine::CullLights(0xFFFFFFFFu, culling.visibleLights, culling.lightIndexMap);
    rd.lightData.visibleLights = &culling.visibleLights;
    engine::ScriptableRenderer& renderer = data->renderer();
    // Warm-up calls, so that the queue and the feature's own storage have reached their size
    // before counting starts.
    for (int i = 0; i < 10; ++i) {
        renderer.ClearQueue();
        feature->AddRenderPasses(renderer, rd);
    }
    const uint64_t before = benchsupport::AllocationCount();
    int frames = 0;
    for (auto _ : state) {
        // Without this the queue would gain more passes on every iteration, and its growth would
        // show up as allocations that are not the feature's.
        renderer.ClearQueue();
        feature->AddRenderPasses(renderer, rd);
        benchmark::DoNotOptimize(renderer.activeRenderPassQueue().data());
        ++frames;
    }
    // Guards against dividing by zero when the loop ran no frames. This comes before the world is
    // emptied, so the teardown is not counted.
    steadyAllocations = frames ? double(benchsupport::AllocationCount() - before) / frames : -1;
    // The queue was cleared before the last call, so it holds the passes of that call alone. Any
    // number other than three is an error, more as well as fewer, because a count of allocations
    // means little if the feature did not do its expected work.
    if (renderer.activeRenderPassQueue().size() != 3) state.SkipWithError("the feature enqueued too few passes");
    engine::World::Reset();
}
BENCHMARK(BM_ShadowAddPasses);

// The lambda reads the variable when it is called, not when it is registered, so it can pick up
// the value the benchmark leaves behind.
void Setup() {
    benchsupport::Measure(
        "character shadow add-passes allocations per steady frame", [] { return steadyAllocations; }, "allocations",
        benchsupport::AtMost(0));
}

}  // namespace

YARV_BENCH_MAIN(Setup)
