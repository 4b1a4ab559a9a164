#pragma once
// Turns an actor's head and body toward a point through the animator's look-at pass, answering the actor's
// IK notice.

#include <cstdint>

#include <glm/vec3.hpp>

#include "actor/core/ActorCtrl.h"
#include "engine/anim/Animator.h"
#include "engine/core/Component.h"
#include "engine/core/Transform.h"

namespace YarvGame::Actor {

class LookAtPosition_IKAnim : public engine::Component {
public:
    float bodyWeight = 0.1f;
    float headWeight = 0.9f;
    glm::vec3 lookPosition{0.0f};

    ActorCtrl* actor() const { return _actor.Get(); }
    // Moves the IK subscription from the previous actor to this one (none: no subscription).
    void SetActor(ActorCtrl* value);
    engine::Animator* animator() const { return animator_.Get(); }

    void OnDestroy() override;

private:
    void OnAnimatorIK(int32_t layerIndex);

    engine::Handle<ActorCtrl> _actor;
    engine::Handle<engine::Animator> animator_;
};

class LookAtTransform_IKAnim : public LookAtPosition_IKAnim {
public:
    engine::Handle<engine::Transform> followTarget;
    void Update() override;
};

}  // namespace YarvGame::Actor
