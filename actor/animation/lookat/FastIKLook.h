#pragma once
// Turns one bone toward a target after the animation has posed it, within angle limits of a reference
// frame, easing in and out, and blends that with the animated pose.

#include <memory>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Component.h"
#include "engine/core/Transform.h"
#include "engine/particles/ParticleSystem.h"

namespace YarvGame::Runtime {

class FastIKLook : public engine::Component {
public:
    engine::Handle<engine::Transform> BaseTransform;
    engine::Handle<engine::Transform> RotTransform;
    engine::Handle<engine::Transform> RealTarget;
    float lookSpeed = 40.0f;
    float lookBackSpeed = 50.0f;
    float targetMaxMoveSpeed = 5.0f;
    float slowSmoothPara = 0.15f;
    glm::vec2 RotateAngleLimit{30.0f, 30.0f};
    float weight = 1.0f;
    glm::quat LastRotation{1, 0, 0, 0};
    glm::vec3 LastTargetPos{0.0f};
    bool comingToView = false;
    bool isOpen = true;
    bool isLookTarget = true;
    float s_step = 0.0f;
    float maxDegree = 0.0f;
    float smooth_v = 0.0f;
    std::vector<engine::Handle<engine::ParticleSystem>> p_systems;

    void SetBaseTransform(engine::Transform* t) { BaseTransform = engine::Handle<engine::Transform>(t); }
    void SetRotTransform(engine::Transform* t) { RotTransform = engine::Handle<engine::Transform>(t); }
    void SetLookTarget(engine::Transform* t);
    void EnableLook(bool open, bool lookTarget);
    void Release();

    // Whether a world point lies strictly inside the angle limits of the reference frame.
    bool InLimits(const glm::vec3& worldPoint);

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void LateUpdate() override;

    // The authored set-up; a copy subscribes to its own actor and collects its own particle systems.
    std::unique_ptr<engine::Component> Clone() const override;
    void RemapReferences(const engine::ObjectRemap& remap) override;

private:
    void RecordLastInfo();
    void CollectParticles();
    glm::quat GoalToward(const glm::vec3& dir, const glm::quat& current) const;
    void Ease(float dt, float speed);

    // The actor whose release drops the target; kept so the subscription can be undone.
    engine::Handle<engine::Component> releaseSource_;
    bool particlesCollected_ = false;
};

}  // namespace YarvGame::Runtime
