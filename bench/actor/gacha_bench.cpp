// The whole 512-cube gacha template stepped through breathing, collapse, return and slice turning, and the
// heap allocations such frames make, scheduling the one transform job included.

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <memory>
#include <string>

#include "actor/gacha/GachaCubeJob.h"
#include "bench/support/BenchReport.h"
#include "engine/audio/AudioEvents.h"
#include "engine/core/Player.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/jobs/TransformJob.h"

using YarvGame::Gacha::GachaCubeJob;
using YarvGame::Gacha::GachaCubeJobState;

namespace {

// Every step advances the scene by this fixed time, so a run does the same work however fast the
// machine is.
constexpr float kFrame = 1.0f / 30.0f;
// Frame() splits this count into four equal parts of 150 frames, or 5 seconds each at kFrame. Keep
// it divisible by four: a remainder would give the last frames a part number of 4, which matches
// neither switch.
constexpr int kFrames = 600;

// The constructor resets the world before it builds its scene, so use one Cube at a time; a second
// one would reset the world under the first.
struct Cube {
    Cube() {
        engine::World::Reset();
        // A fixed seed makes the random draws repeat from run to run, which keeps the figures
        // comparable.
        engine::Random::InitState(5);
        engine::SceneObject* holder = engine::SceneObject::Create("Gacha");
        engine::SceneObject* pre = engine::SceneObject::Create(
            "Pre_MagicCube_03", engine::SceneObject::Create("Root", holder->transform())->transform());
        engine::Transform* layers[3];
        for (int n = 0; n < 3; ++n)
            layers[n] =
                engine::SceneObject::Create("BOX_mofang_TEST_0" + std::to_string(n + 1), pre->transform())->transform();
        for (int x = 0; x < 8; ++x)
            for (int y = 0; y < 8; ++y)
                for (int z = 0; z < 8; ++z) {
                    // The outer shell holds 512 - 216 = 296 cubes and goes to the first layer. The
                    // 216 inner ones are split by the parity of x + y + z, 108 each: 1-1-1 has the
                    // sum 3 and goes to the second layer, 1-1-2 has the sum 4 and goes to the
                    // third.
                    const bool shell = x == 0 || x == 7 || y == 0 || y == 7 || z == 0 || z == 7;
                    engine::Transform* layer = shell ? layers[0] : (x + y + z) % 2 ? layers[1] : layers[2];
                    auto* c = engine::SceneObject::Create(fmt::format("{}-{}-{}", x, y, z), layer);
                    // Subtracting 3.5 centres the block on its parent: the indices 0 to 7 become
                    // -3.5 to 3.5 on each axis.
                    c->transform()->SetLocalPosition({x - 3.5f, y - 3.5f, z - 3.5f});
                }
        set = std::make_shared<GachaCubeJobState>();
        set->awaitAnimatorCurve = engine::AnimationCurve::EaseInOut(0.0f, 0.8f, 1.0f, 1.1f);
        set->awaitAnimatorFloatTime = 0.3f;
        set->awaitToCorrectionTiming = 0.2f;
        set->firstLayerTimeInterval = {0.1f, 1.0f};
        set->secondLayerTimeInterval = {0.2f, 1.2f};
        set->thirdLayerTimeInterval = {0.3f, 1.5f};
        set->triggerTimeInterval = {0.05f, 0.2f};
        set->collapseSpeed = 4.0f;
        set->collapseLessenSpeed = 3.0f;
        set->recoverCollapseTime = 0.2f;
        set->recoverCollapseSpeed = 3.0f;
        set->recoverCollapseOverTime = 2.0f;
        set->recoverCollapseCubeScaleSpeed = 0.02f;
        // Each axis gets slices for layers 0, 3 and 6, nine in all, with delays of 0, 0.3 and 0.6.
        // The rotate setting is used as the state's own construction left it, so it must already
        // exist there.
        for (auto* axis : {&set->rotateSetting->m_axisYSetting, &set->rotateSetting->m_axisXSetting,
                           &set->rotateSetting->m_axisZSetting})
            for (int layer = 0; layer < 8; layer += 3) {
                YarvGame::Gacha::GachaSingleLayerRotateSetting slice;
                slice.m_layer = layer;
                slice.m_loop = 1;
                slice.m_pauseAngle = 90.0f;
                slice.m_Speed = 180.0f;
                slice.m_delayTime = 0.1f * static_cast<float>(layer);
                axis->m_singleLayerSettings.push_back(slice);
            }
        job = holder->AddComponent<GachaCubeJob>();
        // The list holds the very object that Frame() later changes, so its switches reach the job
        // with no further call. The second entry is a copy taken after all values are filled in;
        // both must be in the list before the first step below.
        job->gachaCubeJobStateList = {set, std::make_shared<GachaCubeJobState>(*set)};
        engine::Player::Step(kFrame);  // the build
    }
    // Breathing, collapse, return and turning in four equal parts of the run.
    void Frame(int frame) {
        // With 150 frames a part, frame 149 gives 0, 150 gives 1, 300 gives 2, 450 gives 3, and
        // 600 wraps back to 0. Parts 0 and 2 set the same switches; they differ only in what came
        // before, as part 2 follows a collapse.
        const int part = (frame % kFrames) / (kFrames / 4);
        set->isCollapse = part == 1;
        set->rotateSetting->m_enableRotate = part == 3;
        engine::Player::Step(kFrame);
    }
    std::shared_ptr<GachaCubeJobState> set;
    GachaCubeJob* job = nullptr;
};

// The library may call this several times with growing iteration counts. Each call builds a new
// cube outside the timed loop and starts again at frame 0.
void BM_GachaCubeFrame(benchmark::State& state) {
    auto cube = std::make_unique<Cube>();
    int frame = 0;
    for (auto _ : state) cube->Frame(frame++);
    state.SetItemsProcessed(int64_t(state.iterations()) * 512);
}
BENCHMARK(BM_GachaCubeFrame);

// What the frame itself and the job's scheduling cost in allocations, without the cube: none, as the jobs
// are pooled. It is measured on its own rather than taken off the cube's figure, so that a scheduling that
// starts to allocate shows.
struct NoSteps {
    void Execute(int32_t, engine::Transform&) {}
};
double BaselineAllocationsPerFrame() {
    engine::World::Reset();
    engine::Player::Step(kFrame);
    NoSteps none;
    // The array has as many entries as the cube has transforms, all null. It is built before the
    // counter is read, so its own memory is not counted.
    engine::TransformAccessArray empty(std::vector<engine::Transform*>(512, nullptr));
    const uint64_t before = benchsupport::AllocationCount();
    for (int i = 0; i < kFrames; ++i) {
        engine::Player::Step(kFrame);
        engine::ScheduleTransformJob(none, empty).Complete();
    }
    return double(benchsupport::AllocationCount() - before) / kFrames;
}

double AllocationsPerFrame() {
    Cube cube;
    for (int i = 0; i < 30; ++i) cube.Frame(i);  // first frames: routines and lists settle
    const uint64_t before = benchsupport::AllocationCount();
    // The frame number restarts at 0, so the 600 counted frames cover each of the four parts
    // exactly once. The division is in floating point: a single allocation in the whole run still
    // shows as about 0.0017, above the bound of 0.
    for (int i = 0; i < kFrames; ++i) cube.Frame(i);
    return double(benchsupport::AllocationCount() - before) / kFrames;
}

void Setup() {
    benchsupport::Measure("heap allocations per frame of an empty 512-transform job's scheduling",
                          BaselineAllocationsPerFrame, "allocations", benchsupport::AtMost(0));
    benchsupport::Measure("heap allocations per frame of the 512-cube gacha job, scheduling included",
                          AllocationsPerFrame, "allocations", benchsupport::AtMost(0));
}

}  // namespace

YARV_BENCH_MAIN(Setup)
