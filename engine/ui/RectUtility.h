#pragma once
// Conversions between screen points and interface rectangles.

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/ui/Screen.h"

namespace engine {

class Camera;
class RectTransform;
class Transform;
struct Ray;

// Axis-aligned bounds by centre and half extents.
struct Bounds {
    glm::vec3 center{0.0f};
    glm::vec3 extents{0.0f};
    glm::vec3 size() const { return extents * 2.0f; }
    glm::vec3 min() const { return center - extents; }
    glm::vec3 max() const { return center + extents; }
};

class RectUtility {
public:
    // The screen point as a local point of the rectangle's plane, seen by `camera` (none: a
    // screen-space overlay, the world in pixels). False when the ray misses the plane.
    static bool ScreenPointToLocalPointInRectangle(const RectTransform& rect, glm::vec2 screenPoint,
                                                   const Camera* camera, glm::vec2& localPoint);
    // The two halves of that, for callers that test many rectangles against one point: the ray the
    // point casts, and where it meets the plane of the rectangle's transform.
    static Ray ScreenPointToRay(glm::vec2 screenPoint, const Camera* camera);
    static bool RayToLocalPointInRectangle(const Transform& rect, const Ray& ray, glm::vec2& localPoint);
    // The same point in world space, on the rectangle's plane.
    static bool ScreenPointToWorldPointInRectangle(const RectTransform& rect, glm::vec2 screenPoint,
                                                   const Camera* camera, glm::vec3& worldPoint);
    // The bounds of the rectangle and every rectangle below it, in the space of `root`.
    static Bounds CalculateRelativeRectTransformBounds(const Transform& root, const RectTransform& child);
};

}  // namespace engine
