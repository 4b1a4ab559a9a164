/*
 * Moves the cube once a frame, with isOver choosing between idling and stopping. A stop first
 * follows a speed curve, then, once isToSlowDown is set, picks a final orientation, turns towards
 * it and snaps onto it. When isOver is cleared, Idle eases the cube back to the orientation stored
 * by Start before the bobbing resumes. The two paths share speed_ and a set of flags: Stop clears
 * isRotateOld_ to request that return, and Idle clears the stop's progress so that the next stop
 * begins afresh.
 */
#include "actor/gacha/QuorinMovement.h"

#include <algorithm>
#include <cmath>

#include "actor/gacha/GachaCube.h"
#include "engine/core/Transform.h"
#include "engine/time/Time.h"

namespace YarvGame::Gacha {

namespace {

glm::quat Euler(const glm::vec3& e) { return engine::Transform::EulerToQuat(e); }

// Straight blend the shorter way round, normalised.
glm::quat Nlerp(const glm::quat& a, glm::quat b, float t) {
    // A long frame can push speed times dt above 1; the clamp makes it land on b instead of
    // passing it.
    t = std::clamp(t, 0.0f, 1.0f);
    // q and -q are the same rotation; a negative dot means the blend would take the long way.
    if (glm::dot(a, b) < 0.0f) b = -b;
    return glm::normalize(a * (1.0f - t) + b * t);
}

// Spherical blend the shorter way round, the factor not clamped.
glm::quat SlerpUnclamped(const glm::quat& a, const glm::quat& b, float t) {
    return glm::normalize(glm::slerp(a, b, t));
}

}  // namespace

float QuorinMovement::Angle(const glm::quat& a, const glm::quat& b) {
    // The dot is the cosine of half the angle: 0.7071 gives 45, doubled to 90 degrees. The
    // absolute value treats q and -q alike, and the cap keeps acos in its domain. The cut-off
    // below makes anything under about 0.16 degrees read as 0.
    const float m = std::min(std::fabs(glm::dot(a, b)), 1.0f);
    return m > 0.999999f ? 0.0f : glm::degrees(2.0f * std::acos(m));
}

// Turns position as well as rotation about the vertical axis through the origin, so a cube
// standing off that axis also travels round it.
void QuorinMovement::Spin(float degrees) {
    engine::Transform* t = transform();
    const glm::quat q = glm::angleAxis(glm::radians(degrees), glm::vec3(0, 1, 0));
    t->SetPosition(q * t->position());
    t->SetRotation(q * t->rotation());
}

void QuorinMovement::Start() {
    engine::Transform* t = transform();
    oldPos_ = t->position();
    oldRot_ = t->eulerAngles();
    oldQua_ = t->rotation();
    isRotateOld_ = true;
}

void QuorinMovement::Update() {
    const float dt = engine::Time::deltaTime();
    if (isOver)
        Stop(dt);
    else
        Idle(dt);
}

void QuorinMovement::Idle(float dt) {
    engine::Transform* t = transform();
    currentFrameIndex_ = 0.0f;
    // Runs every idle frame, so isToSlowDown holds only if it is set while isOver is already true.
    isFindTarget_ = isToSlowDown = isRotateOver_ = false;
    slowDownSpeed_ = 0.0f;
    rotateTarget_ = glm::vec3(0.0f);
    if (isRotateOld_) {
        Spin(rotateSpeed * dt);
        // The phase advances per frame, not by time: at the default 0.03 a full bob takes about
        // 209 frames.
        radian_ += perRadian;
        t->SetPosition({oldPos_.x, oldPos_.y + std::cos(radian_) * radius, oldPos_.z});
        return;
    }
    if (speed_ > rotateSpeed) speed_ -= rotateRestorationSpeedDown * dt;
    if (speed_ < rotateSpeed) speed_ += rotateRestorationSpeedUp * dt;
    Spin(speed_ * dt);
    // Only pitch and roll are pulled back; the current yaw is kept, and the spin has to carry it
    // round to the stored one.
    t->SetRotation(Nlerp(t->rotation(), Euler({oldRot_.x, t->eulerAngles().y, oldRot_.z}), lerpSpeed * dt));
    if (Angle(oldQua_, t->rotation()) <= rotateRestorationAngleRange) {
        t->SetRotation(oldQua_);
        speed_ = 0.0f;
        isRotateOld_ = true;
    }
}

void QuorinMovement::FindTarget() {
    const glm::quat current = transform()->rotation();
    for (const glm::vec3& e : rearmostRotations) {
        const float a = Angle(Euler(e), current);
        if (a < 90.0f) continue;
        // Keeps the farthest entry of those at least 90 degrees away: of 60, 120 and 170 it ends
        // with 170. A near-zero rotateTarget_ stands for nothing chosen yet.
        if (glm::dot(rotateTarget_, rotateTarget_) < 1e-10f || Angle(targetAngels_, current) < a) {
            rotateTarget_ = e;
            targetAngels_ = Euler(e);
        }
    }
    isFindTarget_ = true;
}

void QuorinMovement::Stop(float dt) {
    engine::Transform* t = transform();
    isRotateOld_ = false;
    if (isRotateOver_) return;
    t->SetPosition(CubeMoveTowards(t->position(), rearmostPosition, smoothOverSpeed * dt));
    if (!isToSlowDown) {
        currentFrameIndex_ += dt;
        speed_ = speedAnimationCurve.Evaluate(currentFrameIndex_);
        Spin(speed_ * dt);
        return;
    }
    if (!isFindTarget_) FindTarget();
    // Zero means not worked out yet. The constant deceleration that uses up the speed over the
    // remaining angle is v squared / 2s: 120 degrees per second with 180 to go gives 40.
    if (slowDownSpeed_ == 0.0f) {
        const float away = Angle(targetAngels_, t->rotation());
        // Already on the target: nothing to slow down over.
        if (away > 0.0f) slowDownSpeed_ = speed_ * speed_ / (2.0f * away);
    }
    // A step that would reach minimumSpeed is not taken: with a minimum of 20, 20.5 less 0.67 is
    // refused and the speed stays 20.5.
    if (speed_ - slowDownSpeed_ * dt > minimumSpeed) speed_ -= slowDownSpeed_ * dt;
    const float a = Angle(targetAngels_, t->rotation());
    // The outer range ends the spin and blends straight to the target; the inner one snaps. With
    // both at their default of 1 the blend band is empty and the cube snaps at once.
    if (a < newRotateRestorationAngleRange) {
        if (a < rotateRestorationAngleRange) {
            t->SetRotation(targetAngels_);
            t->SetPosition(rearmostPosition);
            speed_ = 0.0f;
            isRotateOver_ = true;
        } else {
            t->SetRotation(SlerpUnclamped(t->rotation(), Euler(rotateTarget_), newLerpSpeed * dt));
        }
    } else {
        // Turns at a fixed 100 degrees per second, not at speed_, while the next step levels pitch
        // and roll.
        Spin(100.0f * dt);
        t->SetRotation(SlerpUnclamped(t->rotation(), Euler({rotateTarget_.x, t->eulerAngles().y, rotateTarget_.z}),
                                      lerpSpeed * dt));
    }
}

}  // namespace YarvGame::Gacha

