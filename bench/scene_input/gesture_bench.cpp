// The gesture dispatch of a busy frame: two fingers on the screen, one of them beginning a touch every
// frame, over 20 recognizers (the four inputs and 16 named taps) and an interface of 50 rects, so that
// every frame runs the interface checks.

#include <benchmark/benchmark.h>

#include <string>

#include "bench/support/BenchReport.h"
#include "engine/core/Player.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/time/Time.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Screen.h"
#include "scene/input/GesturePackage.h"
#include "scene/input/Recognizers.h"

namespace {

using engine::Touch;
using engine::TouchPhase;
using YarvGame::Input::GesturePackage;

constexpr int kRects = 50;
constexpr int kRecognizers = 20;

void BuildStage() {
    engine::World::Reset();
    engine::Screen::SetSize(2340, 1080);
    auto* canvas = engine::SceneObject::Create("Canvas");
    canvas->AddComponent<engine::RectTransform>();
    canvas->AddComponent<engine::Canvas>();
    canvas->AddComponent<engine::CanvasScaler>()->uiScaleMode = engine::CanvasScaler::ScaleMode::ConstantPixelSize;
    canvas->AddComponent<engine::GraphicRaycaster>();
    for (int i = 0; i < kRects; ++i) {
        auto* o = engine::SceneObject::Create("Rect" + std::to_string(i), canvas->transform());
        o->AddComponent<engine::RectTransform>()->Set({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f},
                                                      {float(i % 10) * 200 - 900, float(i / 10) * 180 - 360},
                                                      {150, 150});
        o->AddComponent<engine::UiImage>();
        o->SetLayer(5);
    }
    engine::SceneObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
    auto& package = GesturePackage::Instance();
    package.AddGestureRecognizer(std::make_shared<YarvGame::Input::TapRecognizer>(0.5f, 5.0f));
    package.AddGestureRecognizer(std::make_shared<YarvGame::Input::PanRecognizer>());
    package.AddGestureRecognizer(std::make_shared<YarvGame::Input::PinchRecognizer>());
    package.AddGestureRecognizer(std::make_shared<YarvGame::Input::AnyTouchRecognizer>(engine::Rect{0, 0, 2340, 1080}));
    for (int i = 4; i < kRecognizers; ++i)
        package.AddGestureRecognizer(std::make_shared<YarvGame::Input::TapRecognizer>());
    engine::Player::Step(1.0f / 60.0f);
}

// Finger 0 rests; finger 1 begins one frame and ends the next, so a touch begins every other frame
// for finger 1 and finger 2 takes the frames between.
void SetFrameTouches(int64_t frame) {
    static std::vector<Touch> touches(3);
    const bool even = frame % 2 == 0;
    touches[0] = Touch{0, {1200, 500}, {1100, 500}, {0, 0}, 0.016f, 1, TouchPhase::Moved};
    touches[1] = Touch{1, {300, 300}, {300, 300}, {0, 0}, 0.016f, 1, even ? TouchPhase::Began : TouchPhase::Ended};
    touches[2] = Touch{2, {700, 400}, {700, 400}, {0, 0}, 0.016f, 1, even ? TouchPhase::Ended : TouchPhase::Began};
    engine::Input::SetTouches(touches);
}

// Returns the allocations the dispatch made (the scripted touches are the harness's).
uint64_t Frame() {
    engine::Time::BeginFrame(1.0f / 60.0f);
    SetFrameTouches(engine::Time::frameCount());
    const uint64_t before = benchsupport::AllocationCount();
    GesturePackage::Instance().Dispatch();
    return benchsupport::AllocationCount() - before;
}

void BM_GestureDispatchFrame(benchmark::State& state) {
    BuildStage();
    for (auto _ : state) Frame();
    engine::World::Reset();
}
BENCHMARK(BM_GestureDispatchFrame)->Unit(benchmark::kMicrosecond);

double AllocationsPerFrame() {
    BuildStage();
    for (int i = 0; i < 4; ++i) Frame();  // the first frames size the lists
    constexpr int frames = 200;
    uint64_t allocations = 0;
    for (int i = 0; i < frames; ++i) allocations += Frame();
    engine::World::Reset();
    return double(allocations) / frames;
}

void Setup() {
    benchsupport::Measure("gesture_dispatch_allocations_per_frame", AllocationsPerFrame, "allocations",
                          benchsupport::AtMost(0));
    benchsupport::Measure(
        "gesture_dispatch_20_recognizers_50_rects",
        [] { return benchsupport::NanosPerIteration("BM_GestureDispatchFrame") / 1e3; }, "us",
        benchsupport::AtMost(20));
}

}  // namespace

YARV_BENCH_MAIN(Setup)
