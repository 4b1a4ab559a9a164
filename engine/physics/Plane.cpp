/*
 * Builds planes from a normal and a point, and solves where a ray crosses one.
 */
#include "engine/physics/Plane.h"

#include <cmath>

namespace engine {

Plane::Plane(const glm::vec3& inNormal, const glm::vec3& point) {
    const float len = glm::length(inNormal);
    normal = len > 0.0f ? inNormal / len : glm::vec3(0.0f);
    distance = -glm::dot(normal, point);
}

bool Plane::Raycast(const Ray& ray, float& enter) const {
    const float along = glm::dot(ray.direction, normal);
    // With normal (0,1,0), distance -2 and a downward unit ray from y 5, `from` is -3 and `along`
    // -1, so enter is 3.
    const float from = -glm::dot(ray.origin, normal) - distance;
    if (std::abs(along) < 1e-12f) {
        enter = 0.0f;
        return false;
    }
    enter = from / along;
    return enter > 0.0f;
}

}  // namespace engine
