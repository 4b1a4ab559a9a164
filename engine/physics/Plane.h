#pragma once
// A plane in the world (points p with dot(normal, p) + distance = 0) and where rays meet it.

#include <glm/glm.hpp>

#include "engine/ui/Camera.h"

namespace engine {

struct Plane {
    glm::vec3 normal{0.0f, 1.0f, 0.0f};
    float distance = 0.0f;

    Plane() = default;
    // Through `point`, facing `inNormal` (normalised; a zero normal stays zero).
    Plane(const glm::vec3& inNormal, const glm::vec3& point);

    float GetDistanceToPoint(const glm::vec3& p) const { return glm::dot(normal, p) + distance; }
    // The distance along the ray to the plane in `enter`: true when the ray meets it ahead of its
    // origin. A ray parallel to the plane gives 0 and false; one pointing away gives the (negative)
    // distance behind the origin and false.
    bool Raycast(const Ray& ray, float& enter) const;
};

}  // namespace engine
