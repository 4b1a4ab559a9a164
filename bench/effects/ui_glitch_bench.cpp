// A panel full of glitch effects: 128 enabled instances of each of the six classes (every parameter row
// taken), stepped one frame at a time with their per-frame work and the parameter upload; and the heap
// allocations such a frame makes once the material copies and noise textures exist.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/support/BenchReport.h"
#include "effects/level/UIEffectResourceData.h"
#include "effects/ui_glitch/UIGlitchEffects.h"
#include "engine/core/Player.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace {

using namespace YarvGame::UI::Effect;

struct Panel {
    Panel() {
        baseShader = engine::Shader::Create("UI/Default", {""});
        base = engine::Material::Create("UIBase", baseShader.get());
        for (const char* name : {"GlitchDigitalStripe", "GlitchScanLineJitter", "GlitchDigitalStripeAndScanlineJitter",
                                 "GlitchScanLineJitterAndLineBlock", "ScanAndMosaic", "GlitchUber"}) {
            auto shader = engine::Shader::Create(name, {"Effect", "UIEffectPost"});
            shader->AddTexture("_ParamTex").AddTexture("_NoiseTex");
            resource.shaderRes.push_back({name, engine::Handle<engine::Shader>(shader.get())});
            shaders.push_back(std::move(shader));
        }
        canvas = engine::SceneObject::Create("Canvas");
        canvas->SetLayer(5);
        canvas->AddComponent<engine::RectTransform>();
        canvas->AddComponent<engine::Canvas>()->additionalShaderChannels =
            engine::AdditionalCanvasShaderChannels::TexCoord1;
        for (int i = 0; i < 128; ++i) {
            Add<UIGlitchDigitalStripe>();
            Add<UIGlitchScanLineJitter>();
            Add<UIGlitchDigitalStripeAndScanlineJitter>();
            Add<UIGlitchScanLineJitterAndLineBlock>();
            Add<UIScanAndMosaic>();
            Add<UIGlitchUber>();
        }
    }
    template <class T>
    void Add() {
        engine::SceneObject* o = engine::SceneObject::Create("Element", canvas->transform());
        o->SetLayer(5);
        o->SetActive(false);
        o->AddComponent<engine::RectTransform>()->SetSizeDelta({100, 100});
        o->AddComponent<engine::UiImage>()->material = engine::Handle<engine::Material>(base.get());
        T* fx = o->AddComponent<T>();
        fx->Resource = engine::Handle<YarvGame::UIEffectResourceData>(&resource);
        o->SetActive(true);
    }

    std::unique_ptr<engine::Shader> baseShader;
    std::unique_ptr<engine::Material> base;
    std::vector<std::unique_ptr<engine::Shader>> shaders;
    YarvGame::UIEffectResourceData resource;
    engine::SceneObject* canvas = nullptr;
};

Panel& ThePanel() {
    static Panel panel;
    return panel;
}

void BM_GlitchPanelFrame(benchmark::State& state) {
    ThePanel();
    for (auto _ : state) engine::Player::Step(1.0f / 60.0f);
    state.SetItemsProcessed(int64_t(state.iterations()) * 768);
}
BENCHMARK(BM_GlitchPanelFrame);

double MicrosPerFrame() { return benchsupport::NanosPerIteration("BM_GlitchPanelFrame") / 1000.0; }

double AllocationsPerFrame() {
    ThePanel();
    for (int i = 0; i < 10; ++i) engine::Player::Step(1.0f / 60.0f);
    constexpr int frames = 300;
    const uint64_t before = benchsupport::AllocationCount();
    for (int i = 0; i < frames; ++i) engine::Player::Step(1.0f / 60.0f);
    return double(benchsupport::AllocationCount() - before) / frames;
}

void Setup() {
    benchsupport::Measure("frame of 128 instances of each of the six glitch effects", MicrosPerFrame, "us",
                          benchsupport::AtMost(20));
    benchsupport::Measure("heap allocations per frame of 768 glitch effects", AllocationsPerFrame, "allocations",
                          benchsupport::AtMost(0));
}

}  // namespace

YARV_BENCH_MAIN(Setup)
