#pragma once
// A map scene for the map camera tests: a 1000 x 500 screen, a controller on "Map" with its
// configuration, a virtual camera, and pans scripted without the gesture package.

#include <gtest/gtest.h>

#include <glm/glm.hpp>

#include "engine/core/Player.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Primitives.h"
#include "engine/render/VirtualCameras.h"
#include "engine/ui/ImmediateGui.h"
#include "engine/ui/Screen.h"
#include "engine/wiring/Slot.h"
#include "scene/camera/map/MapCameraDriver.h"
#include "scene/input/Recognizers.h"

namespace maptest {

// A pan whose one touch began at `start` and is now at `now`, with this event's scaled delta.
class ScriptedPan : public YarvGame::Input::PanRecognizer {
public:
    void At(glm::vec2 start, glm::vec2 now, glm::vec2 delta = glm::vec2(0.0f)) {
        reset();
        engine::Touch t;
        t.fingerId = 0;
        t.position = now;
        t.rawPosition = start;
        Track(t);
        deltaTranslation = delta;
    }
};

inline void Near(const glm::vec3& actual, const glm::vec3& expected, float eps = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, eps);
    EXPECT_NEAR(actual.y, expected.y, eps);
    EXPECT_NEAR(actual.z, expected.z, eps);
}

class MapStage : public ::testing::Test {
protected:
    void SetUp() override { Clean(); }
    void TearDown() override { Clean(); }
    static void Clean() {
        engine::World::Reset();
        engine::Slots::ResetAll();
        engine::Screen::Reset();
        engine::DeviceFacts::SetRelTimeResolution({0, 0});
    }

    // A virtual camera at (0, 10, 0) looking nearly straight down (straight down has no yaw to read):
    // screen right is +x, screen up is +z.
    engine::VirtualCamera* TopDownCamera() {
        engine::Screen::SetSize(1000, 500);
        auto* v = engine::SceneObject::Create("VCam")->AddComponent<engine::VirtualCamera>();
        v->m_Lens.FieldOfView = 60;
        v->transform()->SetPosition({0, 10, 0});
        v->transform()->SetEulerAngles({89, 0, 0});
        return v;
    }
    // Ground under the top-down camera, its top at y = 0.
    static void Ground() {
        auto* g = engine::Primitives::CreatePrimitive(engine::PrimitiveType::Cube);
        g->transform()->SetPosition({0, -0.5f, 0});
        g->transform()->SetLocalScale({1000, 1, 1000});
    }
    static void Frame(float dt = 0.02f) { engine::Player::Step(dt); }
    // Where a camera posed like `like` sees the ground under screen point `at`.
    static glm::vec3 GroundUnder(const engine::VirtualCamera* like, glm::vec2 at) {
        auto* probe = engine::SceneObject::Create("Probe")->AddComponent<engine::Camera>();
        probe->fieldOfView = like->m_Lens.FieldOfView;
        probe->transform()->SetPosition(like->transform()->position());
        probe->transform()->SetRotation(like->transform()->rotation());
        engine::RaycastHit hit;
        EXPECT_TRUE(engine::Physics::Raycast(probe->ScreenPointToRay(at), hit));
        engine::DestroyImmediate(probe->sceneObject());
        return hit.point;
    }
    template <class T>
    static T* Controller(const char* name = "Map") {
        auto* go = engine::SceneObject::Create(name);
        auto* config = go->AddComponent<YarvGame::VirtualCamMapConfig>();
        config->Fov = 40;
        config->PitchAngle = 45;
        config->Distance = -10;
        return go->AddComponent<T>();
    }
    static engine::SceneObject* At(const char* name, glm::vec3 p, engine::Transform* parent = nullptr) {
        auto* o = engine::SceneObject::Create(name, parent);
        o->transform()->SetPosition(p);
        return o;
    }

    ScriptedPan pan;
};

}  // namespace maptest
