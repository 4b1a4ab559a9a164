// A panel full of glitch effects: 128 enabled instances of each of the six classes (every parameter row
// taken), stepped one frame at a time with their per-frame work and the parameter upload; the same for
// each class alone, to show where the time goes; and the heap allocations such a frame makes once the
// material copies and noise textures exist.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/support/BenchReport.h"
#include "effects/level/UIEffectResourceData.h"
#include "effects/ui_glitch/UIGlitchEffects.h"
#include "engine/core/Player.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace {

using namespace YarvGame::UI::Effect;

// Which classes a panel holds: all six, or one.
enum Only { kAll = -1, kDS, kSLJ, kDSSLJ, kLB, kSAM, kUB };

// The panel owns the shaders, the base material and the resource, and the elements hold handles
// made from their raw addresses. It must therefore stay alive while frames are stepped.
struct Panel {
    explicit Panel(int only) {
        baseShader = engine::Shader::Create("UI/Default", {""});
        base = engine::Material::Create("UIBase", baseShader.get());
        for (const char* name : {"GlitchDigitalStripe", "GlitchScanLineJitter", "GlitchDigitalStripeAndScanlineJitter",
                                 "GlitchScanLineJitterAndLineBlock", "ScanAndMosaic", "GlitchUber"}) {
            auto shader = engine::Shader::Create(name, {"Effect", "UIEffectPost"});
            shader->AddTexture("_ParamTex").AddTexture("_NoiseTex");
            // The handle is taken before the move below empties the local pointer. Moving a
            // unique_ptr leaves the shader at its address, so the handle still points to it.
            resource.shaderRes.push_back({name, engine::Handle<engine::Shader>(shader.get())});
            shaders.push_back(std::move(shader));
        }
        canvas = engine::SceneObject::Create("Canvas");
        canvas->SetLayer(5);
        canvas->AddComponent<engine::RectTransform>();
        canvas->AddComponent<engine::Canvas>()->additionalShaderChannels =
            engine::AdditionalCanvasShaderChannels::TexCoord1;
        auto wanted = [only](int kind) { return only == kAll || only == kind; };
        // With kAll each pass adds one element of every class, so the classes are interleaved
        // under the canvas and total 128 * 6 = 768.
        for (int i = 0; i < 128; ++i) {
            if (wanted(kDS)) Add<UIGlitchDigitalStripe>();
            if (wanted(kSLJ)) Add<UIGlitchScanLineJitter>();
            if (wanted(kDSSLJ)) Add<UIGlitchDigitalStripeAndScanlineJitter>();
            if (wanted(kLB)) Add<UIGlitchScanLineJitterAndLineBlock>();
            if (wanted(kSAM)) Add<UIScanAndMosaic>();
            if (wanted(kUB)) Add<UIGlitchUber>();
        }
    }
    template <class T>
    void Add() {
        engine::SceneObject* o = engine::SceneObject::Create("Element", canvas->transform());
        o->SetLayer(5);
        // The element stays inactive while it is assembled, so the effect first becomes active
        // with its material and Resource already set.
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

// One panel at a time: a new one empties the world first.
Panel& ThePanel(int only) {
    static std::unique_ptr<Panel> panel;
    // No Only value is -2, so the first call always builds a panel, even for kAll, which is -1.
    static int current = -2;
    if (current != only) {
        // The old panel and the world go before the new panel is made. If the reset came after
        // make_unique, it would wipe out the objects just created.
        panel.reset();
        engine::World::Reset();
        panel = std::make_unique<Panel>(only);
        current = only;
    }
    return *panel;
}

void BM_GlitchPanelFrame(benchmark::State& state) {
    // Building the panel here, ahead of the loop, keeps its setup out of the frame time.
    ThePanel(int(state.range(0)));
    for (auto _ : state) engine::Player::Step(1.0f / 60.0f);
    // These counts follow from the 128 passes in Panel and have to change along with them.
    state.SetItemsProcessed(int64_t(state.iterations()) * (state.range(0) == kAll ? 768 : 128));
}
BENCHMARK(BM_GlitchPanelFrame)->Arg(kAll)->Arg(kDS)->Arg(kSLJ)->Arg(kDSSLJ)->Arg(kLB)->Arg(kSAM)->Arg(kUB);

// The benchmark library appends the argument to the name, so kAll is looked up as
// "BM_GlitchPanelFrame/-1" and kDS as "BM_GlitchPanelFrame/0".
double MicrosPerFrame(int only) {
    return benchsupport::NanosPerIteration("BM_GlitchPanelFrame/" + std::to_string(only)) / 1000.0;
}

double AllocationsPerFrame() {
    ThePanel(kAll);
    // Ten frames run first so that material copies and noise textures made on early frames aren't
    // counted.
    for (int i = 0; i < 10; ++i) engine::Player::Step(1.0f / 60.0f);
    constexpr int frames = 300;
    const uint64_t before = benchsupport::AllocationCount();
    for (int i = 0; i < frames; ++i) engine::Player::Step(1.0f / 60.0f);
    return double(benchsupport::AllocationCount() - before) / frames;
}

void Setup() {
    benchsupport::Measure(
        "frame of 128 instances of each of the six glitch effects", [] { return MicrosPerFrame(kAll); }, "us",
        benchsupport::AtMost(20));
    // Indexed by the enum value, so the order must follow kDS = 0 to kUB = 5.
    const char* names[] = {"digital stripe",         "scan-line jitter", "stripe and jitter",
                           "jitter and line blocks", "scan and mosaic",  "all-in-one"};
    // Each lambda captures its own copy of kind, so it keeps the right class after the loop moves
    // on. Only the full panel has a time limit; the single classes are just reported.
    for (int kind = kDS; kind <= kUB; ++kind)
        benchsupport::Measure(
            std::string("frame of 128 ") + names[kind] + " effects", [kind] { return MicrosPerFrame(kind); }, "us");
    benchsupport::Measure("heap allocations per frame of 768 glitch effects", AllocationsPerFrame, "allocations",
                          benchsupport::AtMost(0));
}

}  // namespace

YARV_BENCH_MAIN(Setup)
