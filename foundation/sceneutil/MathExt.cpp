/*
 * Vector and rotation arithmetic without per-object state. The one thing kept between calls is the
 * static matrix that LookAt overwrites, so TargetRotMatrix shows the result of the latest LookAt.
 */
#include "foundation/sceneutil/MathExt.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Transform.h"

namespace YarvGame::SceneUtil {

glm::vec3 MathExt::Rotate(const glm::vec3& dir, const glm::vec3& axis, float angle) {
    float length = glm::length(axis);
    // angleAxis expects a unit axis, hence the division below, and a zero axis has no direction to
    // normalise. As an example, 90 degrees about (0,2,0) turns (0,0,1) into (1,0,0).
    if (length == 0.0f) return dir;
    return glm::angleAxis(glm::radians(angle), axis / length) * dir;
}

namespace {

glm::vec3 NormalizedOrZero(const glm::vec3& v) {
    float length = glm::length(v);
    return length > 1e-5f ? v / length : glm::vec3(0.0f);
}

}  // namespace

glm::quat MathExt::LookAt(const glm::vec3& targetPos, const glm::vec3& viewPos, const glm::vec3& worldUp) {
    glm::vec3 forward = NormalizedOrZero(targetPos - viewPos);
    // The order of the cross products fixes the handedness: up (0,1,0) with forward (0,0,1) gives
    // right (1,0,0), and forward with right gives up again.
    glm::vec3 right = NormalizedOrZero(glm::cross(worldUp, forward));
    glm::vec3 up = glm::cross(forward, right);
    _TargetRotMatrix[0] = glm::vec4(right, 0.0f);
    _TargetRotMatrix[1] = glm::vec4(up, 0.0f);
    _TargetRotMatrix[2] = glm::vec4(forward, 0.0f);
    return glm::quat_cast(glm::mat3(_TargetRotMatrix));
}

bool MathExt::Equal(const glm::vec3& a, const glm::vec3& b, float epsilon) {
    if (epsilon <= 0.0f) epsilon = Epsilon;
    // The negated test makes a NaN component count as different.
    for (int i = 0; i < 3; ++i)
        if (!(std::fabs(a[i] - b[i]) < epsilon)) return false;
    return true;
}

bool MathExt::Equal(const glm::quat& a, const glm::quat& b, float epsilon) {
    return Equal(engine::Transform::QuatToEuler(a), engine::Transform::QuatToEuler(b), epsilon);
}

// Sorting first makes the order of the arguments irrelevant: (5, 2) and (2, 5) both give 2 * 2^32
// + 5 = 8589934597.
int64_t MathExt::GenId(int32_t a, int32_t b) {
    int32_t low = std::min(a, b);
    int32_t high = std::max(a, b);
    // Shifted as unsigned so that a negative smaller value keeps its bits.
    return static_cast<int64_t>(static_cast<uint64_t>(static_cast<int64_t>(low)) << 32) + static_cast<int64_t>(high);
}

}  // namespace YarvGame::SceneUtil
