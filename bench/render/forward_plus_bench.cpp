// Forward+ on a 1920 x 1080 camera with 128 point and spot lights. The depth-bin pass builds its tables on
// eight workers beside the same pass on one worker, so the figure is what the workers gain (goal: under half
// its time); a steady frame of either feature allocates nothing.

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "bench/support/BenchReport.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/jobs/JobSystem.h"
#include "engine/log/Log.h"
#include "engine/render/CameraRig.h"
#include "engine/render/Compute.h"
#include "engine/render/RenderContext.h"
#include "engine/render/RenderPipeline.h"
#include "engine/ui/Screen.h"
#include "render/forward_plus/ForwardPlusRenderFeature.h"
#include "render/forward_plus/ForwardPlusWithZBining.h"

namespace {

using YarvGame::Rendering::ForwardPlusRenderFeature;
using YarvGame::Rendering::ForwardPlusWithZBiningRenderFeature;
using YarvGame::Rendering::ForwardPlusWithZBinRenderPass;

// Point and spot lights only; the directional sun comes on top.
constexpr int kLights = 128;

// The pool is created once and kept, so starting its threads is not paid again in each iteration.
engine::JobSystem& Workers() {
    static engine::JobSystem jobs(8);
    return jobs;
}

engine::JobSystem& OneWorker() {
    static engine::JobSystem jobs(1);
    return jobs;
}

// Empties the world first, so a scene never adds to the one before it. The returned camera belongs
// to the world and must not be used after the next reset.
engine::Camera* BuildScene() {
    engine::World::Reset();
    engine::Log::ClearSinks();
    engine::Screen::SetSize(1920, 1080);
    auto* go = engine::SceneObject::Create("Camera");
    auto* camera = go->AddComponent<engine::Camera>();
    camera->farClipPlane = 150.0f;
    // The seed is fixed, so the eight-worker and one-worker runs in one binary get the same
    // lights.
    std::mt19937 random(2024);
    const auto uniform = [&](float a, float b) { return std::uniform_real_distribution<float>(a, b)(random); };
    auto* sun = engine::SceneObject::Create("Sun")->AddComponent<engine::Light>();
    sun->type = engine::LightType::Directional;
    for (int i = 0; i < kLights; ++i) {
        auto* object = engine::SceneObject::Create("Light" + std::to_string(i));
        object->transform()->SetLocalPosition({uniform(-60, 60), uniform(-35, 35), uniform(1, 120)});
        // The axis has z = 1 before it is normalized, so its length can't be zero whatever x and y
        // are drawn.
        object->transform()->SetLocalRotation(
            glm::angleAxis(uniform(0, 6.28f), glm::normalize(glm::vec3(uniform(-1, 1), uniform(-1, 1), 1))));
        auto* light = object->AddComponent<engine::Light>();
        // Odd indices are spots and even ones points, 64 of each.
        light->type = i % 2 ? engine::LightType::Spot : engine::LightType::Point;
        light->range = uniform(1, 12);
        light->spotAngle = uniform(20, 120);
    }
    return camera;
}

// The camera's frame as the pipeline hands it to the pass, lights as culled.
struct Frame {
    // After Restore this holds pointers to the lights and map members below, so a copied Frame
    // would still point into the one it was copied from.
    engine::RenderingData data;
    std::vector<engine::VisibleLight> culled;
    std::vector<engine::VisibleLight> lights;
    std::vector<int32_t> map;