#include "engine/script/LuaClass.h"

namespace YarvGame::Gacha {

YARV_LUA_PUBLISH(QuorinMovement) {
    using Q = QuorinMovement;
    engine::LuaClass<Q>("QuorinMovement")
        .Field("rotateSpeed", &Q::rotateSpeed)
        .Field("perRadian", &Q::perRadian)
        .Field("radius", &Q::radius)
        .Field("rearmostPosition", &Q::rearmostPosition)
        .Field("rearmostRotations", &Q::rearmostRotations)
        .Field("isOver", &Q::isOver)
        .Field("smoothOverSpeed", &Q::smoothOverSpeed)
        .Field("speedAnimationCurve", &Q::speedAnimationCurve)
        .Field("rotateOverAngleRange", &Q::rotateOverAngleRange)
        .Field("rotateRestorationSpeedUp", &Q::rotateRestorationSpeedUp)
        .Field("rotateRestorationSpeedDown", &Q::rotateRestorationSpeedDown)
        .Field("rotateRestorationAngleRange", &Q::rotateRestorationAngleRange)
        .Field("newRotateRestorationAngleRange", &Q::newRotateRestorationAngleRange)
        .Field("lerpSpeed", &Q::lerpSpeed)
        .Field("newLerpSpeed", &Q::newLerpSpeed)
        .Field("minimumSpeed", &Q::minimumSpeed)
        .Field("constantSpeed", &Q::constantSpeed)
        .Field("isToSlowDown", &Q::isToSlowDown)
        .Field("tMLPause", &Q::tMLPause)
        .Field("quorinCriticalTime", &Q::quorinCriticalTime);
}

}  // namespace YarvGame::Gacha
