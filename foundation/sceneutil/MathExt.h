#pragma once
// Vector and rotation helpers.

#include <cstdint>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace YarvGame::SceneUtil {

class MathExt {
public:
    static constexpr float Epsilon = 0.0001f;

    // `dir` turned by `angle` degrees about `axis`.
    static glm::vec3 Rotate(const glm::vec3& dir, const glm::vec3& axis, float angle);
    // The rotation whose forward (+Z) points from viewPos to targetPos, with its up towards worldUp.
    static glm::quat LookAt(const glm::vec3& targetPos, const glm::vec3& viewPos,
                            const glm::vec3& worldUp = glm::vec3(0, 1, 0));
    // Every component differs by less than epsilon (Epsilon when epsilon <= 0).
    static bool Equal(const glm::vec3& a, const glm::vec3& b, float epsilon = -1.0f);
    // Compared as Euler angles in degrees, each in [0, 360).
    static bool Equal(const glm::quat& a, const glm::quat& b, float epsilon = -1.0f);
    // One id for an unordered pair: the smaller value in the high 32 bits plus the larger.
    static int64_t GenId(int32_t a, int32_t b);

    // The work matrix LookAt fills (its first three columns).
    static const glm::mat4& TargetRotMatrix() { return _TargetRotMatrix; }

private:
    static inline glm::mat4 _TargetRotMatrix{1.0f};
};

}  // namespace YarvGame::SceneUtil