    explicit Frame(engine::Camera* camera) {
        data.cameraData.camera = camera;
        data.cameraData.cameraTargetDescriptor.width = 1920;
        data.cameraData.cameraTargetDescriptor.height = 1080;
        data.cameraData.pixelWidth = 1920;
        data.cameraData.pixelHeight = 1080;
        data.cameraData.viewMatrix = camera->transform()->worldToLocalMatrix();
        data.cameraData.projectionMatrix = camera->projectionMatrix();
        // Fills the culled list and the map, whose sizes then stay fixed for the life of the
        // frame. Restore relies on both, so it has to come after this call.
        data.lightData.mainLightIndex = engine::CullLights(~0u, culled, map);
        Restore();
    }
    // Back to the culled order, in the storage the frame keeps.
    void Restore() {
        // Assigning into the kept vector reuses its storage, so after the first call no allocation
        // disturbs the timing. The culled list itself is never handed to the pass and stays as the
        // reference order.
        lights.assign(culled.begin(), culled.end());
        // Identity map: entry i points at light i, which is right only for the order just
        // restored.
        for (size_t i = 0; i < map.size(); ++i) map[i] = static_cast<int32_t>(i);
        data.lightData.visibleLights = &lights;
        data.lightData.lightIndexMap = &map;
    }
};

// One body for both benchmarks, so the worker count is the only thing that differs between them.
void ZBinTables(benchmark::State& state, engine::JobSystem& workers) {
    Frame frame(BuildScene());
    ForwardPlusWithZBinRenderPass pass(workers);
    pass.m_Enable = true;
    engine::CommandBuffer cmd("ForwardPlusWithZBin");
    for (auto _ : state) {
        // Each iteration must start from the same light order, not from what the previous one left
        // behind. The copy is timed, at the same cost on both sides.
        frame.Restore();
        pass.ProcessLights(frame.data);
        pass.SetupLightsData(cmd, frame.data);
        // Without this the recorded commands would pile up from one iteration to the next.
        cmd.Clear();
        benchmark::DoNotOptimize(pass.m_TileBuffer->bytes().data());
    }
    engine::World::Reset();
}
void BM_ZBinTables(benchmark::State& state) { ZBinTables(state, Workers()); }
BENCHMARK(BM_ZBinTables);

void BM_ZBinTablesOneWorker(benchmark::State& state) { ZBinTables(state, OneWorker()); }
BENCHMARK(BM_ZBinTablesOneWorker);

// Both stay at -1 until BM_SteadyFrames has run, and Setup's measures read them afterwards.
double tiledAllocations = -1;
double zBinAllocations = -1;

// Allocations per frame of the pipeline drawing the scene with the feature, after it has settled.
template <class AddFeature>
double SteadyAllocations(AddFeature add) {
    BuildScene();
    auto& asset = engine::RenderPipelineAsset::Current();
    add(*asset.AddRenderer("ForwardPlus"));
    // Warm-up frames, so that buffers that grow on first use are not counted.
    for (int i = 0; i < 20; ++i) engine::RenderPipeline::Render();
    const uint64_t before = benchsupport::AllocationCount();
    constexpr int kFrames = 50;
    for (int i = 0; i < kFrames; ++i) engine::RenderPipeline::Render();
    // The division keeps fractions: a single allocation in the 50 frames gives 0.02, already over
    // the limit of 0.
    const double perFrame = double(benchsupport::AllocationCount() - before) / kFrames;
    engine::World::Reset();
    return perFrame;
}

void BM_SteadyFrames(benchmark::State& state) {
    // The feature is given raw pointers, so the shaders are owned here, outside the loop, and
    // outlive the frames drawn in it.
    auto frustums = std::make_unique<engine::ComputeShader>("Frustums", std::vector<std::string>{"CSMain"});
    auto culling = std::make_unique<engine::ComputeShader>("Culling", std::vector<std::string>{"CSMain"});
    for (auto _ : state) {
        tiledAllocations = SteadyAllocations([&](engine::ScriptableRendererData& data) {
            auto* f = data.AddFeature<ForwardPlusRenderFeature>();
            f->m_targetPrecomputeFrustumsCS = frustums.get();
            f->m_targetForwardPlusLightCullingCS = culling.get();
        });
        zBinAllocations = SteadyAllocations([](engine::ScriptableRendererData& data) {
            data.AddFeature<ForwardPlusWithZBiningRenderFeature>()->jobs = &Workers();
        });
    }
}
// One iteration is enough, because SteadyAllocations repeats the frames itself and the result is
// the counts, not the time.
BENCHMARK(BM_SteadyFrames)->Iterations(1);

void Setup() {
    benchsupport::Compare("forward+ depth bins and tile masks, 128 lights at 1920x1080, 8 workers against 1",
                          "BM_ZBinTables", "BM_ZBinTablesOneWorker", 0.5);
    // The lambda reads the variable when it is called; passing the value here would fix it at what
    // it holds during Setup.
    benchsupport::Measure(
        "forward+ tiled allocations per steady frame", [] { return tiledAllocations; }, "allocations",
        benchsupport::AtMost(0));
    benchsupport::Measure(
        "forward+ depth-bin allocations per steady frame", [] { return zBinAllocations; }, "allocations",
        benchsupport::AtMost(0));
}

}  // namespace

YARV_BENCH_MAIN(Setup)
