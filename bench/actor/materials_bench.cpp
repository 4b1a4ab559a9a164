// An actor's per-frame material writes: 20 renderers of 3 materials each, taken over by the collector, with 4
// writes by material id on each of them every frame (what the material operations do while an effect plays);
// and the heap allocations such a frame makes once the renderers are taken over.

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <memory>
#include <vector>

#include "actor/core/MaterialCollector.h"
#include "bench/support/BenchReport.h"
#include "engine/core/SceneObject.h"
#include "engine/render/CameraRig.h"

namespace {

using YarvGame::Actor::MaterialCollector;

struct Actor {
    Actor() {
        shader = engine::Shader::Create("Char", {"UniversalForward"});
        shader->AddFloat("_Alpha").AddFloat("_Dissolve").AddColor("_RimColor").AddVector("_Offset");
        for (int m = 0; m < 3; ++m) mats.push_back(engine::Material::Create(fmt::format("m{}", m), shader.get()));
        std::vector<engine::Renderer*> renderers;
        for (int r = 0; r < 20; ++r) {
            auto* renderer = engine::SceneObject::Create("r")->AddComponent<engine::SkinnedMeshRenderer>();
            for (auto& m : mats) renderer->sharedMaterials.emplace_back(m.get());
            renderers.push_back(renderer);
        }
        collector = std::make_unique<MaterialCollector>(renderers);
        for (engine::Renderer* r : renderers)
            for (const auto& m : *collector->GetMats(r)) ids.push_back(collector->Add(m.Get()));
    }
    void Frame(float t) {
        for (int32_t id : ids) {
            collector->ModifyProp(id, "_Alpha", t);
            collector->ModifyProp(id, "_Dissolve", 1.0f - t);
            collector->ModifyProp(id, "_RimColor", engine::Color(t, 0, 0, 1));
            collector->ModifyProp(id, "_Offset", glm::vec4(t));
        }
    }

    std::unique_ptr<engine::Shader> shader;
    std::vector<std::unique_ptr<engine::Material>> mats;
    std::unique_ptr<MaterialCollector> collector;
    std::vector<int32_t> ids;
};

Actor& TheActor() {
    static Actor actor;
    return actor;
}

void BM_MaterialWritesPerFrame(benchmark::State& state) {
    Actor& actor = TheActor();
    float t = 0;
    for (auto _ : state) {
        actor.Frame(t);
        t = t > 1.0f ? 0.0f : t + 0.01f;
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(actor.ids.size()) * 4);
}
BENCHMARK(BM_MaterialWritesPerFrame);

double AllocationsPerFrame() {
    Actor& actor = TheActor();
    actor.Frame(0.0f);  // the first writes make the materials' value entries
    constexpr int frames = 200;
    const uint64_t before = benchsupport::AllocationCount();
    for (int i = 0; i < frames; ++i) actor.Frame(float(i) / frames);
    return double(benchsupport::AllocationCount() - before) / frames;
}

void Setup() {
    benchsupport::Measure("heap allocations per frame of 240 material writes by id", AllocationsPerFrame, "allocations",
                          benchsupport::AtMost(0));
}

}  // namespace

YARV_BENCH_MAIN(Setup)
