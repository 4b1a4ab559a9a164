// A masked list of fifty items, each with a particle effect and a nested sorting canvas, moved every frame:
// the time of a frame and the heap allocations of a frame once the first clipping pass has run.

#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "bench/support/BenchReport.h"
#include "engine/assets/AssetTypes.h"
#include "engine/core/Player.h"
#include "engine/core/SceneObject.h"
#include "engine/layers/LayerMask.h"
#include "engine/layers/SortingLayer.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Screen.h"
#include "tools/uicanvas/BuiltInCanvas.h"
#include "ui/root/SortingLayerController.h"
#include "ui/root/UIManager.h"
#include "ui/root/YarvEffectMask.h"

using namespace engine;

namespace {

// Measures a frame in which a masked list of fifty effects moves, both its time and its heap
// allocations. Stage builds the panel, the mask and the items once and runs three frames to warm
// up. Its Frame shifts the mask's node and steps the engine's player loop. The benchmark and the
// allocation count share the one Stage from TheStage, so whichever runs later carries on from the
// position the other left.
constexpr int kItems = 50;

// Gives each node the same layer and a centred 100 by 40 rectangle; callers add what sets the node
// apart.
SceneObject* Node(const std::string& name, Transform* parent) {
    SceneObject* o = SceneObject::Create(name, parent);
    o->SetLayer(LayerMask::NameToLayer("UI"));
    o->AddComponent<RectTransform>()->Set(glm::vec2(0.5f), glm::vec2(0.5f), glm::vec2(0.5f), {0, 0}, {100, 40});
    return o;
}

struct Stage {
    Stage() {
        // The screen size, the sorting layer and the canvas are set up before GetInst first
        // creates the interface root, and the panel's canvas below names that sorting layer.
        Screen::SetSize(2340, 1080);
        SortingLayer::Add("Panel");
        YarvGame::UI::BuiltInCanvas::Register();
        YarvGame::UIManager::GetInst();
        // The property names come from the mask's own constants, so the shader declares exactly
        // the ones the mask refers to.
        shader = Shader::Create("Particles/Masked", {""});
        shader->AddFloat(YarvGame::YarvEffectMask::kStencilProperty)
            .AddFloat(YarvGame::YarvEffectMask::kStencilCompProperty);
        fx = Material::Create("fx", shader.get());
        SceneObject* panel = Node("BagPanel", YarvGame::UIManager::Root());
        auto* canvas = panel->AddComponent<Canvas>();
        canvas->sortingLayerName = "Panel";
        canvas->sortingOrder = 200;
        SceneObject* viewport = Node("Viewport", panel->transform());
        // Kept inactive while the items are added, so that the mask goes live once, with the whole
        // list already below it.
        viewport->SetActive(false);
        mask = viewport->AddComponent<YarvGame::YarvEffectMask>();
        // Each item makes four nodes (item, Fx, Badge and Icon), 200 in all, and the fifty effects
        // start from the same shared material.
        for (int i = 0; i < kItems; ++i) {
            SceneObject* item = Node("Item" + std::to_string(i), viewport->transform());
            item->AddComponent<UiImage>();
            SceneObject* effect = Node("Fx", item->transform());
            effect->AddComponent<ParticleSystem>();
            effect->AddComponent<ParticleSystemRenderer>()->sharedMaterials = {Handle<Material>(fx.get())};
            SceneObject* nested = Node("Badge", item->transform());
            nested->AddComponent<YarvGame::SortingLayerController>();
            Node("Icon", nested->transform())->AddComponent<UiImage>();
        }
        viewport->SetActive(true);
        for (int i = 0; i < 3; ++i) Frame();  // the first passes size the lists and make the copies
    }
    void Frame() {
        // The offset grows by one on each call and is never reset, so the list is at a new place
        // in each frame and no frame can pass as unmoved.
        step += 1.0f;
        mask->transform()->SetLocalPosition({0, step, 0});
        Player::Step(1.0f / 60.0f);
    }

    // Declared before the material made from it, so it is destroyed after it. The mask pointer is
    // borrowed from the viewport node.
    std::unique_ptr<Shader> shader;
    std::unique_ptr<Material> fx;
    YarvGame::YarvEffectMask* mask = nullptr;
    float step = 0.0f;
};

Stage& TheStage() {
    // Built on the first call, which the benchmark makes before its timing loop, so the set-up is
    // not timed.
    static Stage stage;
    return stage;
}

void BM_MovedMaskedListFrame(benchmark::State& state) {
    Stage& stage = TheStage();
    for (auto _ : state) {
        stage.Frame();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MovedMaskedListFrame);

double AllocationsPerFrame() {
    Stage& stage = TheStage();
    constexpr int frames = 200;
    const uint64_t before = benchsupport::AllocationCount();
    // Needs no warm-up of its own, since the Stage constructor has already run three frames.
    for (int i = 0; i < frames; ++i) stage.Frame();
    return double(benchsupport::AllocationCount() - before) / frames;
}

void Setup() {
    benchsupport::Measure("heap allocations per frame of a moved masked list of 50 effects", AllocationsPerFrame,
                          "allocations", benchsupport::AtMost(0));
    benchsupport::Measure(
        "time of a frame of a moved masked list of 50 effects",
        [] { return benchsupport::NanosPerIteration("BM_MovedMaskedListFrame") / 1000.0; }, "us");
}

}  // namespace

YARV_BENCH_MAIN(Setup)
