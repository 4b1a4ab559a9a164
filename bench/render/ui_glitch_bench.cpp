// A panel full of glitch effects: 128 enabled instances of each of the six classes (every parameter row
// taken), stepped one frame at a time with their per-frame work and the parameter upload, beside a bare
// loop that writes the same stripe-noise texels from the same draws; the same frame for each class alone,
// to show where the time goes; and the heap allocations such a frame makes once the material copies and
// noise textures exist.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "bench/support/BenchReport.h"
#include "effects/level/UIEffectResourceData.h"
#include "render/ui_glitch/UIGlitchEffects.h"
#include "engine/audio/AudioEvents.h"
#include "engine/core/Player.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/time/Time.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace {

using namespace YarvGame::UI::Effect;

// Which classes a panel holds: all six, or one.
enum Only { kAll = -1, kDS, kSLJ, kDSSLJ, kLB, kSAM, kUB };

struct Panel {
    explicit Panel(int only) {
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
        auto wanted = [only](int kind) { return only == kAll || only == kind; };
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
        o->SetActive(false);
        o->AddComponent<engine::RectTransform>()->SetSizeDelta({100, 100});
        o->AddComponent<engine::UiImage>()->material = engine::Handle<engine::Material>(base.get());
        T* fx = o->AddComponent<T>();
        fx->Resource = engine::Handle<YarvGame::UIEffectResourceData>(&resource);
        o->SetActive(true);
        if constexpr (std::is_base_of_v<StripeNoiseValues, T>)
            noises.push_back({fx->NoiseTextureWidth(), fx->NoiseTextureHeight(), NoisePeriod(*fx), fx->StripeLength()});
    }

    // What each stripe-noise texture of the panel draws, and how often.
    struct Noise {
        int32_t width, height, period;
        float stripeLength;
    };
    static int32_t NoisePeriod(const UIGlitchDigitalStripe& fx) { return fx.Frequncy(); }
    static int32_t NoisePeriod(const UIGlitchDigitalStripeAndScanlineJitter& fx) {
        return fx.FrequencyOfDigitalStripe();
    }
    static int32_t NoisePeriod(const UIGlitchUber& fx) { return fx.StripeFrequncy(); }

    std::unique_ptr<engine::Shader> baseShader;
    std::unique_ptr<engine::Material> base;
    std::vector<std::unique_ptr<engine::Shader>> shaders;
    YarvGame::UIEffectResourceData resource;
    engine::SceneObject* canvas = nullptr;
    std::vector<Noise> noises;
};

// One panel at a time: a new one empties the world first.
Panel& ThePanel(int only) {
    static std::unique_ptr<Panel> panel;
    static int current = -2;
    if (current != only) {
        panel.reset();
        engine::World::Reset();
        panel = std::make_unique<Panel>(only);
        current = only;
    }
    return *panel;
}

void BM_GlitchPanelFrame(benchmark::State& state) {
    ThePanel(int(state.range(0)));
    for (auto _ : state) engine::Player::Step(1.0f / 60.0f);
    state.SetItemsProcessed(int64_t(state.iterations()) * (state.range(0) == kAll ? 768 : 128));
}
BENCHMARK(BM_GlitchPanelFrame)->Arg(kAll)->Arg(kDS)->Arg(kSLJ)->Arg(kDSSLJ)->Arg(kLB)->Arg(kSAM)->Arg(kUB);

// A channel's value in [0, 255] to its byte, to the nearest and halves to even: one instruction where the
// machine has it, not a library call.
int32_t ToByte(float scaled) {
#if defined(__SSE2__)
    return _mm_cvtss_si32(_mm_set_ss(scaled));
#else
    return int32_t(std::nearbyint(scaled));
#endif
}

// The floor of the panel's frame: its stripe-noise textures written on the frames their periods divide,
// texel by texel from the game's random source, with no effect, material or upload around them. A texel
// takes a draw and keeps the colour while the draw is within the stripe length; past it, four more draws
// make a new colour, each channel rounded to a byte. Not inlined, so that a profile counts it per frame.
[[gnu::noinline]] void BareNoiseFrame(const std::vector<Panel::Noise>& noises,
                                      std::vector<std::vector<uint32_t>>& textures, int64_t frame) {
    engine::RandomSource& random = engine::Random::Source();
    auto color = [&random] {
        uint32_t texel = 0;
        for (int i = 0; i < 4; ++i) texel |= uint32_t(ToByte(random.Closed01() * 255.0f)) << (8 * i);
        return texel;
    };
    for (size_t k = 0; k < noises.size(); ++k) {
        const Panel::Noise& n = noises[k];
        if (n.period == 0 || frame % n.period != 0) continue;
        uint32_t* pixels = textures[k].data();
        uint32_t texel = color();
        for (int32_t y = 0; y < n.height; ++y)
            for (int32_t x = 0; x < n.width; ++x) {
                if (random.Closed01() > n.stripeLength) texel = color();
                pixels[size_t(n.height - 1 - y) * size_t(n.width) + size_t(x)] = texel;
            }
        benchmark::DoNotOptimize(pixels);
    }
    benchmark::ClobberMemory();
}

void BM_BareNoiseLoop(benchmark::State& state) {
    const std::vector<Panel::Noise> noises = ThePanel(kAll).noises;
    std::vector<std::vector<uint32_t>> textures;
    for (const Panel::Noise& n : noises) textures.emplace_back(size_t(n.width) * size_t(n.height));
    int64_t frame = engine::Time::frameCount();
    for (auto _ : state) BareNoiseFrame(noises, textures, ++frame);
}
BENCHMARK(BM_BareNoiseLoop);

double MicrosPerFrame(int only) {
    return benchsupport::NanosPerIteration("BM_GlitchPanelFrame/" + std::to_string(only)) / 1000.0;
}

double AllocationsPerFrame() {
    ThePanel(kAll);
    for (int i = 0; i < 10; ++i) engine::Player::Step(1.0f / 60.0f);
    constexpr int frames = 300;
    const uint64_t before = benchsupport::AllocationCount();
    for (int i = 0; i < frames; ++i) engine::Player::Step(1.0f / 60.0f);
    return double(benchsupport::AllocationCount() - before) / frames;
}

void Setup() {
    // The whole frame in at most six tenths of the time of the bare loop that only writes its noise: on an
    // idle machine, where that loop takes about 33 us, no more than the 20 us the frame was held to before.
    benchsupport::Compare("frame of 128 instances of each of the six glitch effects vs the bare noise loop",
                          "BM_GlitchPanelFrame/-1", "BM_BareNoiseLoop", 0.6);
    benchsupport::Measure(
        "frame of 128 instances of each of the six glitch effects", [] { return MicrosPerFrame(kAll); }, "us");
    const char* names[] = {"digital stripe",         "scan-line jitter", "stripe and jitter",
                           "jitter and line blocks", "scan and mosaic",  "all-in-one"};
    for (int kind = kDS; kind <= kUB; ++kind)
        benchsupport::Measure(
            std::string("frame of 128 ") + names[kind] + " effects", [kind] { return MicrosPerFrame(kind); }, "us");
    benchsupport::Measure("heap allocations per frame of 768 glitch effects", AllocationsPerFrame, "allocations",
                          benchsupport::AtMost(0));
}

}  // namespace

YARV_BENCH_MAIN(Setup)
