/*
 * Checks the geometry of waypoint paths: Bézier evaluation, length, conversion between path units,
 * distance and normalized positions, looping, orientation and the closest-point search, and then
 * the unit conversions of a camera path. The fixture builds a TrajectoryPath from waypoints that
 * each hold a position, a tangent and, where given, a roll. A position in path units counts
 * waypoints, so 1.5 is halfway through the parameter of the second segment. Distances come from a
 * cached table, so a path that is moved or scaled after being measured has to drop that cache
 * before it is measured again.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/render/VirtualCameras.h"
#include "tests/tracks/core/MotionFixture.h"
#include "tracks/core/SplineHelpers.h"
#include "tracks/core/YarvPath.h"

namespace motiontest {
namespace {

using YarvTimeline::TrajectoryPath;
using YarvTimeline::Waypoint;
using Units = YarvTimeline::YarvPathBase::PositionUnits;

// The paths are components of objects in the World, which is reset before and after each test, so
// a pointer from these helpers must not be used past a reset.
class PathTest : public ::testing::Test {
protected:
    void SetUp() override { engine::World::Reset(); }
    void TearDown() override { engine::World::Reset(); }
    static TrajectoryPath* Path(std::vector<Waypoint> points, bool looped = false) {
        auto* path = engine::SceneObject::Create("path")->AddComponent<TrajectoryPath>();
        path->m_Waypoints = std::move(points);
        path->m_Looped = looped;
        return path;
    }
    // The tangents are a third of the length, which puts the control points at z = 0, 3, 6 and 9.
    // Position is then linear in t, so t = 0.5 gives 4.5 and distances are plain fractions.
    static TrajectoryPath* Straight() { return Path({{{0, 0, 0}, {0, 0, 3}}, {{0, 0, 9}, {0, 0, 3}}}); }
    // Open, positions run from 0 to 2. Looped, the closing segment from (4, 0, 4) back to the
    // origin extends them to 3.
    static TrajectoryPath* Three(bool looped) {
        return Path({{{0, 0, 0}, {1, 0, 0}}, {{4, 0, 0}, {1, 0, 0}}, {{4, 0, 4}, {0, 0, 1}}}, looped);
    }
};

TEST_F(PathTest, AStraightBezierMeasuresAndConvertsItsUnits) {
    TrajectoryPath* path = Straight();
    EXPECT_THAT(path->EvaluatePosition(0.5f), Near3(glm::vec3(0, 0, 4.5f), 1e-5f));
    EXPECT_NEAR(path->PathLength(), 9.0f, 1e-4f);
    EXPECT_NEAR(path->ToNativePathUnits(4.5f, Units::Distance), 0.5f, 1e-4f);
    // A quarter of the length is distance 2.25 of 9, and distance grows evenly with t on this
    // path, so the native position is 0.25 as well.
    EXPECT_NEAR(path->ToNativePathUnits(0.25f, Units::Normalized), 0.25f, 1e-4f);
    EXPECT_NEAR(path->FromPathNativeUnits(0.5f, Units::Normalized), 0.5f, 1e-4f);
    EXPECT_NEAR(path->FromPathNativeUnits(0.5f, Units::Distance), 4.5f, 1e-4f);
    EXPECT_EQ(path->ToNativePathUnits(20.0f, Units::Distance), 1.0f) << "past the end: the last waypoint";
    EXPECT_THAT(path->EvaluatePositionAtUnit(1.0f, Units::Normalized), Near3(glm::vec3(0, 0, 9), 1e-4f));

    // Moved, turned and scaled: measured in the world.
    path->transform()->SetPosition({1, 2, 3});
    path->transform()->SetLocalScale(glm::vec3(2.0f));
    // The length was already measured before the scaling, so the cached table has to go for the
    // new length, 9 * 2 = 18, to be seen.
    path->InvalidateDistanceCache();
    EXPECT_NEAR(path->PathLength(), 18.0f, 1e-3f);
    // The local point (0, 0, 4.5) is scaled to (0, 0, 9) and then moved by (1, 2, 3), giving (1,
    // 2, 12).
    EXPECT_THAT(path->EvaluatePosition(0.5f), Near3(glm::vec3(1, 2, 12), 1e-4f));
}

TEST_F(PathTest, TheResolutionIsHeldToItsAuthoredRange) {
    struct Case {
        int32_t authored;
        size_t samples;  // table entries of the one segment: the steps and its start
    };
    // The steps per segment are held to 1 to 100: 0 and -7 act as 1 and give two entries, while
    // 101 and the largest int act as 100 and give 101.
    for (const Case& c : {Case{20, 21}, Case{1, 2}, Case{100, 101}, Case{0, 2}, Case{-7, 2}, Case{101, 101},
                          Case{std::numeric_limits<int32_t>::max(), 101}}) {
        TrajectoryPath* path = Straight();
        path->m_Resolution = c.authored;
        // Measured first, so that the table read below is one built with this resolution.
        EXPECT_NEAR(path->PathLength(), 9.0f, 1e-3f) << c.authored;
        EXPECT_EQ(path->posToDistance().size(), c.samples) << c.authored;
        EXPECT_NEAR(path->ToNativePathUnits(4.5f, Units::Distance), 0.5f, 1e-3f) << c.authored;
    }
}

TEST_F(PathTest, PositionsStandardizeAndFindTheirBoundingWaypoints) {
    // standard is the position after clamping on an open path or wrapping on a looped one. a and b
    // are the waypoints around it, and they are equal when the position counts as lying on a
    // waypoint.
    struct Case {
        bool looped;
        float pos;
        float standard;
        int a;
        int b;
    };
    // Open, 5 clamps to 2, the last waypoint. Looped, 3.5 wraps to 3.5 - 3 = 0.5, and -0.5 wraps
    // to 2.5, between waypoint 2 and waypoint 0. 1.00005 is close enough to waypoint 1 for both
    // indices to be 1, though the position itself is not rounded.
    const Case cases[] = {
        {false, 5, 2, 2, 2},
        {false, -1, 0, 0, 0},
        {false, 1.5f, 1.5f, 1, 2},
        {false, 1.00005f, 1.00005f, 1, 1},
        {true, 3.5f, 0.5f, 0, 1},
        {true, -0.5f, 2.5f, 2, 0},
        {true, 2.99995f, 0, 0, 0},
        {true, 2.5f, 2.5f, 2, 0},
        // At the loop's cut-off itself: on the first waypoint, the one the loop closes on.
        {true, 3.0f - 0.0001f, 3.0f - 0.0001f, 0, 0},
    };
    for (const Case& c : cases) {
        TrajectoryPath* path = Three(c.looped);
        EXPECT_EQ(path->MaxPos(), c.looped ? 3.0f : 2.0f);
        // -1 is no valid index, so an output that was never written shows up in the checks.
        int a = -1, b = -1;
        EXPECT_NEAR(path->GetBoundingIndices(c.pos, a, b), c.standard, 1e-6f) << c.looped << " " << c.pos;
        EXPECT_EQ(a, c.a) << c.looped << " " << c.pos;
        EXPECT_EQ(b, c.b) << c.looped << " " << c.pos;
    }
    // This wraps to about 2.9999, the cut-off in the table's last case, and must still give the
    // first waypoint's position exactly.
    EXPECT_EQ(Three(true)->EvaluatePosition(-0.0001f), glm::vec3(0, 0, 0)) << "no waypoint past the last";
    // A single waypoint has no segment: the range and the length are both 0, and converting a
    // distance has to cope with that zero length.
    TrajectoryPath* single = Path({{{1, 2, 3}, {}}});
    EXPECT_EQ(single->MaxPos(), 0.0f);
    EXPECT_EQ(single->StandardizePos(7.0f), 0.0f);
    EXPECT_EQ(single->EvaluatePosition(7.0f), glm::vec3(1, 2, 3));
    EXPECT_EQ(single->PathLength(), 0.0f);
    EXPECT_EQ(single->ToNativePathUnits(3.0f, Units::Distance), 0.0f);
}

// A flight whose speed came out as 0/0 or whose clock ran away hands the path such positions; they used
// to index past the waypoints.
TEST_F(PathTest, PositionsOutOfAnyRangeReadAsAPlaceOnThePath) {
    const float inf = std::numeric_limits<float>::infinity();
    const float positions[] = {std::numeric_limits<float>::quiet_NaN(), inf, -inf, 1e30f, -1e30f};
    for (bool looped : {false, true}) {
        TrajectoryPath* path = Three(looped);
        path->transform()->SetPosition({1, 2, 3});
        for (float pos : positions) {
            int a = -1, b = -1;
            const float p = path->GetBoundingIndices(pos, a, b);
            // A NaN result fails here too, since both comparisons with it are false.
            EXPECT_TRUE(p >= 0.0f && p <= path->MaxPos()) << looped << " " << pos << " -> " << p;
            EXPECT_TRUE(a >= 0 && a < 3 && b >= 0 && b < 3) << looped << " " << pos;
            for (Units u : {Units::PathUnits, Units::Distance, Units::Normalized}) {
                const glm::vec3 at = path->EvaluatePositionAtUnit(pos, u);
                EXPECT_TRUE(std::isfinite(at.x) && std::isfinite(at.y) && std::isfinite(at.z))
                    << looped << " " << pos << " unit " << int(u);
            }
        }
        // Not a number is the start, in every unit.
        const float nan = std::numeric_limits<float>::quiet_NaN();
        EXPECT_EQ(path->EvaluatePosition(nan), path->EvaluatePosition(0.0f)) << looped;
        EXPECT_EQ(path->ToNativePathUnits(nan, Units::Distance), 0.0f) << looped;
        EXPECT_EQ(path->ToNativePathUnits(nan, Units::Normalized), 0.0f) << looped;
        EXPECT_EQ(path->FromPathNativeUnits(nan, Units::Distance), 0.0f) << looped;
    }
    // Open: the infinities clamp to the ends.
    TrajectoryPath* open = Three(false);
    // The open path ends at position 2, so positive infinity gives 2 both as a path position and
    // as a distance.
    EXPECT_EQ(open->StandardizePos(inf), 2.0f);
    EXPECT_EQ(open->StandardizePos(-inf), 0.0f);
    EXPECT_EQ(open->ToNativePathUnits(inf, Units::Distance), 2.0f);
}

// The evaluation runs the Bézier its own way (all axes at once); it must stay the formula's, to the bit.
TEST_F(PathTest, ASegmentPointIsTheBezierFormulasToTheBit) {
    const Waypoint a{{0.3f, -1.7f, 2.9f}, {1.1f, 0.01f, -0.6f}, 10};
    const Waypoint b{{-4.2f, 0.5f, 7.3f}, {0.25f, -2.5f, 1e-30f}, 20};
    // -0.5 and 2 lie outside the segment, so the two must also agree on how they treat such a t.
    for (float t : {-0.5f, 0.0f, 1e-4f, 0.1f, 1.0f / 3.0f, 0.5f, 0.7071f, 0.9999f, 1.0f, 2.0f}) {
        const glm::vec3 formula = YarvTimeline::SplineHelpers::Bezier3(t, a.position, a.position + a.tangent,
                                                                       b.position - b.tangent, b.position);
        EXPECT_EQ(TrajectoryPath::SegmentPoint(t, a, b), formula) << t;
    }
}

// A point goes up the parents as Transform::TransformPoint takes it, whichever levels are turned or scaled
// (a level that is neither only moves it).
TEST_F(PathTest, APointIsPlacedInTheWorldThroughEveryParentsPose) {
    struct Case {
        glm::quat parentTurn;
        glm::vec3 parentScale;
        glm::quat ownTurn;
        glm::vec3 ownScale;
    };
    const glm::quat none(1, 0, 0, 0), turned = glm::angleAxis(0.7f, glm::normalize(glm::vec3(1, 2, 3)));
    // In turn: no turn or scale, the parent turned, the parent scaled unevenly, the path turned,
    // the path scaled, and both levels turned and scaled together.
    for (const Case& c :
         {Case{none, glm::vec3(1), none, glm::vec3(1)}, Case{turned, glm::vec3(1), none, glm::vec3(1)},
          Case{none, glm::vec3(2, 1, 0.5f), none, glm::vec3(1)}, Case{none, glm::vec3(1), turned, glm::vec3(1)},
          Case{none, glm::vec3(1), none, glm::vec3(3)}, Case{turned, glm::vec3(0.5f), turned, glm::vec3(1, 2, 1)}}) {
        TrajectoryPath* path = Three(false);
        auto* parent = engine::SceneObject::Create("parent");
        parent->transform()->SetLocalPosition({1, -2, 3});
        parent->transform()->SetLocalRotation(c.parentTurn);
        parent->transform()->SetLocalScale(c.parentScale);
        path->transform()->SetParent(parent->transform(), false);
        path->transform()->SetLocalPosition({-4, 0.5f, 2});
        path->transform()->SetLocalRotation(c.ownTurn);
        path->transform()->SetLocalScale(c.ownScale);
        for (float pos : {0.0f, 0.3f, 1.0f, 1.75f}) {
            // Splits the position into a segment and its t: 1.75 is segment 1 at t = 0.75. The cap
            // at 1 keeps a + 1 inside the three waypoints.
            const int a = std::min(int(pos), 1);
            const glm::vec3 local = TrajectoryPath::SegmentPoint(pos - float(a), path->m_Waypoints[size_t(a)],
                                                                 path->m_Waypoints[size_t(a) + 1]);
            EXPECT_THAT(path->EvaluatePosition(pos), Near3(path->transform()->TransformPoint(local), 1e-4f)) << pos;
        }
    }
}

TEST_F(PathTest, OrientationFollowsTheTangentWithTheRoll) {
    TrajectoryPath* path = Three(false);
    // Rolls are in degrees. Waypoint 0 keeps no roll, so the start is level and the roll is
    // complete at waypoint 1.
    path->m_Waypoints[1].roll = 90;
    path->m_Waypoints[2].roll = 90;
    // At the start the path heads along +x.
    const glm::quat start = path->EvaluateOrientation(0.0f);
    // Local +z is the heading, so turning (0, 0, 1) gives the direction of travel.
    EXPECT_THAT(start * glm::vec3(0, 0, 1), Near3(glm::vec3(1, 0, 0), 1e-3f));
    // From the second waypoint on, rolled a quarter turn about the direction.
    const glm::quat rolled = path->EvaluateOrientation(1.0f);
    EXPECT_THAT(rolled * glm::vec3(0, 0, 1), Near3(glm::vec3(1, 0, 0), 1e-3f));
    // A quarter turn about +x takes the up axis from +y to +z; the heading checked above is
    // unchanged by it.
    EXPECT_THAT(rolled * glm::vec3(0, 1, 0), Near3(glm::vec3(0, 0, 1), 1e-3f));
}

TEST_F(PathTest, TheClosestPointIsFoundOnThePath) {
    TrajectoryPath* path = Straight();
    // The nearest point on the line is (0, 0, 6.75), and 6.75 / 9 = 0.75.
    EXPECT_NEAR(path->FindClosestPoint({3, 0, 6.75f}, 0, -1, 10), 0.75f, 1e-3f);
    using Ext = YarvTimeline::Utility::YarvVectorExtensions;
    // A segment of zero length has no direction to project on; the answer is its start, 0, rather
    // than 0/0.
    EXPECT_EQ(Ext::ClosestPointOnSegment(glm::vec3(5, 5, 5), glm::vec3(1, 1, 1), glm::vec3(1, 1, 1)), 0.0f);
    // The point projects to 5 / 2 = 2.5 segment lengths, which is clamped to the end, 1.
    EXPECT_EQ(Ext::ClosestPointOnSegment(glm::vec3(5, 0, 0), glm::vec3(0, 0, 0), glm::vec3(2, 0, 0)), 1.0f);
}

TEST_F(PathTest, ACameraPathConvertsBetweenItsUnitKinds) {
    auto* path = engine::SceneObject::Create("cam")->AddComponent<engine::CameraPath>();
    path->m_Waypoints = {{0, 0, 0}, {0, 0, 3}, {4, 0, 3}};
    path->transform()->SetPosition({0, 1, 0});
    using CU = engine::CameraPath::PositionUnits;
    // The legs are straight, 3 and 4 long. Distance 5 is the whole first leg and 2 of the second
    // leg's 4, so it converts to 1.5, and back to 5/7 of the length.
    EXPECT_FLOAT_EQ(path->PathLength(), 7.0f);
    EXPECT_FLOAT_EQ(path->ToNativePathUnits(5.0f, CU::Distance), 1.5f);
    EXPECT_FLOAT_EQ(path->FromPathNativeUnits(1.5f, CU::Normalized), 5.0f / 7.0f);
    // The last waypoint is (4, 0, 3); the 1 in y comes from the path's own transform.
    EXPECT_THAT(path->EvaluatePositionAtUnit(1.0f, CU::Normalized), Near3(glm::vec3(4, 1, 3), 1e-5f));
    const glm::quat along = path->EvaluateOrientationAtUnit(5.0f, CU::Distance);
    EXPECT_THAT(along * glm::vec3(0, 0, 1), Near3(glm::vec3(1, 0, 0), 1e-5f));
    path->m_Waypoints.clear();
    // Without waypoints there is no length to convert against, and the result is 0.
    EXPECT_EQ(path->ToNativePathUnits(2.0f, CU::Distance), 0.0f);
}

}  // namespace
}  // namespace motiontest
