/*
 * Turns a world-to-clip matrix into six inward-facing planes and tests boxes against them. A
 * camera's matrix is its projection times a z-flipped view, and FromCamera stores that matrix with
 * its planes and layer mask in one parameter block. The box test takes a bare pointer and count,
 * so it works on any list of planes in the same form.
 */
#include "engine/render/Culling.h"

#include <cmath>

#include <glm/geometric.hpp>

#include "engine/core/Transform.h"

namespace engine {

namespace {

// The camera's view as its projection takes it: looking down -z, so its local z is negated.
glm::mat4 CameraView(const Transform& t) {
    glm::mat4 flip(1.0f);
    flip[2][2] = -1.0f;
    return flip * t.worldToLocalMatrix();
}

}  // namespace

void GeometryUtility::CalculateFrustumPlanes(const glm::mat4& m, FrustumPlanes& planes) {
    // Rows of the matrix; clip space runs -w..w on every axis.
    const glm::vec4 r0{m[0][0], m[1][0], m[2][0], m[3][0]};
    const glm::vec4 r1{m[0][1], m[1][1], m[2][1], m[3][1]};
    const glm::vec4 r2{m[0][2], m[1][2], m[2][2], m[3][2]};
    const glm::vec4 r3{m[0][3], m[1][3], m[2][3], m[3][3]};
    planes = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
    // Dividing by the normal's length makes w a true distance; a zero normal is left as it is to
    // avoid dividing by zero.
    for (glm::vec4& p : planes) {
        const float length = glm::length(glm::vec3(p));
        if (length > 0.0f) p /= length;
    }
}

void GeometryUtility::CalculateFrustumPlanes(const Camera& camera, FrustumPlanes& planes) {
    const Transform* t = camera.transform();
    const glm::mat4 view = t ? CameraView(*t) : glm::mat4(1.0f);
    CalculateFrustumPlanes(camera.projectionMatrix() * view, planes);
}

bool GeometryUtility::TestPlanesAABB(const glm::vec4* planes, size_t count, const Bounds& bounds) {
    for (size_t i = 0; i < count; ++i) {
        const glm::vec3 n(planes[i]);
        // Half the box's width along the normal. With normal (1, 0, 0), w = 5 and x extent 2, a
        // centre at x = -6 gives 1 and passes, one at -8 gives -1 and fails.
        const float reach =
            std::abs(n.x) * bounds.extents.x + std::abs(n.y) * bounds.extents.y + std::abs(n.z) * bounds.extents.z;
        if (glm::dot(n, bounds.center) + planes[i].w + reach < 0.0f) return false;
    }
    // A box outside near a corner can still pass, since no single plane rejects it.
    return true;
}

bool ScriptableCullingParameters::FromCamera(const Camera& camera, ScriptableCullingParameters& out) {
    const Transform* t = camera.transform();
    if (!t) return false;
    out.cullingMatrix = camera.projectionMatrix() * CameraView(*t);
    FrustumPlanes planes;
    GeometryUtility::CalculateFrustumPlanes(out.cullingMatrix, planes);
    for (size_t i = 0; i < planes.size(); ++i) out.SetCullingPlane(static_cast<int32_t>(i), planes[i]);
    out.cullingPlaneCount = 6;
    out.cullingMask = static_cast<uint32_t>(camera.cullingMask);
    return true;
}

}  // namespace engine
