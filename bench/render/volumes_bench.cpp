// The per-camera volume work of a busy area: 25 environment and 25 light-setting volumes on mixed layers
// with overlapping priorities, three cameras with different volume masks, every frame.

#include <benchmark/benchmark.h>

#include "bench/support/BenchReport.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/render/CameraRig.h"
#include "engine/render/RenderContext.h"
#include "render/volumes/Volumes.h"
#include "render/volumes/YarvVolumeManager.h"
#include "render/volumes/YarvVolumeRenderEvent.h"

namespace {

using namespace YarvGame::Rendering;

// Adds to the world without emptying it first, and relies on BM_VolumeFrame doing so at its end;
// otherwise each further run would pile 50 more volumes on top.
std::vector<engine::Camera*> Build() {
    for (int i = 0; i < 25; ++i) {
        auto* go = engine::SceneObject::Create("light" + std::to_string(i));
        go->SetLayer(i % 4);
        auto* v = go->AddComponent<LightSettingVolume>();
        // Every third volume has these switched off: nine of the 25, from 0 to 24, leaving 16 on.
        v->openFog = v->openLight = v->useShadow = (i % 3) != 0;
        v->fogParameter.fogParam.useFog = true;
        v->fogParameter.fogParam.fogDensity = 0.01f * float(i);
        v->lightingParameter.lightParam.useEnvironmentLight = true;
        v->lightingParameter.lightParam.useReflections = true;
        v->shadowParameter.shadowDistance = float(20 + i);
        // Five priorities shared by five volumes each, so ties are common. The weights below run
        // from 0.3 to 0.78, so no volume takes over completely.
        v->set_proprity(i % 5);
        v->set_weight(0.3f + 0.02f * float(i));

        auto* eo = engine::SceneObject::Create("env" + std::to_string(i));
        // One layer on from the light volume of the same index, so a pair never shares a layer.
        eo->SetLayer((i + 1) % 4);
        auto* e = eo->AddComponent<EnvironmentVolume>();
        e->useCharacterColor = e->useSSAO = (i % 2) == 0;
        e->characterColorParameter.colorSettings = {{"_CharacterAmbientColor", {0.8f, 0.7f, 0.6f, 1.0f}},
                                                    {"_RimColor", {0.2f, 0.3f, 0.9f, 1.0f}}};
        e->set_proprity(i % 7);
        e->set_weight(0.5f);
    }
    std::vector<engine::Camera*> cameras;
    // The first camera's mask covers layers 0 and 1, the second's layers 2 and 3, and -1 sets
    // every bit, so the third covers all four.
    for (int32_t mask : {0b0011, 0b1100, -1}) {
        auto* go = engine::SceneObject::Create("Camera");
        cameras.push_back(go->AddComponent<engine::Camera>());
        go->AddComponent<engine::CameraRenderSettings>()->volumeLayerMask = mask;
    }
    return cameras;
}

double steadyAllocations = -1;

// Calls the per-camera hook directly, without a pipeline frame around it, so only the volume work
// is measured. Ten frames run first to let its storage settle.
void BM_VolumeFrame(benchmark::State& state) {
    std::vector<engine::Camera*> cameras = Build();
    YarvVolumeRenderEvent& hook = YarvVolumeRenderEvent::Instance();
    engine::ScriptableRenderContext context;
    auto frame = [&] {
        for (engine::Camera* camera : cameras) hook.PreRendering(context, *camera);
    };
    for (int i = 0; i < 10; ++i) frame();
    const uint64_t before = benchsupport::AllocationCount();
    int frames = 0;
    for (auto _ : state) {
        frame();
        ++frames;
    }
    steadyAllocations = frames ? double(benchsupport::AllocationCount() - before) / frames : -1;
    // Has to come last, since the camera pointers held here refer to objects in that world.
    engine::World::Reset();
}
BENCHMARK(BM_VolumeFrame);

void Setup() {
    // Nanoseconds divided by 1000 give microseconds, so a frame of 20,000 ns just meets the limit.
    benchsupport::Measure(
        "volume blend and application, three cameras over 50 volumes",
        [] { return benchsupport::NanosPerIteration("BM_VolumeFrame") / 1000.0; }, "us", benchsupport::AtMost(20));
    benchsupport::Measure(
        "volume allocations per steady frame", [] { return steadyAllocations; }, "allocations",
        benchsupport::AtMost(0));
}

}  // namespace

YARV_BENCH_MAIN(Setup)
