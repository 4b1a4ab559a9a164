/*
 * Samples a path into distance tables, converts positions through them, searches for the closest
 * point and evaluates direction and orientation along the segments. ResamplePath walks the path
 * once, adding up the chords between samples, then inverts that table into positions at equal
 * distance steps. PathLength rebuilds the tables when the step count differs, so the distance
 * conversions call it before reading the shared cache. An edited waypoint is not noticed:
 * InvalidateDistanceCache has to run after it. Orientation builds on the tangent and adds the
 * interpolated roll.
 */
#include "tracks/core/YarvPath.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/FieldSetters.h"
#include "engine/core/Transform.h"
#include "engine/maths/Motion.h"
#include "tracks/core/SplineHelpers.h"

namespace YarvTimeline {

namespace {
// Halves go to the even neighbour.
float RoundEven(float v) { return std::nearbyint(v); }

}  // namespace

// ---- base ----

float YarvPathBase::StandardizePos(float pos) const { return StandardizePosWithin(pos, MaxPos(), Looped()); }

// Measures the distance to the chords between samples, then repeats on a narrower window around
// the best hit. A negative searchRadius searches the whole path. The result is not standardized,
// so on a loop it can lie below 0 or past MaxPos.
float YarvPathBase::FindClosestPoint(const glm::vec3& p, int startSegment, int searchRadius,
                                     int stepsPerSegment) const {
    float start = MinPos();
    float end = MaxPos();
    if (searchRadius >= 0) {
        // Half the range is the most that helps: with a range of 5 and a radius of 9, r is 2 and a
        // loop's window spans 2 + 3 = 5 units, one full lap.
        const int r = int(std::floor(std::min(float(searchRadius), (end - start) / 2.0f)));
        if (Looped()) {
            start = float(startSegment - r);
            end = float(startSegment + r + 1);
        } else {
            start = std::max(float(startSegment - r), MinPos());
            end = std::max(float(startSegment + r + 1), MaxPos());
        }
    }
    // One step per segment gets a single pass, because dividing the step by 1 again would refine
    // nothing.
    const int steps = stepsPerSegment < 1 ? 1 : std::min(stepsPerSegment, 100);
    const int iterations = steps == 1 ? 1 : 3;
    float best = float(startSegment);
    float bestDistance = std::numeric_limits<float>::max();
    float stepSize = 1.0f;
    for (int it = 0; it < iterations; ++it) {
        // With 10 steps the passes sample at 0.1, 0.01 and 0.001.
        stepSize /= float(steps);
        glm::vec3 prev = EvaluatePosition(start);
        for (float f = start + stepSize; f <= end; f += stepSize) {
            const glm::vec3 cur = EvaluatePosition(f);
            const float t = Utility::YarvVectorExtensions::ClosestPointOnSegment(p, prev, cur);
            const glm::vec3 on = prev + (cur - prev) * t;
            const float d = glm::dot(p - on, p - on);
            if (d < bestDistance) {
                bestDistance = d;
                // f is the chord's far end, so the hit lies (1 - t) steps before it: f = 2.3, t =
                // 0.25 and a step of 0.1 give 2.225.
                best = f - (1.0f - t) * stepSize;
            }
            prev = cur;
        }
        start = best - stepSize;
        end = best + stepSize;
    }
    return best;
}

// Normalized positions are wrapped or clamped as distances: on a loop of length 40, 1.25 becomes
// 50, wraps to 10 and returns 0.25. The length test comes first to keep the division from a zero
// length.
float YarvPathBase::StandardizeUnit(float pos, PositionUnits units) {
    if (units == PositionUnits::PathUnits) return StandardizePos(pos);
    if (units == PositionUnits::Distance) return StandardizePathDistance(pos);
    const float length = PathLength();
    if (length < 0.0001f) return 0.0f;
    return StandardizePathDistance(pos * length) / length;
}

void YarvPathBase::InvalidateDistanceCache() {
    m_DistanceToPos.clear();
    m_DistanceSpans.clear();
    m_PosToDistance.clear();
    // Zero steps mark the table as missing, since TableBuiltFor looks at nothing else.
    m_CachedSampleSteps = 0;
    m_PathLength = 0;
}

float YarvPathBase::MinUnit(PositionUnits units) const { return units == PositionUnits::PathUnits ? MinPos() : 0.0f; }

float YarvPathBase::MaxUnit(PositionUnits units) {
    if (units == PositionUnits::Distance) return PathLength();
    if (units == PositionUnits::Normalized) return 1.0f;
    return MaxPos();
}

bool YarvPathBase::DistanceCacheIsValid() const {
    // A path without extent counts as valid with no table, which spares it a rebuild on each
    // query.
    return MaxPos() == MinPos() || TableBuiltFor(DistanceCacheSampleStepsPerSegment());
}

float YarvPathBase::PathLength() {
    if (DistanceCacheSampleStepsPerSegment() <= 0) return 0.0f;
    if (!DistanceCacheIsValid()) ResamplePath(DistanceCacheSampleStepsPerSegment());
    return m_PathLength;
}

float YarvPathBase::StandardizePathDistance(float distance) { return StandardizeDistance(distance, PathLength()); }

float YarvPathBase::FromPathNativeUnits(float pos, PositionUnits units) {
    if (units == PositionUnits::PathUnits) return pos;
    const float length = PathLength();
    if (length < 0.0001f || DistanceCacheSampleStepsPerSegment() <= 0) return 0.0f;
    // PathLength above has made sure of the table and its step size. With a step of 0.05, position
    // 1.23 gives q = 24.6: entries 24 and 25 blended by 0.6. At or past the last entry the full
    // length stands.
    const float q = StandardizePos(pos) / m_cachedPosStepSize;
    const float i = std::floor(q);
    float distance = m_PathLength;
    if (!m_PosToDistance.empty() && i < float(m_PosToDistance.size() - 1)) {
        const size_t k = size_t(i);
        const float a = m_PosToDistance[k];
        const float b = m_PosToDistance[k + 1];
        distance = a + (b - a) * std::clamp(q - i, 0.0f, 1.0f);
    }
    return units == PositionUnits::Normalized ? distance / length : distance;
}

void YarvPathBase::ResamplePath(int32_t stepsPerSegment) {
    // Must come first: the length is summed up from 0 below.
    InvalidateDistanceCache();
    const float step = 1.0f / float(std::max(1, stepsPerSegment));
    // Rounded, because the quotient may land just under a whole number and truncation would then
    // lose the last sample. Three waypoints on an open path at 20 steps give k = 40 and 41
    // samples.
    const int k = int(RoundEven((MaxPos() - MinPos()) / step));
    const size_t n = size_t(std::max(k, 0)) + 1;
    m_PosToDistance.assign(n, 0.0f);
    m_CachedSampleSteps = stepsPerSegment;
    m_cachedPosStepSize = step;
    float pos = MinPos();
    glm::vec3 prev = EvaluatePosition(pos);
    for (size_t i = 1; i < n; ++i) {
        pos += step;
        const glm::vec3 cur = EvaluatePosition(pos);
        m_PathLength += glm::length(cur - prev);
        m_PosToDistance[i] = m_PathLength;
        prev = cur;
    }
    m_DistanceToPos.assign(n, 0.0f);
    m_lastDistanceIndex = float(n - 1);
    // Without a second sample k is 0 and the division below has no meaning. The length stays 0,
    // which the conversions check before they read the tables.
    if (n <= 1) return;
    m_cachedDistanceStepSize = m_PathLength / float(k);
    const std::vector<float>& D = m_PosToDistance;
    // Both tables rise, so j only moves forward and the inversion takes one sweep. Distances 0, 3,
    // 4 at a step of 0.5 have equal steps of 2: target 2 lies 2/3 into the first span, position
    // 0.333, and target 4 ends the second, position 1.
    size_t j = 1;
    float target = 0.0f;
    for (size_t i = 1; i < n; ++i) {
        target += m_cachedDistanceStepSize;
        while (j < size_t(k) && D[j] < target) ++j;
        const float span = D[j] - D[j - 1];
        // A run of samples without length (coinciding waypoints) maps to its start.
        const float fraction = span > 0.0f ? (target - D[j - 1]) / span : 0.0f;
        m_DistanceToPos[i] = (fraction + float(j) - 1.0f) * step;
    }
    m_DistanceSpans.resize(2 * (n - 1));
    for (size_t i = 0; i + 1 < n; ++i) {
        m_DistanceSpans[2 * i] = m_DistanceToPos[i];
        m_DistanceSpans[2 * i + 1] = m_DistanceToPos[i + 1] - m_DistanceToPos[i];
    }
}

// ---- waypoint path ----

float YarvPath::GetBoundingIndices(float pos, int& indexA, int& indexB) const { return Bounds(pos, indexA, indexB); }

// Needs at least one waypoint. On a loop of three, position 2.5 gives a = 2, b = 0 and t = 0.5.
// When a equals b, t is not meant to be used, and callers test for that first.
inline YarvPath::Segment YarvPath::SegmentAt(float pos) const {
    Segment s;
    const float p = Bounds(pos, s.a, s.b);
    const Waypoint& wa = m_Waypoints[size_t(s.a)];
    const Waypoint& wb = m_Waypoints[size_t(s.b)];
    s.t = p - float(s.a);
    s.p = {wa.position, wa.position + wa.tangent, wb.position - wb.tangent, wb.position};
    return s;
}

// On a waypoint the handle itself is the direction; between two it is the Bézier's derivative. The
// result is not normalized.
glm::vec3 YarvPath::EvaluateTangent(float pos) const {
    const engine::Transform* m = transform();
    if (m_Waypoints.empty()) return m->TransformDirection(m->rotation() * glm::vec3(0, 0, 1));
    const Segment s = SegmentAt(pos);
    const glm::vec3 local = s.a == s.b ? m_Waypoints[size_t(s.a)].tangent
                                       : SplineHelpers::BezierTangent3(s.t, s.p[0], s.p[1], s.p[2], s.p[3]);
    return m->TransformDirection(local);
}

glm::quat YarvPath::EvaluateOrientation(float pos) const {
    const engine::Transform* m = transform();
    const glm::quat own = m->rotation();
    if (m_Waypoints.empty()) return own;
    int a = 0, b = 0;
    const float p = GetBoundingIndices(pos, a, b);
    float roll = m_Waypoints[size_t(a)].roll;
    if (a != b) {
        float ra = m_Waypoints[size_t(a)].roll;
        float rb = m_Waypoints[size_t(b)].roll;
        // b is 0 only on a loop's closing segment. Whole turns are dropped there, so a roll of 370
        // running into one of 10 stays at 10 instead of unwinding a full turn.
        if (b == 0) {
            ra = std::fmod(ra, 360.0f);
            rb = std::fmod(rb, 360.0f);
        }
        roll = ra + (rb - ra) * std::clamp(p - float(a), 0.0f, 1.0f);
    }
    const glm::vec3 f = EvaluateTangent(p);
    // A direction of almost no length cannot define a look rotation, so the object's own rotation
    // is returned, without roll.
    if (glm::dot(f, f) < 1e-8f) return own;
    const glm::vec3 up = own * glm::vec3(0, 1, 0);
    return engine::Motion::LookRotation(f, up) * glm::angleAxis(glm::radians(roll), glm::vec3(0, 0, 1));
}

glm::quat TrajectoryPath::EvaluateOrientation(float pos) const {
    // 0.0001 is just enough for Bounds to report a segment instead of the first waypoint, so the
    // direction comes from the curve even if that waypoint's handle is zero. Negative positions
    // are raised too, and do not wrap on a loop.
    return YarvPath::EvaluateOrientation(std::max(pos, 0.0001f));
}

void YarvPath::RegisterComponents(engine::ComponentRegistry& registry) {
    using namespace engine::fields;
    Members<Waypoint> waypoint{{"position", Value(&Waypoint::position)},
                               {"tangent", Value(&Waypoint::tangent)},
                               {"roll", Value(&Waypoint::roll)}};
    // Both types take the same fields, so one added here reaches saved trees of either.
    auto fill = [&](engine::ComponentRegistry::Type& type) {
        type.fields["m_Resolution"] = OfComponent<YarvPathBase>(Value(&YarvPathBase::m_Resolution));
        type.fields["m_Looped"] = OfComponent<YarvPath>(Value(&YarvPath::m_Looped));
        type.fields["m_Waypoints"] = OfComponent<YarvPath>(ListOf(&YarvPath::m_Waypoints, waypoint));
    };
    fill(Add<YarvPath>(registry, "YarvPath"));
    fill(Add<TrajectoryPath>(registry, "TrajectoryPath"));
}

}  // namespace YarvTimeline
