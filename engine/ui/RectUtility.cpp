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
    const Transform* t = rect.transform();
    Ray ray;
    if (camera) {
        ray = camera->ScreenPointToRay(screenPoint);
    } else {
        ray.origin = {screenPoint.x, screenPoint.y, -1000.0f};
        ray.direction = {0.0f, 0.0f, 1.0f};
    }
    const glm::vec3 normal = t->forward();
    const float denom = glm::dot(ray.direction, normal);
    localPoint = glm::vec2(0.0f);
    if (std::abs(denom) < 1e-7f) return false;
    const float dist = glm::dot(t->position() - ray.origin, normal) / denom;
    if (dist < 0.0f) return false;
    glm::vec3 hit = ray.origin + ray.direction * dist;
    glm::vec3 local = t->InverseTransformPoint(hit);
    localPoint = {local.x, local.y};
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
    if (lo.x > hi.x) return {};
    return {(lo + hi) * 0.5f, (hi - lo) * 0.5f};
}

}  // namespace engine
