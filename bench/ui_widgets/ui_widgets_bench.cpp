// 100 thick polylines of 50 points each rebuild their meshes every frame, and 20 slot-machine counters of
// eight wheels roll with their tick sound (a stop and a play per moving label per frame) through the audio
// manager: after the first frames a frame should not allocate.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "audio/manager/AudioManager.h"
#include "audio/manager/IAudioAssets.h"
#include "bench/audio/BenchAudioAssets.h"
#include "bench/support/BenchReport.h"
#include "engine/core/Player.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/time/Time.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "host/frame/AppFacade.h"
#include "ui_widgets/graphics/MeshGraphics.h"
#include "ui_widgets/widgets/RollingDigits.h"

namespace {

using engine::SceneObject;
using YarvGame::UI::DigitSlot;
using YarvGame::UI::DigitSlotGroup;
using YarvGame::UI::SingleDigit;
using YarvGame::UI::UILineRenderer;

constexpr int kLines = 100;
constexpr int kPoints = 50;
constexpr int kCounters = 20;

void BuildScene() {
    engine::World::Reset();
    LuaFramework::AppFacade::ResetInstance();
    engine::Time::SetTimeScale(1.0f);
    // The manager the labels find by name when they wake, as the client's facade holds it.
    // The counters' two sounds, the wheels' tick and the closing one.
    YarvGame::Audio::AudioAssets::Set(std::make_unique<benchsupport::BenchAudioAssets>(
        R"(,[303,"ui","UI",["tick"],[100],[1]],[304,"ui","UI",["done"],[100],[1]])", "tick", 0.05f, "done", 2.0f));
    SceneObject::Create("GameManager");
    LuaFramework::AppFacade::Instance().AddManager<YarvGame::Audio::AudioManager>("AudioMgr")->Init();
    for (int i = 0; i < kLines; ++i) {
        SceneObject* o = SceneObject::Create("Line" + std::to_string(i));
        o->AddComponent<engine::RectTransform>()->SetSizeDelta({500, 500});
        auto* line = o->AddComponent<UILineRenderer>();
        for (int p = 0; p < kPoints; ++p) line->pointer.push_back({float(p * 10), float((p * 37 + i) % 200)});
    }
    SceneObject* wheel = SceneObject::CreateTemplate("Wheel");
    for (const char* name : {"Up", "Down"}) {
        SceneObject* label = SceneObject::Create(name, wheel->transform());
        label->AddComponent<engine::RichText>();
        label->AddComponent<SingleDigit>();
    }
    wheel->AddComponent<DigitSlot>();
    for (int i = 0; i < kCounters; ++i) {
        auto* counter = SceneObject::Create("Counter" + std::to_string(i))->AddComponent<DigitSlotGroup>();
        counter->slot = wheel;
        // Slow enough to keep every wheel turning for the whole measurement, with no carry into new wheels.
        counter->SetNumber(10000000 + i, 99999999 - i, 0.05f);
    }
    for (int i = 0; i < 5; ++i) engine::Player::Step(1.0f / 60.0f);
}

void BM_LinesAndCountersFrame(benchmark::State& state) {
    BuildScene();
    for (auto _ : state) engine::Player::Step(1.0f / 60.0f);
    engine::World::Reset();
    LuaFramework::AppFacade::ResetInstance();
}
BENCHMARK(BM_LinesAndCountersFrame)->Unit(benchmark::kMicrosecond);

double AllocationsPerFrame() {
    BuildScene();
    constexpr int frames = 60;
    const uint64_t before = benchsupport::AllocationCount();
    for (int i = 0; i < frames; ++i) engine::Player::Step(1.0f / 60.0f);
    const uint64_t after = benchsupport::AllocationCount();
    engine::World::Reset();
    LuaFramework::AppFacade::ResetInstance();
    return double(after - before) / frames;
}

void Setup() {
    benchsupport::Measure("ui_widgets_lines_and_counters_frame_allocations", AllocationsPerFrame, "allocations",
                          benchsupport::AtMost(0));
    benchsupport::Measure(
        "ui_widgets_100_lines_20_counters_frame",
        [] { return benchsupport::NanosPerIteration("BM_LinesAndCountersFrame") / 1e6; }, "ms");
}

}  // namespace

YARV_BENCH_MAIN(Setup)
