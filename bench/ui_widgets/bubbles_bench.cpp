// 300 bubbles on the overlay in 3 sorting layers, each sized by its depth, turned to the camera and
// ordered by depth: a frame with the camera still (one distance per bubble) and one with the camera
// moving (every layer sorted again).

#include <string>

#include <benchmark/benchmark.h>

#include "bench/support/BenchReport.h"
#include "engine/core/Player.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/layers/SortingLayer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Masks.h"
#include "scene/camera/CameraModule.h"
#include "tools/bubbleroot/BuiltInBubbleRoot.h"
#include "tools/camerarig/BuiltInCameraRig.h"
#include "ui_widgets/bubbles/BubbleOrderModule.h"
#include "ui_widgets/bubbles/BubbleOverlay.h"
#include "ui_widgets/bubbles/Bubbles.h"

namespace {

using engine::SceneObject;
using namespace YarvGame::UI;

constexpr int kBubbles = 300;
constexpr int kLayers = 3;

// Builds the whole scene from nothing and returns the camera's transform, so that a caller can
// move the camera between frames. World, singletons and sorting layers are reset first because
// every benchmark and allocation count builds its own scene.
engine::Transform* Build() {
    engine::World::Reset();
    YarvGame::CameraModule::ResetInstance();
    BubbleOrderModule::ResetInstance();
    engine::SortingLayer::Reset();
    tools::BuiltInCameraRig::Register();
    tools::BuiltInBubbleRoot::Register();
    engine::Camera* camera = YarvGame::CameraModule::Instance()->RealCamera();
    // Find's result is used unchecked, so the object has to exist by now; that is why the rig is
    // registered and the camera module created first. With it inactive, the positions set by hand
    // are meant to stay.
    SceneObject::Find("CM Brain")->SetActive(false);
    camera->transform()->SetPosition({0, 0, 0});
    const char* layers[kLayers] = {"Bubble", "Name", "Hp"};
    for (const char* layer : layers) engine::SortingLayer::Add(layer);
    BubbleOrderModule::Instance()->OnStart();
    for (int i = 0; i < kBubbles; ++i) {
        SceneObject* go = SceneObject::Create("Bubble" + std::to_string(i));
        // The object stays inactive until all its components are on it and the canvas mode, layer
        // and AutoOrder are set, so they are switched on together with their final values.
        go->SetActive(false);
        // Twenty columns by fifteen rows, with depths from 12 to 48. Bubble 45 lands at x = 5 - 10
        // = -5, y = 2 * 0.5 = 1, z = 12 + 8 = 20. As 37 is not a multiple of 20, depth does not
        // simply follow the column.
        go->transform()->SetPosition({float(i % 20) - 10, float(i / 20) * 0.5f, 12.0f + float(i % 37)});
        auto* canvas = go->AddComponent<engine::Canvas>();
        canvas->renderMode = engine::Canvas::RenderMode::WorldSpace;
        // Taking the layers in turn gives each of the three 100 bubbles.
        canvas->sortingLayerName = layers[i % kLayers];
        go->AddComponent<engine::CanvasGroup>();
        SceneObject::Create("Icon", go->transform())->AddComponent<engine::UiImage>();
        go->AddComponent<BubbleAutoSize>();
        go->AddComponent<BubbleRotateToCamera>();
        go->AddComponent<BubbleOverlay>()->AutoOrder = true;
        go->AddComponent<BubbleInfo>();
        go->SetActive(true);
    }
    // Past the first frames: components started, every layer sorted once and its lists at full size.
    for (int i = 0; i < 3; ++i) {
        engine::Player::Step(1.0f / 60.0f);
        BubbleOrderModule::Instance()->OnUpdate();
    }
    return camera->transform();
}

// The order module is updated by hand after the engine step, so it works on the state that the
// step has left.
void Frame() {
    engine::Player::Step(1.0f / 60.0f);
    BubbleOrderModule::Instance()->OnUpdate();
}

void BM_StillFrame(benchmark::State& state) {
    Build();
    for (auto _ : state) Frame();
    engine::World::Reset();
}
BENCHMARK(BM_StillFrame)->Unit(benchmark::kMicrosecond);

void BM_MovingFrame(benchmark::State& state) {
    engine::Transform* camera = Build();
    float x = 0;
    for (auto _ : state) {
        // The camera moves on by 1.5 before each frame and never returns, so the distances change
        // every time.
        x += 1.5f;
        camera->SetPosition({x, 0, 0});
        Frame();
    }
    engine::World::Reset();
}
BENCHMARK(BM_MovingFrame)->Unit(benchmark::kMicrosecond);

// Runs its own scene apart from the timed benchmarks. The counter is read after Build and again
// before the reset, so neither set-up nor teardown counts. A single allocation in the 50 frames
// gives 0.02, already over the limit of 0.
double AllocationsPerFrame(bool moving) {
    engine::Transform* camera = Build();
    constexpr int frames = 50;
    const uint64_t before = benchsupport::AllocationCount();
    for (int i = 0; i < frames; ++i) {
        // i + 1 makes the first counted frame a moving one too: the camera goes from 0 to 1.5.
        if (moving) camera->SetPosition({1.5f * float(i + 1), 0, 0});
        Frame();
    }
    const uint64_t after = benchsupport::AllocationCount();
    engine::World::Reset();
    return double(after - before) / frames;
}

void Setup() {
    benchsupport::Measure(
        "bubbles_300_still_frame_allocations", [] { return AllocationsPerFrame(false); }, "allocations",
        benchsupport::AtMost(0));
    benchsupport::Measure(
        "bubbles_300_moving_frame_allocations", [] { return AllocationsPerFrame(true); }, "allocations",
        benchsupport::AtMost(0));
    benchsupport::Measure(
        "bubbles_300_still_frame", [] { return benchsupport::NanosPerIteration("BM_StillFrame") / 1e3; }, "us",
        benchsupport::AtMost(100));
    benchsupport::Measure(
        "bubbles_300_moving_frame", [] { return benchsupport::NanosPerIteration("BM_MovingFrame") / 1e3; }, "us");
}

}  // namespace

YARV_BENCH_MAIN(Setup)
