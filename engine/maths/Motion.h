#pragma once
// The engine's motion helpers: the critically damped spring step (smooth-damp) for numbers and
// vectors, and spherical interpolation of directions and rotations.

#include <limits>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

struct Motion {
    static constexpr float kInfinity = std::numeric_limits<float>::infinity();

    // One step of a critically damped spring from `current` toward `target` that takes about
    // `smoothTime` seconds; `velocity` carries the spring's state between steps. A smoothing time of
    // 0 or less reaches the target at once; an infinite one never moves.
    static float SmoothDamp(float current, float target, float& velocity, float smoothTime, float maxSpeed = kInfinity,
                            float deltaTime = 0.0f);
    static glm::vec3 SmoothDamp(const glm::vec3& current, const glm::vec3& target, glm::vec3& velocity,
                                float smoothTime, float maxSpeed = kInfinity, float deltaTime = 0.0f);

    // Turns `a` toward `b` through the fraction t (clamped to 0..1) of the angle between them as
    // directions from the origin, the length changing linearly. Linear when either has no length;
    // opposite vectors turn about an axis perpendicular to them.
    static glm::vec3 Slerp(const glm::vec3& a, const glm::vec3& b, float t);
    // Rotations by the shorter way, t clamped to 0..1.
    static glm::quat Slerp(const glm::quat& a, const glm::quat& b, float t);
    // The straight blend of two rotations by the shorter way, normalised; t clamped to 0..1.
    static glm::quat Nlerp(const glm::quat& a, const glm::quat& b, float t);
    // The rotation that turns local forward (0, 0, 1) onto `forward` with local up kept toward `up`; identity
    // for a zero direction. A forward along `up` turns by the shortest arc instead.
    static glm::quat LookRotation(const glm::vec3& forward, const glm::vec3& up = glm::vec3(0, 1, 0));

    static float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }
};

}  // namespace engine
