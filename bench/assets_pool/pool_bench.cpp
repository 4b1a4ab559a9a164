// Spawning and returning 10,000 instances of a template tree through a pool, beside instantiating and
// destroying the same template without one.

#include <vector>

#include <benchmark/benchmark.h>

#include "assets/pool/PoolCtrl.h"
#include "assets/pool/SceneObjectPool.h"
#include "bench/support/BenchReport.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"

using namespace engine;

namespace {

constexpr int kInstances = 10000;

// Gives each child a component with a field of its own, so that copying the template involves more
// than bare objects.
struct Spin : Component {
    float speed = 1;
};

// A template as a loaded asset would give it: a root with a controller and a few children.
SceneObject* MakeTemplate() {
    // The finished tree has four objects and four added components, so 10,000 instances come to
    // 40,000 objects.
    SceneObject* root = SceneObject::CreateTemplate("effect");
    root->AddComponent<YarvGame::PoolCtrl>();
    for (int i = 0; i < 3; ++i) {
        SceneObject* child = SceneObject::Create("part", root->transform());
        child->AddComponent<Spin>();
    }
    return root;
}

void BM_PooledSpawnAndReturn(benchmark::State& state) {
    // Clears whatever an earlier benchmark left in the world, so each starts from the same state.
    World::Reset();
    SceneObject* prefab = MakeTemplate();
    SceneObject* parent = SceneObject::Create("pools");
    YarvGame::SceneObjectPool pool("effect", prefab, kInstances, false, parent, false, kInstances);
    std::vector<SceneObject*> out(kInstances);
    // glm takes w first, so this is the identity rotation.
    const glm::quat noTurn(1, 0, 0, 0);
    for (auto _ : state) {
        // All instances are out before the first goes back. Returning each one straight away would
        // let a single instance serve every spawn and hide the cost of a full pool.
        for (int i = 0; i < kInstances; ++i) out[i] = pool.Spawn(glm::vec3(float(i), 0, 0), noTurn);
        for (int i = 0; i < kInstances; ++i) pool.UnSpawn(out[i]);
        benchmark::DoNotOptimize(out.data());
    }
    // A total other than the starting size means that spawning created instances, so the time
    // would no longer be that of pure reuse.
    if (pool.GetAllCount() != kInstances) state.SkipWithError("the pool grew");
    World::Reset();
}
BENCHMARK(BM_PooledSpawnAndReturn)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_InstantiateAndDestroy(benchmark::State& state) {
    World::Reset();
    SceneObject* prefab = MakeTemplate();
    SceneObject* parent = SceneObject::Create("pools");
    std::vector<SceneObject*> out(kInstances);
    for (auto _ : state) {
        for (int i = 0; i < kInstances; ++i) {
            out[i] = Instantiate(prefab, parent->transform(), false);
            // Placed as Spawn places its instance, so both benchmarks include setting a position.
            out[i]->transform()->SetPosition(glm::vec3(float(i), 0, 0));
        }
        // Immediate destruction keeps the cost of removal inside the timed iteration.
        for (int i = 0; i < kInstances; ++i) DestroyImmediate(out[i]);
        benchmark::DoNotOptimize(out.data());
    }
    World::Reset();
}
BENCHMARK(BM_InstantiateAndDestroy)->Unit(benchmark::kMillisecond)->UseRealTime();

void Setup() {
    benchsupport::Compare("spawn and return 10000 pooled instances", "BM_PooledSpawnAndReturn/real_time",
                          "BM_InstantiateAndDestroy/real_time", 0.2);
}

}  // namespace

YARV_BENCH_MAIN(Setup)
