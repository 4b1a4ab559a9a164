#pragma once
// Frustum planes and box tests, and what a pass hands the context to cull the frame's renderers again
// from a viewpoint of its own (a light's).

#include <array>
#include <cstddef>
#include <cstdint>

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include "engine/ui/Camera.h"
#include "engine/ui/RectUtility.h"

namespace engine {

// A plane as (normal, distance): points p with dot(normal, p) + distance >= 0 are on its inner side.
using FrustumPlanes = std::array<glm::vec4, 6>;

class GeometryUtility {
public:
    // The six planes of what the matrix (world to clip space) sees, normalised, facing inwards: left,
    // right, bottom, top, near, far.
    static void CalculateFrustumPlanes(const glm::mat4& worldToClip, FrustumPlanes& planes);
    // The camera's, with its view looking down -z as its projection expects.
    static void CalculateFrustumPlanes(const Camera& camera, FrustumPlanes& planes);
    // False when the box lies wholly on the outer side of one of the planes.
    static bool TestPlanesAABB(const glm::vec4* planes, size_t count, const Bounds& bounds);
    static bool TestPlanesAABB(const FrustumPlanes& planes, const Bounds& bounds) {
        return TestPlanesAABB(planes.data(), planes.size(), bounds);
    }
};

struct ScriptableCullingParameters {
    static constexpr int32_t kMaxPlanes = 10;
    glm::mat4 cullingMatrix{1.0f};
    int32_t cullingPlaneCount = 6;
    uint32_t cullingMask = 0xFFFFFFFFu;

    glm::vec4 GetCullingPlane(int32_t index) const { return planes_[static_cast<size_t>(index)]; }
    // An index outside 0..kMaxPlanes-1 is ignored.
    void SetCullingPlane(int32_t index, const glm::vec4& plane) {
        if (index >= 0 && index < kMaxPlanes) planes_[static_cast<size_t>(index)] = plane;
    }
    const glm::vec4* planes() const { return planes_.data(); }

    // The camera's: its view and projection, their six planes and its culling mask. False for a camera
    // without an object.
    static bool FromCamera(const Camera& camera, ScriptableCullingParameters& out);

private:
    std::array<glm::vec4, kMaxPlanes> planes_{};
};

}  // namespace engine
