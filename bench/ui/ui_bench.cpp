// The interface root with 200 safe-area adapters and 50 full-screen fitters: a steady frame (nothing
// on the screen changes) and an orientation change that re-applies every adapter, then every fitter.

#include <benchmark/benchmark.h>

#include "bench/support/BenchReport.h"
#include "engine/core/Player.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/ui/Screen.h"
#include "tools/uicanvas/BuiltInCanvas.h"
#include "ui/root/AdjustFullScreen.h"
#include "ui/root/ScalerAdjust.h"
#include "ui/root/UIAdapter.h"
#include "ui/root/UIManager.h"

namespace {

using engine::SceneObject;
using YarvGame::AdjustFullScreen;
using YarvGame::UIAdapter;

// Measures the interface root in two situations: a frame in which nothing changes, for time and
// allocations, and a change of orientation, for time. BuildScreen resets the world and rebuilds
// the whole interface, so each measurement starts from the same screen, and each resets the world
// again when done. The steady case steps the player loop, while the orientation case calls the
// adapters' handler directly and runs no frame.
constexpr int kAdapters = 200;
constexpr int kFitters = 50;

void BuildScreen() {
    engine::World::Reset();
    engine::Screen::SetSize(2340, 1080);
    engine::Screen::SetSystemSize(2340, 1080);
    // Leaves out a strip 150 wide at the left edge, so the safe area is 2190 by 1080 and differs
    // from the full screen.
    engine::Screen::SetSafeArea(engine::Rect::MinMax(150, 0, 2340, 1080));
    YarvGame::UI::BuiltInCanvas::Register();
    YarvGame::UIManager::GetInst();
    engine::Transform* root = YarvGame::ScalerAdjust::Inst()->UIRoot()->transform();
    const UIAdapter::Mode modes[] = {UIAdapter::Mode::SafeArea, UIAdapter::Mode::ScreenRatio,
                                     UIAdapter::Mode::FullScreen, UIAdapter::Mode::SafeAreaAdjust};
    for (int i = 0; i < kAdapters; ++i) {
        SceneObject* panel = SceneObject::Create("Panel" + std::to_string(i), root);
        // The panel stays inactive until its mode is set, so the adapter never goes live with the
        // default one. The picture below follows the same order.
        panel->SetActive(false);
        panel->AddComponent<engine::RectTransform>();
        // The four modes take turns, which gives 50 adapters of each.
        panel->AddComponent<UIAdapter>()->_mode = modes[i % 4];
        panel->SetActive(true);
        if (i < kFitters) {
            SceneObject* picture = SceneObject::Create("Picture", panel->transform());
            picture->SetActive(false);
            // The first 50 panels also carry a picture. Even ones stretch and odd ones keep the
            // ratio, so stretching falls under SafeArea and FullScreen panels, and Ratio under
            // ScreenRatio and SafeAreaAdjust panels.
            picture->AddComponent<engine::RectTransform>()->SetSizeDelta({1334, 750});
            picture->AddComponent<AdjustFullScreen>()->mode =
                i % 2 ? AdjustFullScreen::_Mode::Ratio : AdjustFullScreen::_Mode::Strech;
            picture->SetActive(true);
        }
    }
    // Past the first frames, in which the display and the canvas size are first seen.
    for (int i = 0; i < 3; ++i) engine::Player::Step(1.0f / 60.0f);
}

void BM_SteadyFrame(benchmark::State& state) {
    BuildScreen();
    for (auto _ : state) engine::Player::Step(1.0f / 60.0f);
    engine::World::Reset();
}
BENCHMARK(BM_SteadyFrame);

void BM_OrientationChange(benchmark::State& state) {
    BuildScreen();
    bool right = false;
    for (auto _ : state) {
        // Flipped on each iteration, so the orientation set is always the opposite of the one
        // before and each call has a real change to apply.
        right = !right;
        engine::Screen::SetOrientation(right ? engine::ScreenOrientation::LandscapeRight
                                             : engine::ScreenOrientation::LandscapeLeft);
        UIAdapter::OnOrientationChanged();
    }
    benchmark::DoNotOptimize(UIAdapter::adapters().data());
    engine::World::Reset();
}
// The unit affects only the benchmark's own printout; Setup works from nanoseconds.
BENCHMARK(BM_OrientationChange)->Unit(benchmark::kMicrosecond);

double AllocationsPerSteadyFrame() {
    BuildScreen();
    constexpr int frames = 50;
    const uint64_t before = benchsupport::AllocationCount();
    for (int i = 0; i < frames; ++i) engine::Player::Step(1.0f / 60.0f);
    // Read before the reset, so that tearing the world down is not counted.
    const uint64_t after = benchsupport::AllocationCount();
    engine::World::Reset();
    return double(after - before) / frames;
}

void Setup() {
    benchsupport::Measure("ui_steady_frame_allocations", AllocationsPerSteadyFrame, "allocations",
                          benchsupport::AtMost(0));
    benchsupport::Measure(
        "ui_orientation_change_200_adapters_50_fitters",
        [] { return benchsupport::NanosPerIteration("BM_OrientationChange") / 1e6; }, "ms", benchsupport::AtMost(1));
}

}  // namespace

YARV_BENCH_MAIN(Setup)
