// The material value engine on its own: 50 renderers of 3 materials each, a clip of 10 float and colour
// operations and a second clip over it, both driven every frame along rising curves, against a bare loop that
// lerps the same values from the same starts and writes them to the same materials. And the engine's heap
// allocations per steady frame, once both clips have been entered.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/support/BenchReport.h"
#include "engine/assets/AssetTypes.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/playables/Playable.h"
#include "engine/render/CameraRig.h"
#include "tracks/material/MaterialValueCtrl.h"

namespace {

// Compares the material value engine with a plain loop that does the same arithmetic, and counts
// the engine's allocations per frame. Scene builds 150 materials on 50 renderers, hands them to
// the engine and enters two clips that write the same ten properties. Its Frame moves both clips'
// times and lets the engine process the first clip, then the second. The bare loop borrows the
// Scene for its materials, operations and clock but never calls Frame, so the engine does no work
// per iteration there.
constexpr int kRenderers = 50;
constexpr int kMaterials = 3;
constexpr int kOperations = 10;
constexpr double kDuration = 10.0;
constexpr double kStep = 0.016;

using YarvTimeline::MaterialOperationData;
using YarvTimeline::MaterialOperationType;
using YarvTimeline::MatValueType;

// A clip's playable carries nothing the engine reads but its time and duration.
struct Clip : engine::PlayableBehaviour {};

// Both the operations and the shader take their property names from here, which is what ties
// operation i to property i.
std::string Prop(int i) { return "_P" + std::to_string(i); }

// Even operations are floats and odd ones colours. With scale 1 the floats aim at 1, 3, 5, 7 and
// 9, with scale 2 at twice that, so the two clips pull each property towards different values.
std::vector<MaterialOperationData> Operations(float scale) {
    std::vector<MaterialOperationData> ops;
    for (int i = 0; i < kOperations; ++i) {
        MaterialOperationData op(MaterialOperationType::SetValue);
        op.shaderProperty = Prop(i);
        op.valueType = i % 2 ? MatValueType::COLOR : MatValueType::FLOAT;
        op.floatValue = scale * (i + 1);
        op.colorValue = glm::vec4(scale, 0.5f, 0.25f, 1.0f);
        // The weight equals the normalised time, so the written values change from frame to frame
        // instead of settling.
        op.factorCurve = engine::AnimationCurve::Linear(0, 0, 1, 1);
        ops.push_back(op);
    }
    return ops;
}

struct Scene {
    // The Scene owns the shader and materials while the renderers refer to them. The destructor
    // body resets the world before any member is destroyed, and members go in reverse order, so
    // the materials outlive the renderers and the shader outlives the materials.
    std::unique_ptr<engine::Shader> shader;
    std::vector<std::unique_ptr<engine::Material>> materials;
    engine::PlayableGraph graph;
    engine::Playable first, second;
    std::vector<MaterialOperationData> firstOps = Operations(1), secondOps = Operations(2);
    YarvTimeline::MaterialValueCtrl values;
    double time = 0;

    Scene() {
        engine::World::Reset();
        shader = engine::Shader::Create("Char/Bench", {"UniversalForward"});
        for (int i = 0; i < kOperations; ++i) {
            // Must keep the same odd and even split as Operations, or a colour operation would
            // meet a float property.
            if (i % 2)
                shader->AddColor(Prop(i));
            else
                shader->AddFloat(Prop(i));
        }
        YarvTimeline::RendererMaterials renderers;
        for (int r = 0; r < kRenderers; ++r) {
            auto* renderer = engine::SceneObject::Create(fmt::format("R{}", r))->AddComponent<engine::MeshRenderer>();
            for (int m = 0; m < kMaterials; ++m) {
                materials.push_back(engine::Material::Create("M", shader.get()));
                renderer->sharedMaterials.emplace_back(materials.back().get());
            }
            renderers[renderer->GetInstanceID()] = {engine::Handle<engine::Renderer>(renderer),
                                                    renderer->sharedMaterials};
        }
        first = graph.CreatePlayable(std::make_unique<Clip>(), 0);
        second = graph.CreatePlayable(std::make_unique<Clip>(), 0);
        first.SetDuration(kDuration);
        second.SetDuration(kDuration);
        // The engine is given the renderers first, then the clips in the order in which Frame
        // processes them. Each clip passes the same operation vector here and in ProcessFrame.
        values.OnFirstFrame(renderers, nullptr, false);
        values.OnEnterClip(firstOps);
        values.OnEnterClip(secondOps);
    }
    ~Scene() { engine::World::Reset(); }

    void Frame() {
        time += kStep;
        // Wraps after about 625 steps without entering the clips again. The second clip runs at
        // half speed, so it gets no further than the middle of its curve.
        if (time >= kDuration) time = 0;
        first.SetTime(time);
        second.SetTime(time * 0.5);
        values.ProcessFrame(first, firstOps);
        values.ProcessFrame(second, secondOps);
    }
};

void BM_ValueEngineTwoClips(benchmark::State& state) {
    Scene scene;
    for (auto _ : state) scene.Frame();
}
BENCHMARK(BM_ValueEngineTwoClips);

// What the engine does at the least: the same lerps from the same starts, written every frame.
void BM_BareLerpAndWrite(benchmark::State& state) {
    Scene scene;
    // One start per material, all zero, indexed in step with scene.materials.
    std::vector<float> starts(scene.materials.size(), 0.0f);
    for (auto _ : state) {
        scene.time += kStep;
        if (scene.time >= kDuration) scene.time = 0;
        for (int clip = 0; clip < 2; ++clip) {
            const std::vector<MaterialOperationData>& ops = clip ? scene.secondOps : scene.firstOps;
            // At 5 s the first clip has t = 0.5 and the second 0.25.
            const float t = static_cast<float>((clip ? scene.time * 0.5 : scene.time) / kDuration);
            for (const MaterialOperationData& op : ops) {
                const float a = op.factorCurve.Evaluate(t);
                // The curve is read once per operation, outside this loop; an iteration makes 2 x
                // 10 x 150 = 3000 writes.
                for (size_t m = 0; m < scene.materials.size(); ++m) {
                    engine::Material* mat = scene.materials[m].get();
                    // A float aimed at 3 from a start of 0 becomes 1.5 at a = 0.5. A colour starts
                    // from zero in all four channels, so its lerp shrinks to a product.
                    if (op.valueType == MatValueType::FLOAT)
                        mat->SetFloat(op.shaderProperty, starts[m] + a * (op.floatValue - starts[m]));
                    else
                        mat->SetColor(op.shaderProperty, glm::vec4(op.colorValue) * a);
                }
            }
        }
        // Makes the compiler treat the written memory as read, so the writes cannot be dropped.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BareLerpAndWrite);

double AllocationsPerFrame() {
    Scene scene;
    // Warm-up and count together take 400 steps, or 6.4 s, so the clock does not wrap at 10 s
    // within the count.
    for (int i = 0; i < 100; ++i) scene.Frame();
    constexpr int frames = 300;
    const uint64_t before = benchsupport::AllocationCount();
    for (int i = 0; i < frames; ++i) scene.Frame();
    return double(benchsupport::AllocationCount() - before) / frames;
}

void Setup() {
    benchsupport::Compare("material_value_engine_50x3x10_two_clips", "BM_ValueEngineTwoClips", "BM_BareLerpAndWrite",
                          2.0);
    benchsupport::Measure("material_value_engine_steady_frame_allocations", AllocationsPerFrame, "allocations",
                          benchsupport::AtMost(0));
}

}  // namespace

YARV_BENCH_MAIN(Setup)
