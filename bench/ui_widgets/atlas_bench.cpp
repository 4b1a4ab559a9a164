// A build that adds one small sprite to a 1024 x 1024 runtime atlas, beside a bare copy of the atlas
// texture's pixels: the build draws only the new sprite but reads the whole target back, so it should
// cost little more than that copy.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/support/BenchReport.h"
#include "engine/core/World.h"
#include "engine/image/ReadableTexture.h"
#include "engine/ui/Graphic.h"
#include "ui_widgets/atlas/Atlas.h"

namespace {

constexpr int kSize = 1024;

void BM_BuildOneSprite(benchmark::State& state) {
    engine::World::Reset();
    auto source = std::make_shared<engine::ReadableTexture>("icons", 64, 64);
    for (auto& b : source->pixels()) b = 0x5a;
    std::vector<std::unique_ptr<engine::TextureSprite>> sprites;
    auto atlas = std::make_unique<RuntimeAtlas::Atlas>(kSize, kSize, 1, engine::TextureFormat::RGBA32);
    int n = 0;
    for (auto _ : state) {
        if (atlas->packer().RectCount() >= 2000) {
            state.PauseTiming();
            atlas->Clear(true);
            sprites.clear();
            state.ResumeTiming();
        }
        std::string name = "s";
        name += std::to_string(n++);
        sprites.push_back(
            std::make_unique<engine::TextureSprite>(std::move(name), source, glm::vec4(0, 0, 16, 16), glm::vec2(0.5f)));
        atlas->AddSprite(sprites.back().get());
        atlas->Build();
        benchmark::DoNotOptimize(atlas->MainTexture()->pixels().data());
    }
    atlas.reset();
    engine::World::Reset();
}
BENCHMARK(BM_BuildOneSprite)->Unit(benchmark::kMicrosecond);

void BM_CopyAtlasTexture(benchmark::State& state) {
    engine::ReadableTexture texture("atlas", kSize, kSize);
    std::vector<uint8_t> copy(texture.pixels().size());
    for (auto _ : state) {
        std::copy(texture.pixels().begin(), texture.pixels().end(), copy.begin());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CopyAtlasTexture)->Unit(benchmark::kMicrosecond);

void Setup() { benchsupport::Compare("atlas_build_one_sprite_1024", "BM_BuildOneSprite", "BM_CopyAtlasTexture", 2.0); }

}  // namespace

YARV_BENCH_MAIN(Setup)
