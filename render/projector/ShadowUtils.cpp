/*
 * Places an orthographic camera so that its view covers a world-space box along the camera's
 * present rotation, which is read but never changed. The box's corners go through the camera's own
 * space to give the half extents and the depth range.
 */
#include "render/projector/ShadowUtils.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <glm/geometric.hpp>

#include "engine/core/Transform.h"

namespace YarvGame::Rendering {

void ShadowUtils::SetLightCamera(const engine::Bounds& box, engine::Camera& camera) {
    engine::Transform* t = camera.transform();
    if (!t) return;
    t->SetPosition(box.center);
    const glm::vec3 hi = box.max(), lo = box.min();
    m_vMaxMin = {glm::vec3(hi.x, hi.y, hi.z), glm::vec3(hi.x, lo.y, hi.z), glm::vec3(hi.x, lo.y, lo.z),
                 glm::vec3(hi.x, hi.y, lo.z), glm::vec3(lo.x, hi.y, hi.z), glm::vec3(lo.x, lo.y, hi.z),
                 glm::vec3(lo.x, lo.y, lo.z), glm::vec3(lo.x, hi.y, lo.z)};
    float x = 0.0f, y = 0.0f;
    float zmin = std::numeric_limits<float>::infinity(), zmax = -std::numeric_limits<float>::infinity();
    // The camera already stands at the box's centre, so the largest absolute x and y serve as half
    // extents on both sides.
    for (const glm::vec3& corner : m_vMaxMin) {
        const glm::vec3 local = t->InverseTransformPoint(corner);
        x = std::max(x, std::abs(local.x));
        y = std::max(y, std::abs(local.y));
        zmin = std::min(zmin, local.z);
        zmax = std::max(zmax, local.z);
    }
    if (zmin < 0.0f) {
        const glm::vec3 forward = t->forward();
        // Moving back along forward leaves x and y as measured. With depths from -3 to 3 the
        // camera retreats 3 and zmax becomes 6.
        if (glm::length(forward) >= 1e-5f) t->SetPosition(t->position() - glm::normalize(forward) * std::abs(zmin));
        zmax -= zmin;
    }
    camera.orthographic = true;
    // A flat box (every caster gone, no offset) has no height: dividing by it would hand NaN on.
    const float aspect = y > 0.0f ? x / y : 1.0f;
    camera.SetAspect(std::isfinite(aspect) && aspect > 0.0f ? aspect : 1.0f);
    // Half extents x = 3, y = 2 give aspect 1.5 and size 4.
    const float size = y + 2.0f;
    camera.orthographicSize = size == 0.0f || !std::isfinite(size) ? 1.0f : size;
    camera.nearClipPlane = 0.0f;
    const float far = std::abs(zmax);
    camera.farClipPlane = far == 0.0f || !std::isfinite(far) ? 0.1f : far;
}

}  // namespace YarvGame::Rendering
