#pragma once
// Waypoint paths carried by scene objects: cubic Bézier segments through waypoints with tangent handles and
// roll, in the object's local space, evaluated in the world. Positions come in waypoint units (native),
// world distance or 0..1 of the length; distance conversions read a sampled table built on first need and
// kept until the waypoints or the resolution change.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/common/Color.h"
#include "engine/core/Component.h"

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
    float ToNativePathUnits(float pos, PositionUnits units);
    float FromPathNativeUnits(float pos, PositionUnits units);
    void ResamplePath(int32_t stepsPerSegment);

    const std::vector<float>& distanceToPos() const { return m_DistanceToPos; }
    const std::vector<float>& posToDistance() const { return m_PosToDistance; }

protected:
    YarvPathBase() = default;
    YarvPathBase(const YarvPathBase& other)
        : Component(other), m_Resolution(other.m_Resolution), m_Appearance(other.m_Appearance) {}

    // With the length already read, for the per-frame conversions.
    // These three are inline: they run on every lookup.
    float StandardizeDistance(float distance, float length) const {
        if (length < 0.00001f) return 0.0f;
        if (Looped()) {
            distance = std::fmod(distance, length);
            if (distance < 0.0f) distance += length;
        }
        return std::clamp(distance, 0.0f, length);
    }
    static float StandardizePosWithin(float pos, float max, bool looped) {
        if (max == 0.0f) return 0.0f;
        if (looped) {
            float p = pos - max * std::trunc(pos / max);
            if (p < 0.0f) p += max;
            if (p > max - 0.0001f) p = 0.0f;
            return p;
        }
        return std::clamp(pos, 0.0f, max);
    }
    // The distance table is there and was sampled with these steps per segment.
    bool TableBuiltFor(int32_t steps) const {
        return !m_DistanceToPos.empty() && !m_PosToDistance.empty() && m_CachedSampleSteps == steps &&
               m_CachedSampleSteps > 0;
    }

    // Empty when not built.
    std::vector<float> m_DistanceToPos;
    std::vector<float> m_PosToDistance;
    int32_t m_CachedSampleSteps = 0;
    float m_PathLength = 0;
    float m_cachedPosStepSize = 0;
    float m_cachedDistanceStepSize = 0;
};

struct Waypoint {
    glm::vec3 position{0.0f};  // local to the path's object
    glm::vec3 tangent{0.0f};   // the Bézier handle: forward out of the waypoint, backward into it
    float roll = 0.0f;         // degrees about the path's direction
};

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
        const size_t n = m_Waypoints.size();
        if (n <= 1) return 0.0f;
        return m_Looped ? float(n) : float(n - 1);
    }
    bool Looped() const final { return m_Looped; }
    float StandardizePos(float pos) const final { return StandardizePosWithin(pos, MaxPos(), Looped()); }
    int32_t DistanceCacheSampleStepsPerSegment() const override { return m_Resolution; }
    glm::vec3 EvaluatePosition(float pos) const override;
    glm::vec3 EvaluateTangent(float pos) const override;
    glm::quat EvaluateOrientation(float pos) const override;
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
