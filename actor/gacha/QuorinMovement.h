/*
 * Declares the settings that scripts tune and the private state that carries the motion from frame
 * to frame. Start must record the resting pose before the first Update, because idling and
 * returning both work from it. Scripts request a stop through two public switches, and the
 * read-only accessors tell how far it has come. All members are held by value, so Clone copies the
 * motion in progress too.
 */
#pragma once
// Spins and bobs the whole magic cube while idle, and brings it to rest on a final orientation when the
// scripts ask it to stop.

#include <memory>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Component.h"
#include "engine/maths/Curve.h"

namespace YarvGame::Gacha {

class QuorinMovement : public engine::Component {
public:
    float rotateSpeed = 0.0f;
    // Radians added to the bob's phase on each Update.
    float perRadian = 0.03f;
    float radius = 0.8f;
    glm::vec3 rearmostPosition{0.0f};
    // Euler angles of the orientations a stop may end on; those under 90 degrees away are passed
    // over.
    std::vector<glm::vec3> rearmostRotations;
    bool isOver = false;
    float smoothOverSpeed = 0.3f;
    engine::AnimationCurve speedAnimationCurve;
    float rotateOverAngleRange = 1.0f;
    float rotateRestorationSpeedUp = 1.0f;
    float rotateRestorationSpeedDown = 1.0f;
    float rotateRestorationAngleRange = 1.0f;
    float newRotateRestorationAngleRange = 1.0f;
    float lerpSpeed = 1.0f;
    float newLerpSpeed = 1.0f;
    float minimumSpeed = 20.0f;
    float constantSpeed = 10.0f;
    // Second switch of a stop: ends the curve-driven phase. Idling resets it.
    bool isToSlowDown = false;
    float tMLPause = 2.43f;
    float quorinCriticalTime = 4.0f;

    // Degrees between two rotations; 0 when they are all but equal.
    static float Angle(const glm::quat& a, const glm::quat& b);

    const glm::vec3& rotateTarget() const { return rotateTarget_; }
    float speed() const { return speed_; }
    // True while the cube idles in its starting orientation; false from a stop until the return is
    // complete.
    bool isRotateOld() const { return isRotateOld_; }
    bool isRotateOver() const { return isRotateOver_; }
    const glm::quat& oldQua() const { return oldQua_; }

    void Start() override;
    void Update() override;

    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<QuorinMovement>(*this); }

private:
    void Spin(float degrees);
    void Idle(float dt);
    void Stop(float dt);
    void FindTarget();

    float radian_ = 0.0f;
    glm::vec3 oldPos_{0.0f};
    glm::vec3 oldRot_{0.0f};
    glm::quat oldQua_{1, 0, 0, 0};
    glm::vec3 rotateTarget_{0.0f};
    bool isFindTarget_ = false;
    glm::quat targetAngels_{1, 0, 0, 0};
    bool isRotateOver_ = false;
    bool isRotateOld_ = false;
    float slowDownSpeed_ = 0.0f;
    float speed_ = 0.0f;
    // Seconds since the stop began, despite the name; the speed curve is read at this time.
    float currentFrameIndex_ = 0.0f;
};

}  // namespace YarvGame::Gacha
