/*
 * Runs motion timelines against actors and formation centres that the test places itself. TestEnv
 * answers the player's questions about actors and formation, and TestFormation reads whatever the
 * test has put in its map. The usual order is Make, Actor for each participant, Cast to assign
 * their roles, then At to evaluate a moment. Near3 compares the resulting positions, and PrintTo
 * makes a failed comparison readable.
 */
#pragma once
// A player over timelines of the motion families, in an environment whose formation is set by the test and
// whose actors are the DefaultActor components of their objects.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <memory>
#include <string>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/assets/ComponentRegistry.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/timeline/PlayableDirector.h"
#include "engine/timeline/TimelineFormat.h"
#include "engine/timeline/TimelineTypes.h"
#include "tests/support/ManualClock.h"
#include "timeline/env/DefaultEnv.h"
#include "timeline/player/YarvTimelineCtrl.h"
#include "tracks/core/MotionTrackTypes.h"

namespace glm {
// It sits in namespace glm because GoogleTest finds PrintTo by argument-dependent lookup;
// elsewhere a failure would not show the components this way.
inline void PrintTo(const vec3& v, std::ostream* os) { *os << "(" << v.x << ", " << v.y << ", " << v.z << ")"; }
}  // namespace glm

namespace motiontest {

class TestFormation : public YarvTimeline::IFormation {
public:
    std::map<int32_t, glm::vec3> centres;
    glm::vec3 forward{1.0f, 0.0f, 0.0f};
    // The scene centre is kept under key -1 of the same map, so a test moves it with centres[-1];
    // until then it is the origin.
    glm::vec3 sceneCenter() override { return GetFormationCenterPos(-1); }
    float defaultDistance() const override { return 1.0f; }
    glm::vec3 GetFormationCenterPos(int32_t forceId) override {
        auto it = centres.find(forceId);
        // Uses find rather than operator[], so asking for an unset force gives the origin without
        // adding an entry to the map.
        return it == centres.end() ? glm::vec3(0.0f) : it->second;
    }
    // Both sides share one forward vector; a test that needs opposing directions has to change it
    // between queries.
    glm::vec3 GetForceForwardDir(int32_t) override { return forward; }
    engine::Transform* GetTransformOfFormationCenterPos(int32_t) override { return nullptr; }
    glm::vec3 GetPos(YarvTimeline::IActor* actor) override { return actor->TmlPos(); }
};

// Runtime and formation are members returned by address, so those pointers last only as long as
// the environment. Camera and audio modules are null, so tracks run here have to cope without
// them.
class TestEnv : public YarvTimeline::ITimelineEnv {
public:
    YarvTimeline::DefaultGameRuntime runtime;
    TestFormation formation;
    YarvTimeline::IGameRuntime* GameRuntime() override { return &runtime; }
    YarvTimeline::ICameraModule* CameraModule() override { return nullptr; }
    YarvTimeline::IAudioModule* AudioModule() override { return nullptr; }
    YarvTimeline::IFormation* Formation() override { return &formation; }
    YarvTimeline::IActor* GetActor(engine::SceneObject* object) override {
        return object ? object->GetComponent<YarvTimeline::DefaultActor>() : nullptr;
    }
    std::shared_ptr<YarvTimeline::IResLoader> CreateResLoader() override {
        // Each call makes a new loader, so nothing is shared between loaders through this
        // environment.
        return std::make_shared<YarvTimeline::DefaultResLoader>();
    }
};

inline engine::TimelineTypeRegistry& Types() {
    // Built on first use and kept for the process, so the registration into the default component
    // registry is not repeated for each test.
    static engine::TimelineTypeRegistry registry = [] {
        engine::TimelineTypeRegistry r;
        YarvTimeline::RegisterMotionTrackTypes(r, engine::ComponentRegistry::Default());
        return r;
    }();
    return registry;
}

inline nlohmann::json Vec(float x, float y, float z) { return nlohmann::json::array({x, y, z}); }
inline nlohmann::json Select(int target, int index = 0) { return {{"target", target}, {"index", index}}; }

class TrackTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::World::Reset();
        YarvTimeline::YarvTimelineCtrl::ResetStatics();
        env = std::make_shared<TestEnv>();
        YarvTimeline::YarvTimelineCtrl::SetEnv(env);
    }
    void TearDown() override {
        engine::World::Reset();
        YarvTimeline::YarvTimelineCtrl::ResetStatics();
    }
    YarvTimeline::YarvTimelineCtrl* Make(const engine::TimelineBuilder& b) {
        object = engine::SceneObject::Create("Skill");
        auto* director = object->AddComponent<engine::PlayableDirector>();
        director->SetPlayableAsset(b.Build(Types()));
        ctrl = object->AddComponent<YarvTimeline::YarvTimelineCtrl>();
        return ctrl;
    }
    // The pose is set before DefaultActor is added, so the component joins an object already in
    // its final place. The default quaternion has w = 1 and no axis part, which is no rotation.
    static YarvTimeline::DefaultActor* Actor(const std::string& name, const glm::vec3& at, int force,
                                             const glm::quat& facing = glm::quat(1, 0, 0, 0)) {
        auto* o = engine::SceneObject::Create(name);
        o->transform()->SetPosition(at);
        o->transform()->SetRotation(facing);
        auto* a = o->AddComponent<YarvTimeline::DefaultActor>();
        a->SetForceId(force);
        return a;
    }
    // Owner and target set on the player.
    void Cast(YarvTimeline::DefaultActor* owner, YarvTimeline::DefaultActor* target) {
        // Needs a player from Make. A null actor clears its role, so a test can run without an
        // owner or a target.
        ctrl->ownerActor = engine::Handle<engine::SceneObject>(owner ? owner->sceneObject() : nullptr);
        ctrl->targetActor = engine::Handle<engine::SceneObject>(target ? target->sceneObject() : nullptr);
    }
    void At(double time) {
        ctrl->SetTime(time);
        ctrl->Evaluate();
    }

    // Constructed before SetUp and destroyed last of the members, so time stays under the test's
    // control throughout.
    testsupport::ScopedManualClock clock;
    std::shared_ptr<TestEnv> env;
    engine::SceneObject* object = nullptr;
    YarvTimeline::YarvTimelineCtrl* ctrl = nullptr;
};

// Measures straight-line distance, not each axis: around (1, 0, 0) with tolerance 0.1, (1.08,
// 0.08, 0) fails at about 0.113 although no axis is off by more than 0.08. A NaN component fails
// too.
MATCHER_P2(Near3, expected, tolerance, "") { return glm::length(arg - glm::vec3(expected)) <= tolerance; }

}  // namespace motiontest
