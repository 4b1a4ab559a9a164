/*
 * Casts a screen point as a ray, meets it with the plane of a rectangle's transform and returns
 * the hit in local or world space. The world version runs the local one first and maps its result
 * back. Bounds are gathered separately, from the world corners of a rectangle and those below it.
 * Nothing is kept between calls.
 */
#include "engine/ui/RectUtility.h"

#include <cmath>
#include <limits>

#include <glm/glm.hpp>

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/Camera.h"
#include "engine/ui/RectTransform.h"

namespace engine {

bool RectUtility::ScreenPointToLocalPointInRectangle(const RectTransform& rect, glm::vec2 screenPoint,
                                                     const Camera* camera, glm::vec2& localPoint) {
    return RayToLocalPointInRectangle(*rect.transform(), ScreenPointToRay(screenPoint, camera), localPoint);
}

Ray RectUtility::ScreenPointToRay(glm::vec2 screenPoint, const Camera* camera) {
    if (camera) return camera->ScreenPointToRay(screenPoint);
    Ray ray;
    // Without a camera, screen pixels are world x and y, and the ray runs along +z from z = -1000.
    ray.origin = {screenPoint.x, screenPoint.y, -1000.0f};
    ray.direction = {0.0f, 0.0f, 1.0f};
    return ray;
}

bool RectUtility::RayToLocalPointInRectangle(const Transform& t, const Ray& ray, glm::vec2& localPoint) {
    // The transform keeps both matrices while the rectangle stays put: raycasts run for every rect of every
    // canvas each frame a touch begins.
    const glm::mat4 toWorld = t.localToWorldMatrix();
    glm::vec3 normal(toWorld[2]);  // the rect's forward axis, scaled; the plane test does not need it unit
    // A zero z scale collapses that column, so the direction is taken from the transform instead.
    if (glm::dot(normal, normal) < 1e-12f) normal = t.forward();
    const float denom = glm::dot(ray.direction, normal);
    localPoint = glm::vec2(0.0f);
    // The limit grows with the normal's length, so scale does not decide whether a ray counts as
    // parallel to the plane.
    if (std::abs(denom) < 1e-7f * std::sqrt(glm::dot(normal, normal))) return false;
    const float dist = glm::dot(glm::vec3(toWorld[3]) - ray.origin, normal) / denom;
    // The plane lies behind the ray's origin. It has no edges, so a hit outside the rectangle
    // still returns true.
    if (dist < 0.0f) return false;
    const glm::vec3 hit = ray.origin + ray.direction * dist;
    const glm::vec3 local = glm::vec3(t.worldToLocalMatrix() * glm::vec4(hit, 1.0f));
    localPoint = {local.x, local.y};
    return true;
}

bool RectUtility::ScreenPointToWorldPointInRectangle(const RectTransform& rect, glm::vec2 screenPoint,
                                                     const Camera* camera, glm::vec3& worldPoint) {
    glm::vec2 local;
    worldPoint = glm::vec3(0.0f);
    if (!ScreenPointToLocalPointInRectangle(rect, screenPoint, camera, local)) return false;
    worldPoint = glm::vec3(rect.transform()->localToWorldMatrix() * glm::vec4(local, 0.0f, 1.0f));
    return true;
}

Bounds RectUtility::CalculateRelativeRectTransformBounds(const Transform& root, const RectTransform& child) {
    glm::vec3 lo(std::numeric_limits<float>::max());
    glm::vec3 hi(std::numeric_limits<float>::lowest());
    for (RectTransform* r : child.sceneObject()->GetComponentsInChildren<RectTransform>()) {
        glm::vec3 corners[4];
        r->GetWorldCorners(corners);
        for (const glm::vec3& c : corners) {
            glm::vec3 p = root.InverseTransformPoint(c);
            lo = glm::min(lo, p);
            hi = glm::max(hi, p);
        }
    }
    // Still inverted means no corner was read, so the result is zero bounds.
    if (lo.x > hi.x) return {};
    // Extents are halves: -50 to 150 gives centre 50 and extent 100.
    return {(lo + hi) * 0.5f, (hi - lo) * 0.5f};
}

}  // namespace engine
