// A baked effect of ten particle systems built from pooled instances and released again, beside bare pool
// spawns and returns of the same ten instances; and the heap allocations of a build and release once the
// pooled instances and the player's lists have held the effect before.

#include <memory>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "assets/pool/PoolModule.h"
#include "assets/pool/SceneObjectPool.h"
#include "bench/support/BenchReport.h"
#include "effects/particles/ParticleSystemSerializedMgr.h"
#include "actor/particles/ParticleSystemPlayer.h"
#include "actor/particles/ParticleSystemPool.h"
#include "engine/core/SceneObject.h"
#include "foundation/zip/ZipHelper.h"

using namespace engine;
using namespace YarvGame::Effects;

namespace {

// Sizes the pool request, the baked records, the player's entries and the spawn list alike, so
// both benchmarks handle the same number of instances.
constexpr int kSystems = 10;

struct Stage {
    Stage() {
        SceneObject* holder = SceneObject::Create("PoolModule");
        auto* pools = holder->AddComponent<YarvGame::PoolModule>();
        SceneObject* prefab = SceneObject::CreateTemplate("ParticleSystemTemplate01");
        prefab->AddComponent<ParticleSystem>();
        prefab->AddComponent<ParticleSystemRenderer>();
        pool = pools->CreatePool("ParticleSystemTemplate01", prefab, kSystems, false,
                                 SceneObject::Create("ParticleSystemRoot"), 50);
        // The entries built below all set applyActiveColorSpace, so the player's builds are meant
        // to draw on the very pool that SpawnAndReturn uses directly.
        ParticleSystemPool::SetPoolDictTest({{PSTemplateType::ApplyActiveColorSpace, pool}});

        // Each system with the modules an authored effect tends to use, one record after the other.
        SceneObject* source = SceneObject::Create("Source");
        auto* s = source->AddComponent<ParticleSystem>();
        auto* r = source->AddComponent<ParticleSystemRenderer>();
        s->colorOverLifetime.enabled = true;
        s->sizeOverLifetime.enabled = true;
        s->rotationOverLifetime.enabled = true;
        s->subEmitters.enabled = true;
        s->main.playOnAwake = true;
        std::vector<uint8_t> all;
        std::vector<std::pair<int32_t, int32_t>> ranges;
        for (int i = 0; i < kSystems; ++i) {
            auto w = ParticleSystemSerializedMgr::SerializeParticleSystem(s, r);
            // Taken before the append, so each range is half-open and starts where the last one
            // ended: two records of 100 bytes would give (0, 100) and (100, 200).
            const auto start = int32_t(all.size());
            // Copies just the first Length() bytes, the part the writer reports as written, so
            // that no spare buffer space gets between records.
            all.insert(all.end(), w.GetAllBytes().begin(), w.GetAllBytes().begin() + ptrdiff_t(w.Length()));
            ranges.emplace_back(start, int32_t(all.size()));
        }
        SceneObject* fx = SceneObject::Create("Fx");
        player = fx->AddComponent<ParticleSystemPlayer>();
        player->md5 = "bench";
        // Encoded once, after all records are joined: the ranges count raw bytes, not Base64
        // characters.
        player->particleData = YarvGame::Zip::Base64Encode(all.data(), all.size());
        material = std::make_unique<Material>("m", std::vector<uint8_t>{});
        // The sub-emitter loop further down needs this one finished, because entry i takes the
        // node of entry i + 1: 0 with 1, 2 with 3, up to 8 with 9.
        for (int i = 0; i < kSystems; ++i) {
            ParticleSystemData d;
            d.node = SceneObject::Create(fmt::format("N{}", i), fx->transform())->transform();
            d.startIndex = ranges[size_t(i)].first;
            d.endIndex = ranges[size_t(i)].second;
            d.applyActiveColorSpace = true;
            // The entry gets a plain pointer; the stage keeps ownership, so the material has to
            // outlive every Play.
            d.AddMaterial(material.get());
            d.sortingOrder = i;
            player->particleSystemDatas.push_back(d);
        }
        // Every other system is the sub-emitter of the one before it.
        for (int i = 0; i + 1 < kSystems; i += 2)
            player->particleSystemDatas[size_t(i)].subEmittersDatas.push_back(
                {player->particleSystemDatas[size_t(i + 1)].node, 1, 2, 1.0f});
    }
    // Each Play is matched by a Release, so every round starts from the same state and can be
    // repeated any number of times.
    void BuildAndRelease() {
        player->Play();
        player->Release();
    }
    void SpawnAndReturn() {
        // Takes all ten before returning any; returning each at once could hand out one instance
        // ten times.
        for (int i = 0; i < kSystems; ++i) spawned[size_t(i)] = pool->Spawn(glm::vec3(0.0f), glm::quat(1, 0, 0, 0));
        for (SceneObject* o : spawned) pool->UnSpawn(o);
    }

    YarvGame::SceneObjectPool* pool = nullptr;
    ParticleSystemPlayer* player = nullptr;
    std::unique_ptr<Material> material;
    // Filled with ten null pointers up front, so the timed loop overwrites slots and never grows
    // the vector.
    std::vector<SceneObject*> spawned = std::vector<SceneObject*>(kSystems);
};

// Built on the first call, which callers make before their timed or counted loop, then shared by
// both benchmarks and the allocation count.
Stage& TheStage() {
    static Stage stage;
    return stage;
}

void BM_BuildAndReleaseEffect(benchmark::State& state) {
    Stage& stage = TheStage();
    for (auto _ : state) {
        stage.BuildAndRelease();
        // Makes the compiler treat memory as read here, so the round's writes can't be optimised
        // away.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BuildAndReleaseEffect);

void BM_SpawnAndReturnInstances(benchmark::State& state) {
    Stage& stage = TheStage();
    for (auto _ : state) {
        stage.SpawnAndReturn();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SpawnAndReturnInstances);

double AllocationsPerBuild() {
    Stage& stage = TheStage();
    for (int i = 0; i < 3; ++i) stage.BuildAndRelease();  // the first builds size the lists
    constexpr int builds = 1000;
    // Read after the warm-up rounds, so their allocations stay out of the difference.
    const uint64_t before = benchsupport::AllocationCount();
    for (int i = 0; i < builds; ++i) stage.BuildAndRelease();
    // Converted to double before dividing: one allocation in 1,000 builds gives 0.001, which still
    // exceeds the limit of 0, where integer division would give 0.
    return double(benchsupport::AllocationCount() - before) / builds;
}

void Setup() {
    // The names must match the functions registered with BENCHMARK, since results are looked up by
    // that text.
    benchsupport::Compare("build and release a ten-system baked effect", "BM_BuildAndReleaseEffect",
                          "BM_SpawnAndReturnInstances", 10.0);
    benchsupport::Measure("heap allocations per baked-effect build and release", AllocationsPerBuild, "allocations",
                          benchsupport::AtMost(0));
}

}  // namespace

YARV_BENCH_MAIN(Setup)
