#pragma once
// Interface elements attached to things in the 3D world: screen-space elements placed over a world
// object through the main camera and back through the UI camera, world-space followers and billboards,
// a world-space life bar kept at a constant size on screen, and a hexagonal cell layout.

#include <array>
#include <memory>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/Camera.h"
#include "foundation/timer/Timer.h"

namespace YarvGame {
class CameraModule;
}

namespace YarvGame::UI {

class HPBarFollow : public engine::Component {
public:
    engine::Handle<engine::SceneObject> FollowSceneObject;
    glm::vec3 followOffset{0};

    HPBarFollow() = default;
    // A copy has a timer list of its own, empty.
    HPBarFollow(const HPBarFollow& other)
        : engine::Component(other), FollowSceneObject(other.FollowSceneObject), followOffset(other.followOffset) {}

    // Places the element now.
    void ForceUpdate() { Place(); }
    // Destroys the element's object after 1.1 s of scaled time.
    void Delete();

    void Update() override;
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<HPBarFollow>(*this); }
    void RemapReferences(const engine::ObjectRemap& remap) override { FollowSceneObject = remap(FollowSceneObject); }

private:
    void Place();
    GameBase::TimerMgr m_kTimeMgr;
};

class UI_WorldText_Update : public engine::Component {
public:
    engine::Handle<engine::SceneObject> target;
    glm::vec3 offset{0};

    void Start() override;
    void LateUpdate() override;
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<UI_WorldText_Update>(*this); }
    void RemapReferences(const engine::ObjectRemap& remap) override { target = remap(target); }

private:
    engine::Handle<engine::Camera> UICamera;
};

class SceneObjectFollow : public engine::Component {
public:
    engine::Handle<engine::Transform> target;
    glm::vec3 offset{0};

    void Update() override {
        if (engine::Transform* t = target.Get()) transform()->SetPosition(t->position() + offset);
    }
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<SceneObjectFollow>(*this); }
    void RemapReferences(const engine::ObjectRemap& remap) override { target = remap(target); }
};

class HpBarFollow3DSceneObject : public engine::Component {
public:
    engine::Handle<engine::Camera> Camera;
    float ExtraScale = 1;
    bool Mirror = false;
    glm::vec3 offset{0};
    float m_distanceOffset = 0;
    float m_scaleOffset = 0;
    int m_offset = 0;
    float _m_distanceOffset = 0;

    void SetTransformOffset(const glm::vec3& value) { offset = value; }

    void LateUpdate() override;
    std::unique_ptr<engine::Component> Clone() const override {
        return std::make_unique<HpBarFollow3DSceneObject>(*this);
    }
};

class LookAtCamera : public engine::Component {
public:
    engine::Handle<engine::Camera> customCamera;
    // Turn about the vertical axis only.
    bool ConstrainX = false;

    void OnEnable() override;
    void Update() override;
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<LookAtCamera>(*this); }

private:
    CameraModule* _module = nullptr;
    glm::vec3 dir{0};
    glm::quat rot{1, 0, 0, 0};
    engine::Handle<engine::Camera> _tmpCamera;
};

class HexagonCellOffset : public engine::Component {
public:
    std::array<engine::Handle<engine::Transform>, 3> items;
    engine::Handle<engine::Transform> parent;

    void Awake() override;
    void Update() override;
    std::unique_ptr<engine::Component> Clone() const override {
        auto copy = std::make_unique<HexagonCellOffset>();
        copy->SetEnabled(enabled());
        return copy;
    }
};

}  // namespace YarvGame::UI
