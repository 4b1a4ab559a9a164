// A skill's camera work over 600 frames at 60 a second: a virtual-camera track that blends twice, a shake
// track whose clip spans both blends, and a path track that moves the caster. The frame's cost, and the heap
// allocations of the frames in which no clip is entered or left and no camera goes live.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "bench/support/BenchReport.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/render/VirtualCameras.h"
#include "engine/timeline/PlayableDirector.h"
#include "engine/timeline/TimelineFormat.h"
#include "timeline/env/DefaultEnv.h"
#include "timeline/player/YarvTimelineCtrl.h"
#include "tracks/core/YarvPath.h"
#include "tracks/frame/CameraShake.h"
#include "tracks/install/Install.h"

namespace {

constexpr int kFrames = 600;
constexpr double kStep = 1.0 / 60;
// Where clips start or end: a frame that crosses one enters or leaves a clip.
// The play wraps from 10 back to 0.
const std::vector<double> kBoundaries = {0, 3, 4, 6, 7, 9.5, 0.5, 9, 2, 5, 5.5, 8.5, 10};

struct BrainEnv : YarvTimeline::DefaultTmlEnv {
    std::unique_ptr<YarvTimeline::DefaultCameraModule> module;
    YarvTimeline::ICameraModule* CameraModule() override { return module.get(); }
};

std::shared_ptr<const engine::TimelineAsset> Timeline() {
    static const bool installed = [] {
        tracks::Install();
        return true;
    }();
    (void)installed;
    engine::TimelineBuilder b("bench");
    auto cams = b.Track("YarvVirtualCamTrack", "cams");
    cams.Field("useLodZero", false);
    cams.Clip("YarvVirtualCamClip", 0, 4, "", nlohmann::json::object(),
              {{"VirtualCamera", "C1"}, {"isOverride", false}})
        .Ease(0, 1);
    cams.Clip("YarvVirtualCamClip", 3, 4, "", nlohmann::json::object(),
              {{"VirtualCamera", "C2"}, {"isOverride", false}})
        .Ease(1, 1);
    cams.Clip("YarvVirtualCamClip", 6, 3.5, "", nlohmann::json::object(),
              {{"VirtualCamera", "C3"}, {"isOverride", false}})
        .Ease(1, 0);
    b.Track("YarvCameraShakeTrack", "shake")
        .Clip("YarvCameraShakeClip", 0.5, 8.5, "YarvCameraShakeData", {{"amplitudeValue", 2}});
    auto path = b.Track("YarvPathTrack", "path");
    path.Field("path", "Path");
    path.Clip("YarvPathClip", 2, 3.5, "YarvPathData", {{"positionUnits", 2}, {"position", 0.8}}).Ease(0, 1);
    path.Clip("YarvPathClip", 5, 3.5, "YarvPathData", {{"positionUnits", 2}, {"position", 0.2}}).Ease(0.5, 0);
    b.Duration(10);
    return b.Build();
}

struct Scene {
    YarvTimeline::YarvTimelineCtrl* ctrl = nullptr;
    engine::CameraBrain* brain = nullptr;
    double time = 0;

    Scene() {
        engine::World::Reset();
        YarvTimeline::YarvTimelineCtrl::ResetStatics();
        auto env = std::make_shared<BrainEnv>();
        brain = engine::SceneObject::Create("Rig")->AddComponent<engine::CameraBrain>();
        env->module = std::make_unique<YarvTimeline::DefaultCameraModule>(brain, nullptr);
        YarvTimeline::YarvTimelineCtrl::SetEnv(env);
        for (const char* name : {"C1", "C2", "C3"})
            engine::SceneObject::Create(name)->AddComponent<engine::VirtualCamera>();
        auto* path = engine::SceneObject::Create("Path")->AddComponent<YarvTimeline::YarvPath>();
        path->m_Waypoints = {{{0, 0, 0}, {1, 0, 0}, 0}, {{10, 0, 0}, {1, 0, 0}, 0}, {{10, 0, 10}, {0, 0, 1}, 0}};
        path->OnValidate();
        engine::SceneObject* owner = engine::SceneObject::Create("Owner");
        owner->AddComponent<YarvTimeline::DefaultActor>();
        engine::SceneObject* object = engine::SceneObject::Create("Skill");
        object->AddComponent<engine::PlayableDirector>()->SetPlayableAsset(Timeline());
        ctrl = object->AddComponent<YarvTimeline::YarvTimelineCtrl>();
        ctrl->ownerActor = engine::Handle<engine::SceneObject>(owner);
        ctrl->Play();
    }
    ~Scene() {
        engine::World::Reset();
        YarvTimeline::YarvTimelineCtrl::ResetStatics();
    }
    // One frame: the play evaluated at the next time, the brain blending while two cameras are weighted.
    void Frame() {
        time += kStep;
        if (time >= 10) time = 0;
        brain->isBlending = (time > 3 && time < 4) || (time > 6 && time < 7);
        ctrl->SetTime(time);
        ctrl->Evaluate();
        brain->LateUpdate();
        brain->ClearOverrideCalls();
    }
    bool CrossesBoundary() const {
        return std::any_of(kBoundaries.begin(), kBoundaries.end(),
                           [&](double b) { return b > time - kStep - 1e-9 && b <= time + kStep + 1e-9; });
    }
};

void BM_CameraTracks600Frames(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        Scene scene;
        state.ResumeTiming();
        for (int i = 0; i < kFrames; ++i) scene.Frame();
    }
}
BENCHMARK(BM_CameraTracks600Frames)->Unit(benchmark::kMillisecond);

double SteadyFrameAllocations() {
    Scene scene;
    uint64_t worst = 0;
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i < kFrames; ++i) {
            const bool crossing = scene.CrossesBoundary();
            engine::VirtualCameraBase* live = scene.brain->ActiveVirtualCamera();
            const uint64_t before = benchsupport::AllocationCount();
            scene.Frame();
            // A camera that goes live mid-blend gets a noise stage of its own: a new component, like an entry.
            const bool activated = scene.brain->ActiveVirtualCamera() != live;
            // The first pass warms what a play builds once (the inputs' list, the path's distance table).
            if (pass == 1 && !crossing && !activated) worst = std::max(worst, benchsupport::AllocationCount() - before);
        }
    return double(worst);
}

void Setup() {
    benchsupport::Measure(
        "camera_tracks_600_frames", [] { return benchsupport::NanosPerIteration("BM_CameraTracks600Frames") / 1e6; },
        "ms");
    benchsupport::Measure("camera_tracks_steady_frame_allocations", SteadyFrameAllocations, "allocations",
                          benchsupport::AtMost(0));
}

}  // namespace

YARV_BENCH_MAIN(Setup)
