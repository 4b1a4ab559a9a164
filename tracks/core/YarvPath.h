#pragma once
// Waypoint paths carried by scene objects: cubic Bézier segments through waypoints with tangent handles and
// roll, in the object's local space, evaluated in the world. Positions come in waypoint units (native),
// world distance or 0..1 of the length; distance conversions read a sampled table built on first need and
// kept until the waypoints or the resolution change.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "engine/common/Color.h"
#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "tracks/core/SplineHelpers.h"

namespace engine {
class ComponentRegistry;
}

namespace YarvTimeline {

class YarvPathBase : public engine::Component {
public:
    enum class PositionUnits : int32_t { PathUnits = 0, Distance = 1, Normalized = 2 };

    // How the authoring tool draws the path.
    struct Appearance {
        engine::Color pathColor{0.0f, 1.0f, 0.0f, 1.0f};
        engine::Color inactivePathColor{0.5f, 0.5f, 0.5f, 1.0f};
        float width = 0.2f;
    };

    // Distance-cache samples per segment, authored from 1 to 100.
    static constexpr int32_t kMinResolution = 1;
    static constexpr int32_t kMaxResolution = 100;
    int32_t m_Resolution = 20;
    Appearance m_Appearance;

    virtual float MinPos() const = 0;
    virtual float MaxPos() const = 0;
    virtual bool Looped() const = 0;
    virtual float StandardizePos(float pos) const;
    virtual glm::vec3 EvaluatePosition(float pos) const = 0;
    virtual glm::vec3 EvaluateTangent(float pos) const = 0;
    virtual glm::quat EvaluateOrientation(float pos) const = 0;
    virtual float FindClosestPoint(const glm::vec3& p, int startSegment, int searchRadius, int stepsPerSegment) const;
    virtual float StandardizeUnit(float pos, PositionUnits units);
    virtual int32_t DistanceCacheSampleStepsPerSegment() const = 0;
    virtual void InvalidateDistanceCache();

    float MinUnit(PositionUnits units) const;
    float MaxUnit(PositionUnits units);
    glm::vec3 EvaluatePositionAtUnit(float pos, PositionUnits units) {
        return EvaluatePosition(ToNativePathUnits(pos, units));
    }
    glm::vec3 EvaluateTangentAtUnit(float pos, PositionUnits units) {
        return EvaluateTangent(ToNativePathUnits(pos, units));
    }
    glm::quat EvaluateOrientationAtUnit(float pos, PositionUnits units) {
        return EvaluateOrientation(ToNativePathUnits(pos, units));
    }
    bool DistanceCacheIsValid() const;
    // Builds the distance table when it is missing or stale.
    float PathLength();
    float StandardizePathDistance(float distance);
    float ToNativePathUnits(float pos, PositionUnits units) { return NativeUnits(*this, pos, units); }
    float FromPathNativeUnits(float pos, PositionUnits units);
    void ResamplePath(int32_t stepsPerSegment);

    const std::vector<float>& distanceToPos() const { return m_DistanceToPos; }
    const std::vector<float>& posToDistance() const { return m_PosToDistance; }

protected:
    YarvPathBase() = default;
    YarvPathBase(const YarvPathBase& other)
        : Component(other), m_Resolution(other.m_Resolution), m_Appearance(other.m_Appearance) {}

    // With the length already read, for the per-frame conversions; inline, as they run on every lookup.
    float StandardizeDistance(float distance, float length) const {
        return StandardizeDistanceWithin(distance, length, Looped());
    }
    static float StandardizeDistanceWithin(float distance, float length, bool looped) {
        if (length < 0.00001f) return 0.0f;
        return WrapDistance(distance, length, looped);
    }
    // With a length of at least 0.00001.
    static float WrapDistance(float distance, float length, bool looped) {
        if (looped) {
            distance = std::fmod(distance, length);
            if (distance < 0.0f) distance += length;
        }
        return ClampOrZero(distance, length);
    }
    static float StandardizePosWithin(float pos, float max, bool looped) {
        if (max == 0.0f) return 0.0f;
        return looped ? WrapPos(pos, max) : ClampOrZero(pos, max);
    }
    // For a looped path, max above 0.
    static float WrapPos(float pos, float max) {
        float p = pos - max * std::trunc(pos / max);
        if (p < 0.0f) p += max;
        if (p > max - 0.0001f) p = 0.0f;
        // Not a number, infinite, or so large that the remainder lost its precision: the start, as a
        // position out of the path's range would index past its waypoints.
        return p >= 0.0f ? p : 0.0f;
    }
    // Into [0, max], as std::clamp does, but NaN gives 0.
    static float ClampOrZero(float v, float max) { return v >= 0.0f ? std::min(v, max) : 0.0f; }
    // The distance table is there and was sampled with these steps per segment.
    // ResamplePath fills both arrays whenever it records its steps and InvalidateDistanceCache zeroes
    // them with the arrays, so the steps alone tell.
    bool TableBuiltFor(int32_t steps) const { return m_CachedSampleSteps == steps && steps > 0; }

