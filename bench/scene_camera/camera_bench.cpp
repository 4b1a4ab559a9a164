// Two per-frame passes of map scenes: a camera mixer weighing 8 zones of 4 colliders each with the
// trigger moving through them, and an adventure map's level-of-detail manager over 500 components on
// frames where the camera has not changed height (the usual frame: nothing to tell).

#include <benchmark/benchmark.h>

#include <string>

#include "assets/resource/LocalResources.h"
#include "bench/support/BenchReport.h"
#include "engine/core/Player.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/physics/Physics.h"
#include "engine/render/VirtualCameras.h"
#include "engine/time/Time.h"
#include "engine/wiring/Slot.h"
#include "scene/camera/AdventureLOD.h"
#include "scene/camera/CameraModule.h"
#include "scene/camera/Mixer.h"
#include "scene/services/SceneServices.h"
#include "tools/camerarig/BuiltInCameraRig.h"

namespace {

// Each of the two scenes has a builder that resets the global world and sets it up, and a frame
// function that runs one update and returns the allocations counted during it. The timed
// benchmarks call the frame function and drop its result, while the allocation passes add the
// results up and divide by the number of frames. The updates are called directly, not through the
// player's step, so a pass holds nothing but the component being measured. Every pass builds its
// own scene and ends with a world reset, after which its pointers are not used again.
constexpr int kZones = 8;
constexpr int kCollidersPerZone = 4;
constexpr int kLodComponents = 500;

// Plain pointers into the world that BuildMixer fills. Nothing here owns or frees them, so a stage
// is good only until the reset that closes its pass.
struct MixerStage {
    YarvGame::VirtualCamMixer* mixer = nullptr;
    engine::Transform* trigger = nullptr;
};

MixerStage BuildMixer() {
    engine::World::Reset();
    auto* root = engine::SceneObject::Create("Mixer");
    root->AddComponent<engine::MixingCamera>();
    // The cameras are made before the zones because each zone's unit takes its camera from this
    // array by index.
    engine::VirtualCamera* cams[kZones];
    for (int i = 0; i < kZones; ++i)
        cams[i] = engine::SceneObject::Create("Cam" + std::to_string(i), root->transform())
                      ->AddComponent<engine::VirtualCamera>();
    MixerStage s;
    s.mixer = root->AddComponent<YarvGame::VirtualCamMixer>();
    s.mixer->animationCurve = engine::AnimationCurve::EaseInOut(0.0f, 0.0f, 1.0f, 1.0f);
    for (int i = 0; i < kZones; ++i) {
        auto* zone = engine::SceneObject::Create("Zone" + std::to_string(i), root->transform());
        // Zone centres lie at x = 0, 10, up to 70. The boxes are 4 wide, so 6 units separate the
        // boxes of two neighbours, the same as the blend distance set below. A change to the
        // spacing, the width or the distance changes the work being measured.
        zone->transform()->SetPosition({float(i) * 10.0f, 0.0f, 0.0f});
        for (int c = 0; c < kCollidersPerZone; ++c) {
            // Even indices give boxes centred at z 0 and 4, odd ones spheres at z 2 and 6, so each
            // zone mixes both shapes.
            if (c % 2 == 0) {
                auto* box = zone->AddComponent<engine::BoxCollider>();
                box->center = {0.0f, 0.0f, float(c) * 2.0f};
                box->size = {4.0f, 4.0f, 2.0f};
            } else {
                zone->AddComponent<engine::SphereCollider>()->center = {0.0f, 0.0f, float(c) * 2.0f};
            }
        }
        auto* unit = zone->AddComponent<YarvGame::VirtualCamMixerUnit>();
        unit->virtualCamera = cams[i];
        // Zone 0 alone is global, so the one-minus-global setting below has a global unit to work
        // with.
        unit->isGlobal = i == 0;
        unit->blendDistance = 6.0f;
        unit->weight = 1.0f;
    }
    s.mixer->OneMinusGlobalWeight = true;
    s.trigger = engine::SceneObject::Create("Trigger")->transform();
    s.mixer->Trigger = s.trigger;
    return s;
}

// The trigger moves one unit a frame from x = 0 to 79 and then starts again, so frame 80 is back
// at zone 0, and the sweep runs 9 units past the last centre. It is placed before the counter is
// read, which keeps the move out of the allocation count, though it is still part of the timed
// loop.
uint64_t MixerFrame(MixerStage& s, int64_t frame) {
    s.trigger->SetPosition({float(frame % 80), 1.0f, 2.0f});
    const uint64_t before = benchsupport::AllocationCount();
    s.mixer->DoUpdate();
    return benchsupport::AllocationCount() - before;
}

void BM_VirtualCamMixer8Zones(benchmark::State& state) {
    MixerStage s = BuildMixer();
    int64_t frame = 0;
    for (auto _ : state) MixerFrame(s, frame++);
    engine::World::Reset();
}
BENCHMARK(BM_VirtualCamMixer8Zones)->Unit(benchmark::kMicrosecond);

// The counted loop starts again from frame 0, so its 200 frames make two full sweeps and half of a
// third. The sum is turned into a double before the division: a single allocation gives 0.005 and
// breaks the limit of zero, where integer division would hide it.
double MixerAllocationsPerFrame() {
    MixerStage s = BuildMixer();
    for (int i = 0; i < 4; ++i) MixerFrame(s, i);  // the first passes size the lists
    constexpr int frames = 200;
    uint64_t allocations = 0;
    for (int i = 0; i < frames; ++i) allocations += MixerFrame(s, i);
    engine::World::Reset();
    return double(allocations) / frames;
}

// Slots, resources and the camera module are cleared before the render-time slot is filled and the
// rig registered, since clearing later could undo both. The manager comes back after its first
// update, so callers start on a settled frame.
YarvGame::AdventureLODManager* BuildLod() {
    engine::World::Reset();
    engine::Slots::ResetAll();
    YarvGame::LocalResources::Clear();
    YarvGame::CameraModule::ResetInstance();
    YarvGame::SceneServices::renderTime.Fill([](int32_t) {});
    tools::BuiltInCameraRig::Register();
    // The camera is put at height 40, between the path's ends at 100 and 0, and nothing moves it
    // afterwards. That is what makes every later update an unchanged one.
    YarvGame::CameraModule::Instance()->RealCamera()->transform()->SetPosition({0, 40, 0});
    auto* path = engine::SceneObject::Create("Path")->AddComponent<engine::CameraPath>();
    path->m_Waypoints = {{0, 100, 0}, {0, 0, 0}};
    auto* root = engine::SceneObject::Create("Map");
    // The root stays inactive while the tree is built and is switched on once the manager has its
    // path, so activation meets a complete map.
    root->SetActive(false);
    for (int i = 0; i < kLodComponents; ++i) {
        auto* o = engine::SceneObject::Create("Lod" + std::to_string(i), root->transform());
        // Half of the components get an active range and half are alpha ones. The range starts
        // repeat every 100 indices: component 248 gets 48 to 100.
        if (i % 2 == 0)
            o->AddComponent<YarvGame::AdventureActiveLODComponent>()->ActiveRange = {float(i % 100), 100.0f};
        else
            o->AddComponent<YarvGame::AdventureAlphaLODComponent>();
    }
    auto* m = root->AddComponent<YarvGame::AdventureLODManager>();
    m->path = path;
    root->SetActive(true);
    m->Update();  // the first frame tells everyone
    return m;
}

uint64_t LodFrame(YarvGame::AdventureLODManager* m) {
    const uint64_t before = benchsupport::AllocationCount();
    m->Update();
    return benchsupport::AllocationCount() - before;
}

void BM_LodManager500Unchanged(benchmark::State& state) {
    YarvGame::AdventureLODManager* m = BuildLod();
    for (auto _ : state) LodFrame(m);
    engine::World::Reset();
}
BENCHMARK(BM_LodManager500Unchanged)->Unit(benchmark::kMicrosecond);

// No warm-up loop is needed here, because BuildLod has already run the update that does the
// telling.
double LodAllocationsPerFrame() {
    YarvGame::AdventureLODManager* m = BuildLod();
    constexpr int frames = 200;
    uint64_t allocations = 0;
    for (int i = 0; i < frames; ++i) allocations += LodFrame(m);
    engine::World::Reset();
    return double(allocations) / frames;
}

void Setup() {
    benchsupport::Measure("camera_mixer_8_zones_allocations_per_frame", MixerAllocationsPerFrame, "allocations",
                          benchsupport::AtMost(0));
    // The string must be the name of the benchmark function, which is what the library registers
    // it under. Dividing by 1e3 turns nanoseconds into microseconds, so 20000 ns is just within
    // the limit.
    benchsupport::Measure(
        "camera_mixer_8_zones_of_4_colliders",
        [] { return benchsupport::NanosPerIteration("BM_VirtualCamMixer8Zones") / 1e3; }, "us",
        benchsupport::AtMost(20));
    benchsupport::Measure("lod_manager_500_unchanged_allocations_per_frame", LodAllocationsPerFrame, "allocations",
                          benchsupport::AtMost(0));
    benchsupport::Measure(
        "lod_manager_500_unchanged_frame",
        [] { return benchsupport::NanosPerIteration("BM_LodManager500Unchanged") / 1e3; }, "us",
        benchsupport::AtMost(1));
}

}  // namespace

YARV_BENCH_MAIN(Setup)
