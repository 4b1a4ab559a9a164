/*
 * Stateless maths in two groups: evaluating a cubic curve and its derivative from four control
 * points, and segment and near-zero tests on vectors.
 */
#pragma once
// Cubic Bézier formulas of the waypoint paths, and the small vector helpers they use.

#include <algorithm>

#include <glm/glm.hpp>

namespace YarvTimeline {

struct SplineHelpers {
    // Weights the points by the Bernstein polynomials, which sum to 1: at t = 0.5 they are 0.125,
    // 0.375, 0.375 and 0.125. Values of t outside 0..1 give the end points.
    static glm::vec3 Bezier3(float t, const glm::vec3& p0, const glm::vec3& p1, const glm::vec3& p2,
                             const glm::vec3& p3) {
        t = std::clamp(t, 0.0f, 1.0f);
        const float d = 1.0f - t;
        return p0 * (d * d * d) + p1 * (3.0f * d * d * t) + p2 * (3.0f * d * t * t) + p3 * (t * t * t);
    }
    // The derivative by t, grouped by powers of t and not normalised: 3(p1 - p0) at t = 0 and 3(p3
    // - p2) at t = 1.
    static glm::vec3 BezierTangent3(float t, const glm::vec3& p0, const glm::vec3& p1, const glm::vec3& p2,
                                    const glm::vec3& p3) {
        t = std::clamp(t, 0.0f, 1.0f);
        return (-3.0f * p0 + 9.0f * p1 - 9.0f * p2 + 3.0f * p3) * (t * t) + (6.0f * p0 - 12.0f * p1 + 6.0f * p2) * t +
               (-3.0f * p0 + 3.0f * p1);
    }
};

namespace Utility {

struct YarvVectorExtensions {
    static constexpr float Epsilon = 0.0001f;

    // Where along s0..s1 (0..1) the point nearest p lies; 0 for a segment without length.
    static float ClosestPointOnSegment(const glm::vec3& p, const glm::vec3& s0, const glm::vec3& s1) {
        const glm::vec3 s = s1 - s0;
        const float len2 = glm::dot(s, s);
        // Epsilon is compared with the squared length, so segments shorter than 0.01 count as
        // having none; this also avoids dividing by zero.
        if (len2 < Epsilon) return 0.0f;
        // For p (1,3,0) on the segment (0,0,0) to (4,0,0) this is 4 / 16 = 0.25.
        return std::clamp(glm::dot(p - s0, s) / len2, 0.0f, 1.0f);
    }
    static float ClosestPointOnSegment(const glm::vec2& p, const glm::vec2& s0, const glm::vec2& s1) {
        const glm::vec2 s = s1 - s0;
        const float len2 = glm::dot(s, s);
        if (len2 < Epsilon) return 0.0f;
        return std::clamp(glm::dot(p - s0, s) / len2, 0.0f, 1.0f);
    }
    static glm::vec3 Abs(const glm::vec3& v) { return glm::abs(v); }
    static bool AlmostZero(const glm::vec3& v) { return glm::dot(v, v) < Epsilon * Epsilon; }
};

}  // namespace Utility
}  // namespace YarvTimeline