    // The conversion behind ToNativePathUnits, for a path of any type: a type whose members are final
    // (a waypoint path) reaches them without virtual calls, as the per-frame lookups want.
    template <class Path>
    static float NativeUnits(Path& path, float pos, PositionUnits units) {
        if (units == PositionUnits::PathUnits) return pos;
        // The steps are read once and a table built for them is taken as it is, leaving the full validity
        // check to the case where it is not.
        const int32_t steps = path.DistanceCacheSampleStepsPerSegment();
        if (steps <= 0) return path.MinPos();
        if (!path.TableBuiltFor(steps) && !path.DistanceCacheIsValid()) path.ResamplePath(steps);
        const float length = path.m_PathLength;
        if (length < 0.0001f) return path.MinPos();
        if (units == PositionUnits::Normalized) pos *= length;
        const float d = WrapDistance(pos, length, path.Looped()) / path.m_cachedDistanceStepSize;
        // A length comes with a table (of the same build), so the entries are there. d is a number, never
        // negative: past the last entry is d at or above its (whole) index, and below it d's integer part
        // converts exactly, leaving an exact fraction in [0, 1).
        if (!(d < path.m_lastDistanceIndex)) return path.MaxPos();
        const int32_t k = int32_t(d);
        const float f = d - float(k);
        const float* e = path.m_DistanceSpans.data() + 2 * k;
        // The entries are never -0, so a start of 0 adds nothing (and a waypoint path's is that constant).
        const float start = path.MinPos();
        return (start == 0.0f ? e[0] : start + e[0]) + e[1] * f;
    }

    // Empty when not built.
    std::vector<float> m_DistanceToPos;
    std::vector<float> m_PosToDistance;
    int32_t m_CachedSampleSteps = 0;
    float m_PathLength = 0;
    float m_cachedPosStepSize = 0;
    float m_cachedDistanceStepSize = 0;
    float m_lastDistanceIndex = 0;  // of m_DistanceToPos, as a float for the lookups
    // m_DistanceToPos laid out for them: each entry beside its step to the next, read in one go.
    std::vector<float> m_DistanceSpans;
};

struct Waypoint {
    glm::vec3 position{0.0f};  // local to the path's object
    glm::vec3 tangent{0.0f};   // the Bézier handle: forward out of the waypoint, backward into it
    float roll = 0.0f;         // degrees about the path's direction
};
// The path's evaluation loads position and tangent four floats at a time: each must be followed by a field
// of the waypoint itself.
static_assert(offsetof(Waypoint, tangent) == offsetof(Waypoint, position) + sizeof(glm::vec3) &&
              offsetof(Waypoint, roll) == offsetof(Waypoint, tangent) + sizeof(glm::vec3));

class YarvPath : public YarvPathBase {
public:
    YarvPath() = default;
    YarvPath(const YarvPath& other) : YarvPathBase(other), m_Looped(other.m_Looped), m_Waypoints(other.m_Waypoints) {}
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<YarvPath>(*this); }

    bool m_Looped = false;
    std::vector<Waypoint> m_Waypoints;

