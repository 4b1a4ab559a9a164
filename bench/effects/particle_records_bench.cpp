// Applying one particle system's record of about 3 KB to a pooled system and its renderer, beside a plain
// copy of the same bytes; and the heap allocations an apply makes once the pooled system has held such a
// record before.

#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/support/BenchReport.h"
#include "effects/particles/ParticleSystemSerializedMgr.h"
#include "engine/particles/ParticleSystem.h"

using namespace engine;
using namespace YarvGame::Effects;

namespace {

// A synthetic system is filled with curves and gradients, serialized once, and the resulting bytes
// are then applied over and over to one long-lived system and renderer. Rise, Curved and Gradients
// supply the key lists that give the record its bulk, and Record caches the bytes so that every
// measurement reads the same input. The memcpy benchmark moves exactly those bytes, which makes it
// the floor that the apply time is compared with.
AnimationCurve Rise(int keys) {
    AnimationCurve c;
    for (int i = 0; i < keys; ++i) c.AddKey({float(i) / float(keys), float(i * i), 0.5f, 0.5f});
    return c;
}

// The upper curve gets one key more than the lower, so the two lists differ in length. Curved(2)
// carries 2 + 3 = 5 keys.
MinMaxCurve Curved(int keys) {
    MinMaxCurve m;
    m.mode = CurveMode::TwoCurves;
    m.curveMin = Rise(keys);
    m.SetCurve(Rise(keys + 1));
    return m;
}

MinMaxGradient Gradients(int keys) {
    Gradient g;
    g.colorKeys.resize(size_t(keys));
    g.alphaKeys.resize(size_t(keys));
    // Colour rises while alpha falls over the same times. With 4 keys the times are 0, 0.25, 0.5
    // and 0.75, and the alphas 1, 0.75, 0.5 and 0.25.
    for (int i = 0; i < keys; ++i) {
        g.colorKeys[size_t(i)] = {Color(float(i) / float(keys)), float(i) / float(keys)};
        g.alphaKeys[size_t(i)] = {1.0f - float(i) / float(keys), float(i) / float(keys)};
    }
    MinMaxGradient m;
    m.mode = MinMaxGradientMode::TwoGradients;
    m.SetGradient(g);
    m.gradientMin = g;
    return m;
}

// An effect's system with the modules an authored effect tends to use.
std::vector<uint8_t> MakeRecord() {
    ParticleSystem s;
    ParticleSystemRenderer r;
    s.main.startColor = Gradients(3);
    s.main.startLifetime = Curved(2);
    s.main.startSize = Curved(2);
    s.emission.SetBurstCount(2);
    s.colorOverLifetime = {true, Gradients(4)};
    s.sizeOverLifetime.enabled = true;
    s.sizeOverLifetime.size = Curved(3);
    s.rotationOverLifetime.enabled = true;
    s.forceOverLifetime.enabled = true;
    s.textureSheetAnimation.enabled = true;
    s.textureSheetAnimation.frameOverTime = Curved(2);
    s.trails.enabled = true;
    s.trails.widthOverTrail = Curved(2);
    ParticleSystemWriter w = ParticleSystemSerializedMgr::SerializeParticleSystem(&s, &r);
    // The copy stops at Length() and not at the end of GetAllBytes(), so it holds only what was
    // written.
    return {w.GetAllBytes().begin(), w.GetAllBytes().begin() + static_cast<ptrdiff_t>(w.Length())};
}

const std::vector<uint8_t>& Record() {
    static const std::vector<uint8_t> record = MakeRecord();
    return record;
}

// The system and renderer stay alive between applies, so lists grown by one apply can be used
// again by the next.
struct Pooled {
    ParticleSystem system;
    ParticleSystemRenderer renderer;
    void Apply(const std::vector<uint8_t>& record) {
        // Each apply needs a new reader, so that reading starts at the front of the record again.
        ParticleSystemReader reader(record);
        ParticleSystemSerializedMgr::DeserializeParticleSystem(&system, &renderer, &reader);
    }
};

void BM_ApplyRecord(benchmark::State& state) {
    Pooled pooled;
    const auto& record = Record();
    for (auto _ : state) {
        pooled.Apply(record);
        // Passing the address out and then clobbering memory makes the compiler assume the system
        // is read, so it can't drop the writes.
        benchmark::DoNotOptimize(&pooled.system);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(record.size()));
}
BENCHMARK(BM_ApplyRecord);

void BM_CopyRecord(benchmark::State& state) {
    const auto& record = Record();
    // The target is allocated before the loop, leaving only the memcpy to be timed.
    std::vector<uint8_t> into(record.size());
    for (auto _ : state) {
        std::memcpy(into.data(), record.data(), record.size());
        benchmark::DoNotOptimize(into.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(record.size()));
}
BENCHMARK(BM_CopyRecord);

double AllocationsPerApply() {
    Pooled pooled;
    const auto& record = Record();
    // Without these untimed applies, the first growth of the lists would count against the limit
    // of zero.
    for (int i = 0; i < 3; ++i) pooled.Apply(record);  // the first applies size the lists
    constexpr int applies = 1000;
    const uint64_t before = benchsupport::AllocationCount();
    for (int i = 0; i < applies; ++i) pooled.Apply(record);
    return double(benchsupport::AllocationCount() - before) / applies;
}

void Setup() {
    benchsupport::Measure(
        "particle record size", [] { return double(Record().size()); }, "bytes");
    benchsupport::Compare("apply a particle record to a pooled system", "BM_ApplyRecord", "BM_CopyRecord", 20.0);
    benchsupport::Measure("heap allocations per particle record applied", AllocationsPerApply, "allocations",
                          benchsupport::AtMost(0));
}

}  // namespace

YARV_BENCH_MAIN(Setup)
