// A busy map frame: 100 map cameras dragging at once with rubber-band bounds and ground-hit dragging
// against 200 colliders (a ground and 199 boxes), every camera taking one pan event and one
// per-frame step per frame; a drag ends and a new one begins every 60 frames.

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "bench/support/BenchReport.h"
#include "engine/core/Player.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/physics/Primitives.h"
#include "engine/render/VirtualCameras.h"
#include "engine/time/Time.h"
#include "engine/ui/Screen.h"
#include "scene/camera/map/VirtualCamMapSceneCtrl.h"
#include "scene/input/Recognizers.h"

namespace {

// One static stage holds the controllers, a single scripted pan and a frame number, and BuildStage
// must fill it before Frame is called. Frame works out the finger's position from the frame
// number, hands the same pan to every controller and then steps the player, counting the
// allocations of both parts. The timed benchmark and the allocation pass share these two
// functions, and each begins by rebuilding the stage and ends by resetting the world.
constexpr int kControllers = 100;
constexpr int kColliders = 200;

// Feeds a pan recognizer without the gesture dispatch. The reset before tracking means each
// frame's pan is made from one touch alone, with its origin in rawPosition and the present place
// in position.
class ScriptedPan : public YarvGame::Input::PanRecognizer {
public:
    void At(glm::vec2 start, glm::vec2 now) {
        reset();
        engine::Touch t;
        t.position = now;
        t.rawPosition = start;
        Track(t);
    }
};

struct Stage {
    std::vector<YarvGame::VirtualCamMapSceneCtrl*> controllers;
    ScriptedPan pan;
    int64_t frame = 0;
};

Stage& TheStage() {
    static Stage stage;
    return stage;
}

// The stage outlives the world, so the old controller pointers are cleared along with the reset,
// and the frame number goes back to 0 so that every pass begins at the start of a drag.
void BuildStage() {
    engine::World::Reset();
    engine::Screen::SetSize(2340, 1080);
    Stage& s = TheStage();
    s.controllers.clear();
    s.frame = 0;
    auto* ground = engine::Primitives::CreatePrimitive(engine::PrimitiveType::Cube);
    // With a unit cube, a height of 1 centred at -0.5 puts the top of the ground at 0, and the
    // boxes centred at 0.5 stand on it.
    ground->transform()->SetPosition({0, -0.5f, 0});
    ground->transform()->SetLocalScale({2000, 1, 2000});
    // Counting from 1 leaves room for the ground in the total. The boxes fill a grid of 20 by 10,
    // 40 units apart, from x -400 to 360 and z -200 to 160; the corner that index 0 would take
    // stays empty.
    for (int i = 1; i < kColliders; ++i) {
        auto* box = engine::Primitives::CreatePrimitive(engine::PrimitiveType::Cube);
        box->transform()->SetPosition({float(i % 20) * 40 - 400, 0.5f, float(i / 20) * 40 - 200});
    }
    for (int i = 0; i < kControllers; ++i) {
        auto* go = engine::SceneObject::Create("Map" + std::to_string(i));
        auto* config = go->AddComponent<YarvGame::VirtualCamMapConfig>();
        config->Fov = 40;
        config->PitchAngle = 50;
        config->Distance = -20;
        auto* ctrl = go->AddComponent<YarvGame::VirtualCamMapSceneCtrl>();
        auto* vcam = engine::SceneObject::Create("VCam" + std::to_string(i))->AddComponent<engine::VirtualCamera>();
        vcam->transform()->SetPosition({float(i % 10) * 20 - 100, 30, float(i / 10) * 20 - 100});
        // Steps of 7 degrees give all 100 cameras different headings, the last one 693 % 360 =
        // 333, so their rays towards the ground differ.
        vcam->transform()->SetEulerAngles({60, float(i * 7 % 360), 0});
        ctrl->AutoSpeed = true;
        ctrl->FollowSpeed = 8;
        ctrl->viewSize = 5;
        ctrl->Elasticity = 0.2f;
        ctrl->Init(vcam, nullptr, false);
        ctrl->SetBounds(glm::vec3(-30, 0, -30), glm::vec3(30, 0, 30), false);
        s.controllers.push_back(ctrl);
    }
    // One step before any measured frame keeps the first-frame work of the new components out of
    // the results.
    engine::Player::Step(1.0f / 60.0f);
}

// One frame; returns the allocations made in it.
uint64_t Frame() {
    Stage& s = TheStage();
    const int64_t f = s.frame++;
    // The finger spirals out from the centre of the screen, 0.1 radian and 12 pixels further each
    // frame. At frame 15 of a drag it is 180 pixels out at 1.5 radians, an offset of about (13,
    // 180).
    const float a = float(f % 60) * 0.1f;
    const glm::vec2 start(1170, 540);
    s.pan.At(start, start + glm::vec2(std::cos(a), std::sin(a)) * float(f % 60) * 12.0f);
    const uint64_t before = benchsupport::AllocationCount();
    for (auto* ctrl : s.controllers) {
        // Frames 0 to 58 of a drag send a pan and frame 59 completes it. No separate call opens a
        // drag: the pan of frame 60, back at zero offset, begins the next.
        if (f % 60 == 59) {
            ctrl->OnGesturePanComplete(s.pan);
        } else {
            ctrl->OnGesturePan(s.pan);
        }
    }
    // The step lies inside the counted span, so allocations made by the controllers' per-frame
    // work count as well as those of the pan handlers.
    engine::Player::Step(1.0f / 60.0f);
    return benchsupport::AllocationCount() - before;
}

void BM_MapCameraFrame(benchmark::State& state) {
    BuildStage();
    for (auto _ : state) Frame();
    engine::World::Reset();
}
BENCHMARK(BM_MapCameraFrame)->Unit(benchmark::kMicrosecond);

double AllocationsPerFrame() {
    BuildStage();
    // The warm-up is two whole drags and the counted part four, so counting starts at the first
    // frame of a drag and takes in four completions. Keep both numbers multiples of 60.
    for (int i = 0; i < 120; ++i) Frame();  // the first drags size the lists
    constexpr int frames = 240;
    uint64_t allocations = 0;
    for (int i = 0; i < frames; ++i) allocations += Frame();
    engine::World::Reset();
    return double(allocations) / frames;
}

void Setup() {
    benchsupport::Measure("map_camera_allocations_per_frame", AllocationsPerFrame, "allocations",
                          benchsupport::AtMost(0));
    benchsupport::Measure(
        "map_camera_100_controllers_200_colliders_frame",
        [] { return benchsupport::NanosPerIteration("BM_MapCameraFrame") / 1e6; }, "ms", benchsupport::AtMost(1));
}

}  // namespace

YARV_BENCH_MAIN(Setup)
