// A battle's per-frame actor parameter writes: 50 actors of 10 renderers with 2 materials each, every actor
// given 4 rim parameters a frame (one of them twice, as a script and a timeline both may) and then flushed by
// its frame step. Shows the time of such a frame, that a steady frame allocates nothing, and that the queue
// holds one write per parameter however often it was set.

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <memory>
#include <string>
#include <vector>

#include "actor/core/ActorCtrl.h"
#include "bench/support/BenchReport.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/render/CameraRig.h"

namespace {

using YarvGame::Actor::ActorCtrl;

constexpr int kActors = 50;
constexpr int kRenderers = 10;
constexpr int kParameters = 4;

struct Battle {
    Battle() {
        shader = engine::Shader::Create("Char", {"UniversalForward"});
        shader->AddFloat("_ActorRimWidth")
            .AddFloat("_ActorRimIntensity")
            .AddFloat("_ActorRimBlend")
            .AddVector("_ActorRimColor");
        for (int m = 0; m < 2; ++m) mats.push_back(engine::Material::Create(fmt::format("m{}", m), shader.get()));
        for (int a = 0; a < kActors; ++a) {
            auto* root = engine::SceneObject::Create("actor" + std::to_string(a));
            auto* model = engine::SceneObject::Create("Model", root->transform());
            for (int r = 0; r < kRenderers; ++r) {
                auto* renderer = engine::SceneObject::Create(fmt::format("r{}", r), model->transform())
                                     ->AddComponent<engine::SkinnedMeshRenderer>();
                for (auto& m : mats) renderer->sharedMaterials.emplace_back(m.get());
            }
            actors.push_back(root->AddComponent<ActorCtrl>());
        }
    }
    void Queue(float t) {
        for (ActorCtrl* actor : actors) {
            actor->SetRimWidth(t * 0.5f);
            actor->SetRimWidth(t);
            actor->SetRimIntensity(1.0f - t);
            actor->SetRimBlend(t);
            actor->SetRimColor(glm::vec4(t, 0.0f, 0.0f, 1.0f));
        }
    }
    void Flush() {
        for (ActorCtrl* actor : actors) actor->OnUpdate(0.016f);
    }
    void Frame(float t) {
        Queue(t);
        Flush();
    }

    std::unique_ptr<engine::Shader> shader;
    std::vector<std::unique_ptr<engine::Material>> mats;
    std::vector<ActorCtrl*> actors;
};

Battle& TheBattle() {
    static Battle battle;
    return battle;
}

void BM_ActorParameterFrame(benchmark::State& state) {
    Battle& battle = TheBattle();
    float t = 0;
    for (auto _ : state) {
        battle.Frame(t);
        t = t > 1.0f ? 0.0f : t + 0.01f;
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kActors * kRenderers * 2 * kParameters);
}
BENCHMARK(BM_ActorParameterFrame);

double AllocationsPerSteadyFrame() {
    Battle& battle = TheBattle();
    battle.Frame(0.0f);  // the first frame gives every renderer its copies and every name its queue entry
    constexpr int frames = 100;
    const uint64_t before = benchsupport::AllocationCount();
    for (int i = 0; i < frames; ++i) battle.Frame(float(i) / frames);
    return double(benchsupport::AllocationCount() - before) / frames;
}

double QueuedWritesPerParameter() {
    Battle& battle = TheBattle();
    battle.Queue(0.3f);
    size_t queued = 0;
    for (ActorCtrl* actor : battle.actors) queued += actor->PendingWrites();
    battle.Flush();
    return double(queued) / (kActors * kParameters);
}

void Setup() {
    benchsupport::Measure("heap allocations per steady frame of 50 actors x 10 renderers x 2 materials",
                          AllocationsPerSteadyFrame, "allocations", benchsupport::AtMost(0));
    benchsupport::Measure("queued writes per actor parameter and frame", QueuedWritesPerParameter, "writes",
                          benchsupport::AtMost(1));
}

}  // namespace

YARV_BENCH_MAIN(Setup)
