/*
 * Gives each test a clean world, a fresh environment and a player it can move to chosen times.
 * SetUp clears the world and the player's statics before installing the environment; a test then
 * calls Make to build the timeline on a new object and At to evaluate it. Brain swaps a camera
 * module into the environment, which otherwise answers with the default one. The type registry is
 * shared by all tests of the process.
 */
#pragma once
// A player on a fresh object whose timeline is read with the game track families as the client installs them,
// over the stand-alone environment with a camera module around a brain of the test's own.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/render/VirtualCameras.h"
#include "engine/timeline/PlayableDirector.h"
#include "engine/timeline/TimelineFormat.h"
#include "engine/timeline/TimelineTypes.h"
#include "tests/support/ManualClock.h"
#include "timeline/env/DefaultEnv.h"
#include "timeline/player/YarvTimelineCtrl.h"
#include "tracks/frame/VirtualCamTrack.h"
#include "tracks/install/Install.h"

namespace frametest {

// Formation centres at (10 x force, 0, 0), each side facing the other along x.
struct LineFormation : YarvTimeline::IFormation {
    glm::vec3 sceneCenter() override { return {0, 0, 7}; }
    float defaultDistance() const override { return 1; }
    glm::vec3 GetFormationCenterPos(int32_t force) override { return {10.0f * force, 0, 0}; }
    // Force 1 stands at x = 10 and looks along +x, force 2 at x = 20 and looks along -x. Any
    // number other than 1 gets the -x direction.
    glm::vec3 GetForceForwardDir(int32_t force) override { return {force == 1 ? 1.0f : -1.0f, 0, 0}; }
    engine::Transform* GetTransformOfFormationCenterPos(int32_t) override { return nullptr; }
    // The slot number becomes the z coordinate, so formation id 3 gives (0, 0, 3) whatever the
    // actor's force.
    glm::vec3 GetPos(YarvTimeline::IActor* actor) override { return {0, 0, 1.0f * actor->formationId()}; }
};

struct BrainEnv : YarvTimeline::DefaultTmlEnv {
    std::unique_ptr<YarvTimeline::ICameraModule> module;
    LineFormation formation;
    YarvTimeline::ICameraModule* CameraModule() override {
        return module ? module.get() : YarvTimeline::DefaultTmlEnv::CameraModule();
    }
    YarvTimeline::IFormation* Formation() override { return &formation; }
};

inline engine::TimelineTypeRegistry& Types() {
    // The static's initializer runs Install once, before the registry is first handed out; later
    // calls return the same registry without installing again.
    static engine::TimelineTypeRegistry& registry = [&]() -> engine::TimelineTypeRegistry& {
        tracks::Install();
        return engine::TimelineTypeRegistry::Default();
    }();
    return registry;
}

class FrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::World::Reset();
        YarvTimeline::YarvTimelineCtrl::ResetStatics();
        // This flag is static, so a test that clears it would change the next one. It is set again
        // here and in TearDown.
        YarvTimeline::YarvVirtualCamDataBase::AssumeVirtualCameraLowPriority = true;
        env = std::make_shared<BrainEnv>();
        YarvTimeline::YarvTimelineCtrl::SetEnv(env);
    }
    void TearDown() override {
        engine::World::Reset();
        YarvTimeline::YarvTimelineCtrl::ResetStatics();
        YarvTimeline::YarvVirtualCamDataBase::AssumeVirtualCameraLowPriority = true;
    }
    // A brain the camera module hands out.
    engine::CameraBrain* Brain() {
        engine::SceneObject* rig = engine::SceneObject::Create("CameraRig");
        engine::CameraBrain* brain = rig->AddComponent<engine::CameraBrain>();
        // The environment owns the module, so a second call destroys the previous one and the new
        // brain takes over.
        env->module = std::make_unique<YarvTimeline::DefaultCameraModule>(brain, nullptr);
        return brain;
    }
    static engine::VirtualCamera* Cam(const std::string& name, int priority = 10) {
        engine::SceneObject* o = engine::SceneObject::Create(name);
        auto* cam = o->AddComponent<engine::VirtualCamera>();
        cam->priority = priority;
        return cam;
    }
    // The director already holds its asset when the player component joins the object. A second
    // call repoints object, director and ctrl to the new player and leaves the earlier object in
    // the world.
    YarvTimeline::YarvTimelineCtrl* Make(const engine::TimelineBuilder& b, const std::string& name = "Skill") {
        object = engine::SceneObject::Create(name);
        director = object->AddComponent<engine::PlayableDirector>();
        director->SetPlayableAsset(b.Build(Types()));
        ctrl = object->AddComponent<YarvTimeline::YarvTimelineCtrl>();
        return ctrl;
    }
    // Jumps straight to the time with a single evaluation, so clips lying wholly between two calls
    // are never evaluated inside their span.
    void At(double time) {
        ctrl->SetTime(time);
        ctrl->Evaluate();
    }

    // As the first member it is constructed before SetUp and destroyed after TearDown, so the
    // manual clock covers the whole test.
    testsupport::ScopedManualClock clock;
    std::shared_ptr<BrainEnv> env;
    engine::SceneObject* object = nullptr;
    engine::PlayableDirector* director = nullptr;
    YarvTimeline::YarvTimelineCtrl* ctrl = nullptr;
};

}  // namespace frametest
