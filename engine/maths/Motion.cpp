/*
 * Computes single steps of motion: spring smoothing toward a target, and blends of directions and
 * rotations. Nothing is stored between calls; the spring's only memory is the velocity the caller
 * passes in, which must be the same variable on each step. Degenerate input, such as zero lengths
 * or opposite directions, is caught before it reaches a division or a normalisation.
 */
#include "engine/maths/Motion.h"

#include <algorithm>
#include <cmath>

#define GLM_ENABLE_EXPERIMENTAL
#include <glm/gtx/quaternion.hpp>

namespace engine {

float Motion::SmoothDamp(float current, float target, float& velocity, float smoothTime, float maxSpeed,
                         float deltaTime) {
    // Written as a negated comparison so that a NaN smoothing time also lands here.
    if (!(smoothTime > 0.0f)) {
        velocity = 0.0f;
        return target;
    }
    // A step without time leaves the velocity as it was, and must return before the divisions by
    // deltaTime below.
    if (std::isinf(smoothTime) || deltaTime <= 0.0f) return current;
    const float omega = 2.0f / smoothTime;
    const float x = omega * deltaTime;
    const float exp = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = current - target;
    const float maxChange = maxSpeed * smoothTime;
    change = std::clamp(change, -maxChange, maxChange);
    // When the clamp has cut the distance, the spring aims at this nearer point instead of the
    // target. With infinite maxSpeed the two agree up to rounding.
    const float goal = current - change;
    const float temp = (velocity + omega * change) * deltaTime;
    velocity = (velocity - omega * temp) * exp;
    float out = goal + (change + temp) * exp;
    // Never overshoot the target.
    if ((target - current > 0.0f) == (out > target)) {
        // From 0 toward 10, a step that lands on 10.2 is put back to 10, and the velocity becomes
        // 0.
        out = target;
        velocity = (out - target) / deltaTime;
    }
    return out;
}

glm::vec3 Motion::SmoothDamp(const glm::vec3& current, const glm::vec3& target, glm::vec3& velocity, float smoothTime,
                             float maxSpeed, float deltaTime) {
    if (!(smoothTime > 0.0f)) {
        velocity = glm::vec3(0.0f);
        return target;
    }
    if (std::isinf(smoothTime) || deltaTime <= 0.0f) return current;
    const float omega = 2.0f / smoothTime;
    const float x = omega * deltaTime;
    const float exp = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    glm::vec3 change = current - target;
    const float maxChange = maxSpeed * smoothTime;
    const float len = glm::length(change);
    // Limits the length rather than each component, so the direction of travel is kept.
    if (len > maxChange && len > 0.0f) change *= maxChange / len;
    const glm::vec3 goal = current - change;
    const glm::vec3 temp = (velocity + omega * change) * deltaTime;
    velocity = (velocity - omega * temp) * exp;
    glm::vec3 out = goal + (change + temp) * exp;
    // Positive when the result lies beyond the target, seen along the way from current.
    if (glm::dot(target - current, out - target) > 0.0f) {
        out = target;
        velocity = (out - target) / deltaTime;
    }
    return out;
}

glm::vec3 Motion::Slerp(const glm::vec3& a, const glm::vec3& b, float t) {
    t = Clamp01(t);
    const float la = glm::length(a);
    const float lb = glm::length(b);
    if (la <= 1e-12f || lb <= 1e-12f) return a + (b - a) * t;
    const glm::vec3 da = a / la;
    const glm::vec3 db = b / lb;
    const float length = la + (lb - la) * t;
    // Rounding can push the dot product just past 1, where acos would return NaN.
    const float cosAngle = std::clamp(glm::dot(da, db), -1.0f, 1.0f);
    const float angle = std::acos(cosAngle);
    // Nearly equal directions have a cross product too short to give an axis, so they are blended
    // straight and rescaled to the wanted length.
    if (angle < 1e-6f) return (da + (db - da) * t) * (length / std::max(glm::length(da + (db - da) * t), 1e-12f));
    glm::vec3 axis = glm::cross(da, db);
    if (glm::length(axis) < 1e-6f) {
        // Opposite directions: any axis at right angles serves; take one that is not near da.
        axis = glm::cross(da, std::abs(da.x) < 0.9f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0));
    }
    axis = glm::normalize(axis);
    const glm::vec3 dir = glm::angleAxis(angle * t, axis) * da;
    return dir * length;
}

glm::quat Motion::Slerp(const glm::quat& a, const glm::quat& b, float t) {
    t = Clamp01(t);
    glm::quat to = b;
    // A quaternion and its negative are the same rotation; a negative dot product means the
    // negated one is nearer.
    if (glm::dot(a, b) < 0.0f) to = -b;
    return glm::normalize(glm::slerp(a, to, t));
}

glm::quat Motion::Nlerp(const glm::quat& a, const glm::quat& b, float t) {
    t = Clamp01(t);
    const glm::quat to = glm::dot(a, b) < 0.0f ? -b : b;
    glm::quat q(a.w + (to.w - a.w) * t, a.x + (to.x - a.x) * t, a.y + (to.y - a.y) * t, a.z + (to.z - a.z) * t);
    const float length = glm::length(q);
    return length > 1e-12f ? q / length : glm::quat(1, 0, 0, 0);
}

glm::quat Motion::LookRotation(const glm::vec3& forward, const glm::vec3& up) {
    const float length = glm::length(forward);
    if (!(length > 1e-12f)) return glm::quat(1, 0, 0, 0);
    const glm::vec3 f = forward / length;
    glm::vec3 r = glm::cross(up, f);
    // With forward along up the cross product vanishes and no right-hand direction can be had from
    // it.
    if (glm::length(r) < 1e-6f) return glm::rotation(glm::vec3(0, 0, 1), f);
    r = glm::normalize(r);
    const glm::vec3 u = glm::cross(f, r);
    // The columns are where local x, y and z end up. For up (0, 1, 0) and forward (0, 0, 1), r is
    // (1, 0, 0) and the result is the identity.
    return glm::normalize(glm::quat_cast(glm::mat3(r, u, f)));
}

}  // namespace engine