    // Final, so that the per-point evaluation reaches them without a virtual call.
    float MinPos() const final { return 0.0f; }
    float MaxPos() const final {
        // Signed, which converts in one instruction; no path holds 2^63 waypoints.
        const int64_t n = int64_t(m_Waypoints.size());
        if (n <= 1) return 0.0f;
        return m_Looped ? float(n) : float(n - 1);
    }
    bool Looped() const final { return m_Looped; }
    float StandardizePos(float pos) const final {
        // MaxPos's cases, with its 0 answered first.
        const int64_t n = int64_t(m_Waypoints.size());
        if (n <= 1) return 0.0f;
        return m_Looped ? WrapPos(pos, float(n)) : ClampOrZero(pos, float(n - 1));
    }
    // The authored range: a template's value outside it would size the distance tables.
    int32_t DistanceCacheSampleStepsPerSegment() const final {
        return std::clamp(m_Resolution, kMinResolution, kMaxResolution);
    }
    // Inline with the bounds below: it runs per frame per projectile, and a call per point cost more than
    // the Bézier itself.
    glm::vec3 EvaluatePosition(float pos) const final {
        const engine::SceneObject* object = sceneObject();
        const engine::Transform* m = object ? object->transform() : nullptr;
        if (m_Waypoints.empty()) return WorldPoint(m, m->position());
        int a = 0, b = 0;
        const float p = Bounds(pos, a, b);
        const Waypoint& wa = m_Waypoints[size_t(a)];
        if (a == b) return WorldPoint(m, wa.position);
        const Waypoint& wb = m_Waypoints[size_t(b)];
#if defined(__SSE2__)
        // Between two waypoints the fraction is more than 0.0001 from either, so the Bézier's clamp is moot.
        return Vec3(WorldLanes(m, BezierLanes(p - float(a), wa, wb)));
#else
        return WorldPoint(m, SegmentPoint(p - float(a), wa, wb));
#endif
    }
    glm::vec3 EvaluateTangent(float pos) const override;
    glm::quat EvaluateOrientation(float pos) const override;
    // The point at t (clamped to 0..1) of the segment from waypoint a to b, local to the path: the Bézier
    // of SplineHelpers through the segment's four control points, to the bit, as EvaluatePosition runs it.
    static glm::vec3 SegmentPoint(float t, const Waypoint& a, const Waypoint& b) {
#if defined(__SSE2__)
        return Vec3(BezierLanes(std::clamp(t, 0.0f, 1.0f), a, b));
#else
        return SplineHelpers::Bezier3(t, a.position, a.position + a.tangent, b.position - b.tangent, b.position);
#endif
    }
    // As the base's, with this type's members called directly.
    float ToNativePathUnits(float pos, PositionUnits units) { return NativeUnits(*this, pos, units); }
    // The standardized position, with the waypoints a and b on either side of it (equal on a waypoint).
    virtual float GetBoundingIndices(float pos, int& indexA, int& indexB) const;
    // After the waypoints or the resolution were changed.
    void OnValidate() { InvalidateDistanceCache(); }

