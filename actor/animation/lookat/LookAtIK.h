#pragma once
// Turns an actor's head and body toward a point through the animator's look-at pass, answering the actor's
// IK notice.

#include <cstdint>
#include <memory>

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

    // The weights and the point; the actor (and its IK subscription) is the scripts' to set on each copy.
    std::unique_ptr<engine::Component> Clone() const override {
        auto copy = std::make_unique<LookAtPosition_IKAnim>();
        copy->CopyAuthored(*this);
        return copy;
    }

protected:
    void CopyAuthored(const LookAtPosition_IKAnim& from) {
        bodyWeight = from.bodyWeight;
        headWeight = from.headWeight;
        lookPosition = from.lookPosition;
    }

private:
    void OnAnimatorIK(int32_t layerIndex);

    engine::Handle<ActorCtrl> _actor;
    engine::Handle<engine::Animator> animator_;
};

class LookAtTransform_IKAnim : public LookAtPosition_IKAnim {
public:
    engine::Handle<engine::Transform> followTarget;
    void Update() override;

    std::unique_ptr<engine::Component> Clone() const override {
        auto copy = std::make_unique<LookAtTransform_IKAnim>();
        copy->CopyAuthored(*this);
        copy->followTarget = followTarget;
        return copy;
    }
    void RemapReferences(const engine::ObjectRemap& remap) override { followTarget = remap(followTarget); }
};

}  // namespace YarvGame::Actor
