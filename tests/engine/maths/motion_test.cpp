/*
 * Checks the maths behind movement: curves, smoothing towards a target, turning vectors and
 * rotations, and casting a ray at a plane. Most results are compared within a tolerance, and the
 * cases favour inputs where a plain formula would divide by zero or have no single answer.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <glm/glm.hpp>

#include "engine/maths/Curve.h"
#include "engine/maths/Motion.h"
#include "engine/physics/Plane.h"

namespace {

using engine::AnimationCurve;
using engine::Motion;

bool Finite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

TEST(CurveTest, LinearEaseAndHeldEnds) {
    const AnimationCurve linear = AnimationCurve::Linear(0, 0, 1, 1);
    EXPECT_FLOAT_EQ(linear.Evaluate(0.25f), 0.25f);
    // Outside the keys the curve holds its end values and does not continue the slope.
    EXPECT_FLOAT_EQ(linear.Evaluate(-1.0f), 0.0f);
    EXPECT_FLOAT_EQ(linear.Evaluate(2.0f), 1.0f);
    const AnimationCurve ease = AnimationCurve::EaseInOut(0, 0, 1, 1);
    EXPECT_FLOAT_EQ(ease.Evaluate(0.5f), 0.5f);
    // The ease starts flat, so early on it lies below the straight line.
    EXPECT_LT(ease.Evaluate(0.1f), 0.1f);
    // A key above 1 in the middle overshoots.
    const AnimationCurve over({{0, 0, 0, 0}, {0.5f, 1.5f, 0, 0}, {1, 1, 0, 0}});
    EXPECT_FLOAT_EQ(over.Evaluate(0.5f), 1.5f);
    EXPECT_FLOAT_EQ(AnimationCurve().Evaluate(0.3f), 0.0f);
}

TEST(MotionTest, SmoothDampApproachesWithoutOvershootAndInfiniteTimeStays) {
    glm::vec3 velocity(0.0f);
    glm::vec3 p(0.0f);
    for (int i = 0; i < 200; ++i) {
        // The velocity is passed by reference and carries over from step to step; a fresh one each
        // time would lose the motion built up so far. 200 steps of 0.02 cover 4 seconds, eight
        // times the smoothing time.
        p = Motion::SmoothDamp(p, {10, 0, 0}, velocity, 0.5f, Motion::kInfinity, 0.02f);
        ASSERT_LE(p.x, 10.0f);
    }
    EXPECT_NEAR(p.x, 10.0f, 0.01f);
    float v = 0.0f;
    // An infinite smoothing time leaves the value at 1, and a time of zero jumps straight to the
    // target 5.
    EXPECT_FLOAT_EQ(Motion::SmoothDamp(1.0f, 5.0f, v, Motion::kInfinity, Motion::kInfinity, 0.02f), 1.0f);
    EXPECT_FLOAT_EQ(Motion::SmoothDamp(1.0f, 5.0f, v, 0.0f, Motion::kInfinity, 0.02f), 5.0f);
}

TEST(MotionTest, SlerpTurnsKeepsLengthAndNeverGivesNaN) {
    // Equal lengths: the length holds along the way.
    const glm::vec3 mid = Motion::Slerp({10, 0, 0}, {0, 0, 10}, 0.5f);
    // The middle of the straight chord would be only about 7.07 long.
    EXPECT_NEAR(glm::length(mid), 10.0f, 1e-4f);
    EXPECT_NEAR(mid.x, mid.z, 1e-4f);
    // Different lengths: an arc, away from the straight chord.
    const glm::vec3 arc = Motion::Slerp({10, 0, 0}, {0, 0, 20}, 0.5f);
    // The length is blended apart from the direction: halfway from 10 to 20 is 15, while the
    // chord's middle (5, 0, 10) is about 11.2 long.
    EXPECT_NEAR(glm::length(arc), 15.0f, 1e-3f);
    EXPECT_GT(glm::length(arc), glm::length(glm::vec3(5, 0, 10)));
    // A zero end is linear; opposite ends turn about a perpendicular axis.
    EXPECT_EQ(Motion::Slerp({0, 0, 0}, {4, 0, 0}, 0.25f), glm::vec3(1, 0, 0));
    // Opposite vectors span no single plane of turn, so the test fixes the length and the zero x
    // but not which side the path takes.
    const glm::vec3 half = Motion::Slerp({2, 0, 0}, {-2, 0, 0}, 0.5f);
    EXPECT_TRUE(Finite(half));
    EXPECT_NEAR(glm::length(half), 2.0f, 1e-4f);
    EXPECT_NEAR(half.x, 0.0f, 1e-4f);
    // t is clamped.
    EXPECT_EQ(Motion::Slerp({1, 0, 0}, {0, 1, 0}, 3.0f), Motion::Slerp({1, 0, 0}, {0, 1, 0}, 1.0f));
}

TEST(MotionTest, LookRotationTurnsForwardOntoTheDirectionWithUpKept) {
    struct Case {
        glm::vec3 forward;
        glm::vec3 up;  // where local up ends
    };
    // The directions need not have unit length. The last one points straight up, parallel to the
    // usual up vector, so another reference is needed and local up ends at -Z.
    for (Case c : {Case{{1, 0, 0}, {0, 1, 0}}, Case{{0, 0, -3}, {0, 1, 0}},
                   Case{{1, 1, 0}, {-0.70710677f, 0.70710677f, 0}}, Case{{0, 2, 0}, {0, 0, -1}}}) {
        const glm::quat q = Motion::LookRotation(c.forward);
        EXPECT_LT(glm::length(q * glm::vec3(0, 0, 1) - glm::normalize(c.forward)), 1e-5f);
        EXPECT_LT(glm::length(q * glm::vec3(0, 1, 0) - c.up), 1e-5f);
    }
    // A zero vector has no direction, and the result is the identity rotation.
    EXPECT_EQ(Motion::LookRotation(glm::vec3(0.0f)), glm::quat(1, 0, 0, 0));
}

TEST(MotionTest, NlerpTakesTheShorterWayAndStaysNormalised) {
    const glm::quat a(1, 0, 0, 0);
    const glm::quat quarter = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0));
    // -quarter is the same rotation as quarter with its signs turned, and its dot product with a
    // is negative. The blend must flip it to take the short way, which ends at 45 degrees.
    const glm::quat half = Motion::Nlerp(a, -quarter, 0.5f);
    EXPECT_NEAR(glm::length(half), 1.0f, 1e-6f);
    // The absolute value is taken because q and -q stand for the same rotation.
    EXPECT_NEAR(std::abs(glm::dot(half, glm::angleAxis(glm::radians(45.0f), glm::vec3(0, 1, 0)))), 1.0f, 1e-6f);
    // A factor below 0 is clamped and gives the start.
    EXPECT_EQ(Motion::Nlerp(a, quarter, -1.0f), a);
}

TEST(PlaneTest, RaycastAheadBehindAndParallel) {
    const engine::Plane plane({0, 0, 1}, {0, 0, 5});
    float enter = 0.0f;
    EXPECT_TRUE(plane.Raycast({{0, 0, 0}, {0, 0, 1}}, enter));
    EXPECT_FLOAT_EQ(enter, 5.0f);
    // The plane lies behind the ray: (5 - 7) / 1 = -2. The call returns false but still writes the
    // signed distance.
    EXPECT_FALSE(plane.Raycast({{0, 0, 7}, {0, 0, 1}}, enter));
    EXPECT_FLOAT_EQ(enter, -2.0f);
    // The ray runs parallel to the plane, so there is no hit and the distance is set to 0.
    EXPECT_FALSE(plane.Raycast({{0, 0, 0}, {1, 0, 0}}, enter));
    EXPECT_FLOAT_EQ(enter, 0.0f);
}

}  // namespace