    // Registers "YarvPath" and "TrajectoryPath" for saved object trees.
    static void RegisterComponents(engine::ComponentRegistry& registry);

private:
    // The Bézier segment around a position: its waypoints, the fraction into it and its four control points.
    struct Segment {
        int a = 0;
        int b = 0;
        float t = 0;
        std::array<glm::vec3, 4> p;
    };
    Segment SegmentAt(float pos) const;
    float Bounds(float pos, int& indexA, int& indexB) const {
        const float p = StandardizePos(pos);
        // p is standardized, so a number in [0, MaxPos]: its integer part converts exactly, the fraction past
        // it is exact, and so is its distance to the waypoint above; the nearer one decides the "on a
        // waypoint" case (a half is near neither).
        const int32_t below = int32_t(p);
        const float fraction = p - float(below);
        if (fraction < 0.0001f || 1.0f - fraction < 0.0001f) {
            indexA = indexB = fraction < 0.5f ? below : below + 1;
            // Just short of a loop's end (within 0.0001 but not past its cut-off) is its first waypoint.
            if (indexA == int(m_Waypoints.size())) indexA = indexB = 0;
            return p;
        }
        indexA = below;
        indexB = indexA + 1;
        if (indexB >= int(m_Waypoints.size())) indexB = 0;
        return p;
    }
    // The same point as Transform::TransformPoint, applied up the parents one pose at a time: this skips
    // building a matrix per level.
    static glm::vec3 WorldPoint(const engine::Transform* t, glm::vec3 p) {
#if defined(__SSE2__)
        return Vec3(WorldLanes(t, _mm_setr_ps(p.x, p.y, p.z, 0.0f)));
#else
        for (; t; t = t->parent()) p = t->localPosition() + t->localRotation() * (t->localScale() * p);
        return p;
#endif
    }
#if defined(__SSE2__)
    // With SSE the three axes go side by side through the very operations glm's scalar code does (the
    // Bézier of SplineHelpers, the pose of each level), so results are the same to the bit.
    // x, y, z in the low lanes, 0 in the fourth.
    static __m128 WorldLanes(const engine::Transform* t, __m128 v) {
        for (; t; t = t->parent()) {
            const __m128 q = _mm_loadu_ps(&t->localRotation().x);
            const __m128 s = Lanes(t->localScale());
            // A level neither turned nor scaled (a path's object often is) only moves the point: its scale
            // keeps the point and its turn adds zeros to it, so the sum below is the point's.
            if (_mm_movemask_ps(_mm_and_ps(_mm_cmpeq_ps(q, _mm_setr_ps(0.0f, 0.0f, 0.0f, 1.0f)),
                                           _mm_cmpeq_ps(s, _mm_setr_ps(1.0f, 1.0f, 1.0f, 0.0f)))) == 0xF) {
                v = _mm_add_ps(Lanes(t->localPosition()), v);
                continue;
            }
            v = _mm_mul_ps(s, v);
            const __m128 uv = Cross(q, v);
            const __m128 uuv = Cross(q, uv);
            const __m128 w = _mm_shuffle_ps(q, q, _MM_SHUFFLE(3, 3, 3, 3));
            v = _mm_add_ps(v, _mm_mul_ps(_mm_add_ps(_mm_mul_ps(uv, w), uuv), _mm_set1_ps(2.0f)));
            v = _mm_add_ps(Lanes(t->localPosition()), v);
        }
        return v;
    }
    // t already within [0, 1].
    static __m128 BezierLanes(float t, const Waypoint& wa, const Waypoint& wb) {
        const float d = 1.0f - t;
        const __m128 p0 = WaypointLanes(&wa.position.x);
        const __m128 p1 = _mm_add_ps(p0, WaypointLanes(&wa.tangent.x));
        const __m128 p3 = WaypointLanes(&wb.position.x);
        const __m128 p2 = _mm_sub_ps(p3, WaypointLanes(&wb.tangent.x));
        __m128 r = _mm_mul_ps(p0, _mm_set1_ps(d * d * d));
        r = _mm_add_ps(r, _mm_mul_ps(p1, _mm_set1_ps(3.0f * d * d * t)));
        r = _mm_add_ps(r, _mm_mul_ps(p2, _mm_set1_ps(3.0f * d * t * t)));
        return _mm_add_ps(r, _mm_mul_ps(p3, _mm_set1_ps(t * t * t)));
    }
    // A waypoint's position or tangent: one load of four floats, the fourth the next field of the waypoint.
    // No lane mixes with the fourth, which is dropped at the end.
    static __m128 WaypointLanes(const float* xyz) { return _mm_loadu_ps(xyz); }
    static __m128 Lanes(const glm::vec3& v) {
        return _mm_movelh_ps(_mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(&v.x)), _mm_load_ss(&v.z));
    }
    static glm::vec3 Vec3(__m128 v) {
        return {_mm_cvtss_f32(v), _mm_cvtss_f32(_mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 1, 1, 1))),
                _mm_cvtss_f32(_mm_movehl_ps(v, v))};
    }
    // glm's cross product, lane by lane.
    static __m128 Cross(__m128 a, __m128 b) {
        const __m128 ayzx = _mm_shuffle_ps(a, a, _MM_SHUFFLE(3, 0, 2, 1));
        const __m128 azxy = _mm_shuffle_ps(a, a, _MM_SHUFFLE(3, 1, 0, 2));
        const __m128 byzx = _mm_shuffle_ps(b, b, _MM_SHUFFLE(3, 0, 2, 1));
        const __m128 bzxy = _mm_shuffle_ps(b, b, _MM_SHUFFLE(3, 1, 0, 2));
        return _mm_sub_ps(_mm_mul_ps(ayzx, bzxy), _mm_mul_ps(byzx, azxy));
    }
    static_assert(offsetof(glm::quat, x) == 0 && offsetof(glm::quat, w) == 12, "quaternion lanes x, y, z, w");
    static_assert(offsetof(Waypoint, tangent) == 12 && offsetof(Waypoint, roll) == 24, "four floats from each");
#endif
};

// The path a projectile flies along.
class TrajectoryPath : public YarvPath {
public:
    TrajectoryPath() = default;
    TrajectoryPath(const TrajectoryPath& other) = default;
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<TrajectoryPath>(*this); }

    float GetBoundingIndices(float pos, int& indexA, int& indexB) const override {
        return YarvPath::GetBoundingIndices(pos, indexA, indexB);
    }
    // Kept off the very start, where a flight that has not moved yet still gets a direction.
    glm::quat EvaluateOrientation(float pos) const override;
};

}  // namespace YarvTimeline
