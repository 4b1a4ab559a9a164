// The ambient-occlusion and planar-reflection features on a 1920 x 1080 game camera, each with a volume
// that turns it on: a steady frame of either adds its passes and executes them without touching the heap.
// The time of such a frame is reported beside them.

#include <benchmark/benchmark.h>

#include <limits>

#include "bench/support/BenchReport.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/render/CameraRig.h"
#include "engine/render/RenderPipeline.h"
#include "engine/ui/Screen.h"
#include "engine/ui/ShaderGlobals.h"
#include "platform/device/DeviceTool.h"
#include "render/ssao/ScreenSpaceAmbientOcclusion.h"
#include "render/sspr/ScreenSpacePlanarReflection.h"
#include "render/volumes/Volumes.h"
#include "render/volumes/YarvVolumeManager.h"
#include "render/volumes/YarvVolumeRenderEvent.h"

namespace {

using namespace YarvGame::Rendering;

// The scene's feature, to tell a steady frame from one where it stood aside (its passes come at its first frame).
CustomSSAOFeature* occlusion = nullptr;
ScreenSpacePlanarReflectionFeature* reflection = nullptr;

// Both scene builders call this first, and the measuring functions call it again when done, so one
// feature's scene never leaks into the other's numbers. The two feature pointers are cleared along
// with the renderers they were added to, which leaves FeatureRan looking only at the feature of
// the scene built next.
void ResetAll() {
    engine::World::Reset();
    YarvVolumeManager<EnvironmentVolume>::Reset();
    YarvVolumeManager<LightSettingVolume>::Reset();
    YarvVolumeRenderEvent::Reset();
    engine::RenderPipeline::Reset();
    engine::RenderPipelineAsset::Reset();
    engine::ShaderGlobals::Reset();
    engine::GpuGlobals::Reset();
    engine::Log::ClearSinks();
    occlusion = nullptr;
    reflection = nullptr;
    // This flag and the two below are static, so they outlive the world and the renderers and have
    // to be put back by hand.
    YarvGame::Device::DeviceTool::SSAOFlag = YarvGame::Device::kSwitchByVolume;
    ScreenSpacePlanarReflectionFeature::renderReflection = true;
    ScreenSpacePlanarReflectionPass::isFirst = true;
}

// Has to come after ResetAll, since emptying the world would take the camera with it.
void GameCamera() {
    engine::Screen::SetSize(1920, 1080);
    auto* go = engine::SceneObject::Create("Camera");
    go->AddComponent<engine::Camera>();
    go->AddComponent<engine::CameraRenderSettings>();
}

// Builds the occlusion scene from nothing. It has the same signature as PlanarReflection, so
// SteadyAllocations and Frames can take either one as a plain function pointer; both pass true.
void AmbientOcclusion(bool on) {
    ResetAll();
    GameCamera();
    occlusion = engine::RenderPipelineAsset::Current().AddRenderer("SceneRenderer")->AddFeature<CustomSSAOFeature>();
    auto* volume = engine::SceneObject::Create("SSAOVolume")->AddComponent<EnvironmentVolume>();
    volume->useSSAO = on;
    // The use and override switches move together with the argument, so the volume either asks for
    // the effect in full or not at all.
    volume->overrideSSAO = on;
    volume->SSAOParameter.level = PlatformLevel::mobile;
}

// The counterpart of AmbientOcclusion, but its switches sit on a light-setting volume, and the
// parameter block has a third one that must agree with the other two.
void PlanarReflection(bool on) {
    ResetAll();
    GameCamera();
    reflection = engine::RenderPipelineAsset::Current()
                     .AddRenderer("SceneRenderer")
                     ->AddFeature<ScreenSpacePlanarReflectionFeature>();
    auto* volume = engine::SceneObject::Create("SSPRVolume")->AddComponent<LightSettingVolume>();
    volume->useSSPR = on;
    volume->overrideSSPR = on;
    volume->ssprParam.ShouldRenderSSPR = on;
    volume->ssprParam.RTSize = 500;
}

// Finds the feature's own pass by address among the passes recorded for the last frame, so it is
// only meaningful after a Render. ResetAll keeps at most one of the two pointers set; with neither
// set there is no pass to look for and the answer is false.
bool FeatureRan() {
    const engine::ScriptableRenderPass* own = nullptr;
    if (occlusion) own = occlusion->pass();
    if (reflection) own = reflection->ssprPass();
    for (const auto& p : engine::RenderPipeline::LastFrame().passes)
        if (own && p.pass == own) return true;
    return false;
}

// Heap allocations per frame once the pipeline and the feature have settled; not a number (an unreadable
// line, so the run fails) when the feature did not run.
double SteadyAllocations(void (*scene)(bool)) {
    scene(true);
    // These frames absorb first-time work such as creating passes and growing buffers, and they
    // also give FeatureRan a recorded frame to inspect.
    for (int i = 0; i < 20; ++i) engine::RenderPipeline::Render();
    if (!FeatureRan()) return std::numeric_limits<double>::quiet_NaN();
    const uint64_t before = benchsupport::AllocationCount();
    constexpr int kFrames = 50;
    for (int i = 0; i < kFrames; ++i) engine::RenderPipeline::Render();
    // Divided as a double, so a rare allocation still shows: one in 50 frames gives 0.02, which is
    // over the limit of 0. The count is read before ResetAll, which keeps the teardown out of it.
    const double perFrame = double(benchsupport::AllocationCount() - before) / kFrames;
    ResetAll();
    return perFrame;
}

// The scene is built and warmed up before the timed loop and torn down after it, so only Render is
// timed. The library may call a benchmark several times with different iteration counts, and each
// call builds its scene again.
void Frames(benchmark::State& state, void (*scene)(bool)) {
    scene(true);
    for (int i = 0; i < 5; ++i) engine::RenderPipeline::Render();
    for (auto _ : state) engine::RenderPipeline::Render();
    ResetAll();
}

void BM_AmbientOcclusionFrame(benchmark::State& state) { Frames(state, AmbientOcclusion); }
void BM_PlanarReflectionFrame(benchmark::State& state) { Frames(state, PlanarReflection); }
BENCHMARK(BM_AmbientOcclusionFrame);
BENCHMARK(BM_PlanarReflectionFrame);

double occlusionAllocations = -1;
double reflectionAllocations = -1;

void BM_SteadyFrames(benchmark::State& state) {
    for (auto _ : state) {
        occlusionAllocations = SteadyAllocations(AmbientOcclusion);
        reflectionAllocations = SteadyAllocations(PlanarReflection);
    }
}
// One iteration is enough, because it already renders 70 frames for each feature, 20 to settle and
// 50 counted. Its own time is not reported by Setup.
BENCHMARK(BM_SteadyFrames)->Iterations(1);

void Setup() {
    benchsupport::Measure(
        "ambient occlusion allocations per steady frame", [] { return occlusionAllocations; }, "allocations",
        benchsupport::AtMost(0));
    benchsupport::Measure(
        "planar reflection allocations per steady frame", [] { return reflectionAllocations; }, "allocations",
        benchsupport::AtMost(0));
    // The lookup goes by benchmark name, so the string must match the registered function. No
    // limit is given here or for the reflection time.
    benchsupport::Measure(
        "ambient occlusion frame time", [] { return benchsupport::NanosPerIteration("BM_AmbientOcclusionFrame"); },
        "ns");
    benchsupport::Measure(
        "planar reflection frame time", [] { return benchsupport::NanosPerIteration("BM_PlanarReflectionFrame"); },
        "ns");
}

}  // namespace

YARV_BENCH_MAIN(Setup)
