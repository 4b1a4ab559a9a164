#pragma once
// The dungeon camera: the map camera's drags, bounds, moves and offset on a target found in the
// scene, plus a timed move that also turns the camera's yaw; positions of timed moves swing along
// an arc about the world origin.

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/maths/Curve.h"
#include "scene/camera/map/MapCameraDriver.h"

namespace YarvGame {

class DungeonCameraCtrl : public MapCameraDriver {
public:
    bool NeedRevolve = false;
    engine::AnimationCurve RotationAnimCurve = engine::AnimationCurve::Linear(0, 0, 1, 1);
    glm::quat quatTarget{1.0f, 0.0f, 0.0f, 0.0f};

    // The set one, else an active scene object "VirtualTarget"; none is ever made. Without either
    // the controller waits (warned once) until one appears.
    engine::Transform* Target() override;

    void Init(engine::VirtualCamera* virtualCamera, VirtualCamMapConfig* config);
    void InitBounds();
    void SetBounds(const glm::vec3& leftBelow, const glm::vec3& rightTop) {
        minPoint = leftBelow;
        maxPoint = rightTop;
    }
    std::unique_ptr<engine::Component> Clone() const override {
        auto copy = CloneAuthored(*this);
        copy->NeedRevolve = NeedRevolve;
        copy->RotationAnimCurve = RotationAnimCurve;
        return copy;
    }
    void MoveCameraToTargetWithRevolve(const glm::vec3& position, const glm::quat& quaternion, float time);

protected:
    void AnimatedStep(engine::Transform* target) override;
    bool OverlayAutoFills() const override { return false; }

private:
    bool missingNoted_ = false;
};

}  // namespace YarvGame
