// A steady frame of three cameras (scene, UI, preview) on the game's renderers over 1,000 renderers, with
// the interface features' mirror flip and both glitch post passes on, distortion, refraction, the effect
// depth copy, the transparent depth for depth of field and the sun's light shafts asked for, and the scene
// renderer's depth-binned Forward+ light lists (the sun is the main light: no punctual light to bin), against a bare
// filter-and-sort of the same renderers for the same eighteen draws. Goals: no allocation in a steady frame,
// under twice the bare work.

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/BenchReport.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/layers/LayerMask.h"
#include "engine/log/Log.h"
#include "engine/render/CameraRig.h"
#include "engine/render/PostProcessing.h"
#include "engine/render/RenderPipeline.h"
#include "engine/render/RenderSettings.h"
#include "engine/ui/Screen.h"
#include "render/distortion/DepthFeatures.h"
#include "render/distortion/DistortionPassFeature.h"
#include "render/install/Install.h"
#include "render/ui/UIFeature.h"
#include "render/volumes/Volumes.h"

namespace {

constexpr int kRenderers = 1000;
const char* const kModes[] = {"UniversalForward", "Character", "SceneEffect", "SceneFog", "Darken"};

std::map<std::string, std::unique_ptr<engine::Shader>> shaders;
std::map<std::string, std::unique_ptr<engine::Material>> materials;

engine::Material* MaterialOf(const std::string& mode, bool transparent) {
    const std::string key = mode + (transparent ? "T" : "O");
    auto& m = materials[key];
    if (!m) {
        std::vector<std::string> passes{mode};
        if (!transparent) passes.push_back("DepthOnly");
        shaders[key] = engine::Shader::Create(key, passes, transparent ? 3000 : 2000);
        m = engine::Material::Create(key, shaders[key].get());
    }
    return m.get();
}

void Build() {
    engine::World::Reset();
    engine::Log::ClearSinks();
    engine::LayerMask::Reset();
    engine::LayerMask::SetLayerName(8, "Character");
    engine::LayerMask::SetLayerName(9, "EffectSkill");
    engine::LayerMask::SetLayerName(12, "3DUI");
    engine::Screen::SetSize(1920, 1080);
    render::BuildRenderers(engine::RenderPipelineAsset::Current());
    YarvGame::Rendering::UIFeature::enableFlip = true;
    YarvGame::Rendering::UIEffectPostManager::Instance().Require(false);
    YarvGame::Rendering::UIEffectPostManager::Instance().Require(true);
    YarvGame::Rendering::DistortionPassFeature::count = 1;
    YarvGame::Rendering::DistortionPassFeature::refractionCount = 1;
    YarvGame::Rendering::EffectCopyDepthFeature::enable = true;
    engine::DepthOfField::Current().mode = engine::DepthOfFieldMode::Bokeh;
    auto* sun = engine::SceneObject::Create("Sun")->AddComponent<engine::Light>();
    engine::RenderSettings::sun = engine::Handle<engine::Light>(sun);
    auto* shafts = engine::SceneObject::Create("Shafts")->AddComponent<YarvGame::Rendering::LightSettingVolume>();
    shafts->useVolumetricLighting = true;
    shafts->GetParameterList();
    const int layers[] = {0, 8, 9};
    for (int i = 0; i < kRenderers; ++i) {
        auto* go = engine::SceneObject::Create(fmt::format("R{}", i));
        go->SetLayer(layers[i % 3]);
        go->transform()->SetLocalPosition({float(i % 17), float(i % 5), float((i * 37) % 101)});
        go->AddComponent<engine::Renderer>()->sharedMaterials.emplace_back(MaterialOf(kModes[i % 5], (i / 5) % 2 == 1));
    }
    const std::pair<int32_t, engine::CameraType> cameras[] = {
        {0, engine::CameraType::Game}, {1, engine::CameraType::Game}, {0, engine::CameraType::Preview}};
    float depth = 0;
    for (auto [index, type] : cameras) {
        auto* go = engine::SceneObject::Create("Camera");
        auto* camera = go->AddComponent<engine::Camera>();
        camera->depth = depth++;
        camera->cameraType = type;
        go->AddComponent<engine::CameraRenderSettings>()->rendererIndex = index;
    }
}

double steadyAllocations = -1;

void BM_RenderFrame(benchmark::State& state) {
    Build();
    for (int i = 0; i < 10; ++i) engine::RenderPipeline::Render();
    const uint64_t before = benchsupport::AllocationCount();
    int frames = 0;
    for (auto _ : state) {
        engine::RenderPipeline::Render();
        ++frames;
    }
    steadyAllocations = frames ? double(benchsupport::AllocationCount() - before) / frames : -1;
    engine::World::Reset();
}
BENCHMARK(BM_RenderFrame);

// The same renderers as plain records, and the draws the frame makes: per draw the tags, queue range,
// layers and order.
struct Plain {
    int layer;
    int queue;
    int tag;
    float distance;
    int serial;
};
struct Draw {
    std::vector<int> tags;
    bool transparent;
    int layerMask;
};

void BM_BareFilterAndSort(benchmark::State& state) {
    std::vector<Plain> renderers;
    const int layers[] = {0, 8, 9};
    for (int i = 0; i < kRenderers; ++i) {
        const float z = float((i * 37) % 101);
        renderers.push_back({layers[i % 3], (i / 5) % 2 ? 3000 : 2000, i % 5, z * z, i});
    }
    // Tags: 0 forward, 1 character, 2 effect, 3 fog, 4 darken, 5 depth-only, 6 interface modes, 7 glitch.
    const int all = -1, noEffectSkill = ~(1 << 9);
    (void)noEffectSkill;
    // The depth pre-pass, opaques, fog, transparents, distortion (tag 8) and transparent depth for depth of field.
    const Draw scene[] = {{{5}, false, all},      {{0, 1, 2}, false, all}, {{3}, true, all},
                          {{0, 1, 2}, true, all}, {{8}, true, all},        {{5}, true, all}};
    // The 3D interface, its glitch pass, the flat interface and its glitch pass.
    const Draw ui[] = {{{0, 2, 6}, true, 1 << 12}, {{7}, true, all}, {{0, 2, 6}, true, 1 << 5}, {{7}, true, all}};
    std::vector<Draw> draws(std::begin(scene), std::end(scene));              // scene camera
    draws.insert(draws.end(), std::begin(scene) + 1, std::begin(scene) + 4);  // UI camera
    draws.insert(draws.end(), std::begin(ui), std::end(ui));
    // The preview camera: distortion is queued but draws nothing for it.
    draws.insert(draws.end(), std::begin(scene), std::begin(scene) + 4);
    draws.push_back(scene[5]);
    std::vector<const Plain*> picked;
    picked.reserve(kRenderers);
    for (auto _ : state) {
        for (const Draw& d : draws) {
            picked.clear();
            for (const Plain& r : renderers) {
                if (!(d.layerMask & (1 << r.layer))) continue;
                if ((r.queue > 2500) != d.transparent) continue;
                const int tag = d.tags[0] == 5 ? (r.queue <= 2500 ? 5 : -1) : r.tag;
                if (std::find(d.tags.begin(), d.tags.end(), tag) == d.tags.end()) continue;
                picked.push_back(&r);
            }
            std::sort(picked.begin(), picked.end(), [&](const Plain* a, const Plain* b) {
                if (a->queue != b->queue) return a->queue < b->queue;
                if (a->distance != b->distance)
                    return d.transparent ? a->distance > b->distance : a->distance < b->distance;
                return a->serial < b->serial;
            });
            benchmark::DoNotOptimize(picked.data());
        }
    }
}
BENCHMARK(BM_BareFilterAndSort);

void Setup() {
    benchsupport::Compare("render frame of three cameras over 1000 renderers", "BM_RenderFrame", "BM_BareFilterAndSort",
                          2.0);
    benchsupport::Measure(
        "render allocations per steady frame", [] { return steadyAllocations; }, "allocations",
        benchsupport::AtMost(0));
}

}  // namespace

YARV_BENCH_MAIN(Setup)
