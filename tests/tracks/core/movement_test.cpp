/*
 * Checks the tracks that move and turn actors: two kinds of battle move, the return, the turn
 * toward a point and the authored rotation. A test builds a track, creates the actors, assigns
 * them with Cast, plays and compares the actor's position or rotation at chosen times. Expected
 * values follow from the clip's weight at that time, the actor's state when the timeline began and
 * the end point its data describes. Tests that loop over cases call SetUp and TearDown themselves,
 * to give each case a fresh stage.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "engine/common/Rotation.h"
#include "engine/log/Log.h"
#include "tests/tracks/core/MotionFixture.h"

namespace motiontest {
namespace {

using YarvTimeline::DefaultActor;

// A quarter turn about y takes the forward axis +z to +x.
const glm::quat kFacingX = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0));

// One kind of end point: `type` and `offset` go into the clip, `ownerForce` and `targetAt` into
// the actors, and `expected` is where the owner must stand at full weight.
struct EndCase {
    const char* name;
    int type;
    glm::vec3 offset;
    int ownerForce;
    glm::vec3 targetAt;
    glm::vec3 expected;
};

class MovementTest : public TrackTest {};

TEST_F(MovementTest, ABattleMoveAtFullWeightStandsAtTheEndPointOfItsKind) {
    // The target is at (0, 2, 10), sqrt(104) = 2 x sqrt(26) from the owner, so one unit toward the
    // owner is (0, -1, -5) x k. The two cases with a tilted line therefore move z by 5 x k, about
    // 0.98, and take y from the target or from the owner.
    const float k = 1.0f / std::sqrt(26.0f);  // the unit step from (0, 2, 10) toward the origin, per unit
    // Offsets at the target use a frame looking toward the owner, here along -z, so one unit to
    // the right is -x. FORMATION starts from the opposing side's centre: force 1 gets 100 + 2 =
    // 102, force 2 gets 50 - 2 = 48 with z mirrored as well. OWNER_FORMATION starts from the own
    // centre: 100 - 2 = 98.
    const EndCase cases[] = {
        {"TARGET: one unit from the target, owner's side", 1, {0, 0, 1}, 1, {0, 0, 10}, {0, 0, 9}},
        {"TARGET sideways", 1, {1, 0, 0}, 1, {0, 0, 10}, {-1, 0, 10}},
        {"TARGET_FRONT: along the target's facing", 3, {0, 0, 1}, 1, {0, 0, 10}, {1, 0, 10}},
        {"SELF: along the owner's facing", 0, {0, 0, 2}, 1, {0, 0, 10}, {0, 0, 2}},
        {"FORMATION, force 1", 2, {2, 0, 3}, 1, {0, 0, 10}, {102, 0, 3}},
        {"FORMATION, force 2 mirrored in x and z", 2, {2, 5, 3}, 2, {0, 0, 10}, {48, 5, -3}},
        {"OWNER_FORMATION, force 2", 7, {2, 0, 3}, 2, {0, 0, 10}, {98, 0, -3}},
        {"POSITION", 4, {5, 0, 5}, 1, {0, 0, 10}, {5, 0, 5}},
        {"TARGET_NO_Y", 5, {0, 0, 1}, 1, {0, 2, 10}, {0, 2, 10 - 5 * k}},
        {"TARGET_SELF_Y", 6, {0, 0, 1}, 1, {0, 2, 10}, {0, 0, 10 - 5 * k}},
    };
    for (const EndCase& c : cases) {
        // Runs inside the framework's own SetUp and TearDown, so the fixture has to bear two
        // set-ups in a row before the first case and two tear-downs after the last.
        SetUp();
        env->formation.centres = {{1, {50, 0, 0}}, {2, {100, 0, 0}}};
        engine::TimelineBuilder b("move");
        b.Track("YarvBattleMoveTrack", "move")
            .Field("targetSelect", Select(0))
            .Clip("YarvBattleMoveClip", 0, 2, "YarvBattleMoveData",
                  {{"OffsetType", c.type}, {"OffsetPos", Vec(c.offset.x, c.offset.y, c.offset.z)}});
        Make(b);
        DefaultActor* owner = Actor("owner", {0, 0, 0}, c.ownerForce);
        // The target takes the opposite force and faces +x, across the line between the actors, so
        // an offset along its facing cannot be mistaken for one toward the owner.
        DefaultActor* target = Actor("target", c.targetAt, c.ownerForce == 1 ? 2 : 1, kFacingX);
        Cast(owner, target);
        ctrl->Play();
        // No easing is authored, so the clip already has full weight here.
        At(1.0);
        EXPECT_THAT(owner->TmlPos(), Near3(c.expected, 1e-4f)) << c.name;
        TearDown();
    }
}

TEST_F(MovementTest, OverlappingBattleMovesBlendTheirEndPointsWithTheStart) {
    engine::TimelineBuilder b("move");
    auto track = b.Track("YarvBattleMoveTrack", "move").Field("targetSelect", Select(0));
    track.Clip("YarvBattleMoveClip", 0, 2, "YarvBattleMoveData", {{"OffsetType", 4}, {"OffsetPos", Vec(10, 0, 0)}})
        .Ease(1, 1);
    track.Clip("YarvBattleMoveClip", 1, 2, "YarvBattleMoveData", {{"OffsetType", 4}, {"OffsetPos", Vec(0, 0, 10)}})
        .Ease(1, 0);
    Make(b);
    DefaultActor* owner = Actor("owner", {2, 0, 2}, 1);
    Cast(owner, Actor("target", {0, 0, 9}, 2));
    ctrl->Play();
    // The recorded start fills up the missing weight: x = 0.3 x 10 + 0.7 x 2 = 4.4 and z = 0.7 x 2
    // = 1.4.
    At(0.3);  // 0.3 of the first, nothing of the second
    EXPECT_THAT(owner->TmlPos(), Near3(glm::vec3(10, 0, 0) * 0.3f + glm::vec3(2, 0, 2) * 0.7f, 1e-4f));
    // The weights add up to 1, so the start at (2, 0, 2) no longer has a share.
    At(1.5);  // 0.5 and 0.5
    EXPECT_THAT(owner->TmlPos(), Near3(glm::vec3(5, 0, 5), 1e-4f));
    ctrl->Stop(true);
    EXPECT_THAT(owner->TmlPos(), Near3(glm::vec3(2, 0, 2), 1e-5f)) << "the destroyed mixer puts the actor back";
}

TEST_F(MovementTest, ABattleMoveWithoutItsSubjectWarnsAndMovesNothing) {
    engine::TimelineBuilder b("move");
    // The track moves the target, and Cast below provides none. The owner must not be moved in its
    // place.
    b.Track("YarvBattleMoveTrack", "move")
        .Field("targetSelect", Select(1))
        .Clip("YarvBattleMoveClip", 0, 2, "YarvBattleMoveData", {{"OffsetType", 4}, {"OffsetPos", Vec(5, 0, 5)}});
    Make(b);
    DefaultActor* owner = Actor("owner", {0, 0, 0}, 1);
    Cast(owner, nullptr);
    engine::ScopedLogCapture cap;
    ctrl->Play();
    At(1.0);
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Warning, "目标选择失败，请检查按现有配置，能否找得到目标"));
    EXPECT_EQ(owner->TmlPos(), glm::vec3(0.0f));
}

TEST_F(MovementTest, TheSecondBattleMoveLeavesTheActorAtTheStartOrTheEnd) {
    for (bool leaveAsIs : {false, true}) {
        SetUp();
        engine::TimelineBuilder b("move");
        // The clip covers 0.5 to 1.5 and eases in until 1, so 0.75 has weight 0.5: half of x = 4
        // and half of the start's z = 1.
        b.Track("YarvBattleMoveV2Track", "move")
            .Field("opTarget", Select(0))
            .Clip("YarvBattleMoveV2Clip", 0.5, 1, "YarvBattleMoveV2Data",
                  {{"OffsetType", 4}, {"OffsetPos", Vec(4, 0, 0)}, {"LeaveAsIs", leaveAsIs}})
            .Ease(0.5, 0);
        Make(b);
        DefaultActor* owner = Actor("owner", {0, 0, 1}, 1);
        Cast(owner, Actor("target", {0, 0, 9}, 2));
        ctrl->Play();
        At(0.75);
        EXPECT_THAT(owner->TmlPos(), Near3(glm::vec3(2, 0, 0.5f), 1e-4f)) << "half-way through the ease-in";
        At(1.2);
        EXPECT_THAT(owner->TmlPos(), Near3(glm::vec3(4, 0, 0), 1e-4f));
        // Past the end of the clip, where `LeaveAsIs` decides between the end point and the start.
        At(1.8);
        EXPECT_THAT(owner->TmlPos(), Near3(leaveAsIs ? glm::vec3(4, 0, 0) : glm::vec3(0, 0, 1), 1e-4f)) << leaveAsIs;
        TearDown();
    }
}

TEST_F(MovementTest, AnEveryClipStartEndPointIsKeptFromTheFirstEntry) {
    engine::TimelineBuilder b("move");
    b.Track("YarvBattleMoveV2Track", "move")
        .Field("opTarget", Select(0))
        .Clip("YarvBattleMoveV2Clip", 1, 1, "YarvBattleMoveV2Data",
              {{"OffsetType", 1}, {"OffsetPos", Vec(0, 0, 1)}, {"EndPosTiming", 2}, {"LeaveAsIs", true}});
    Make(b);
    DefaultActor* owner = Actor("owner", {0, 0, 0}, 1);
    DefaultActor* target = Actor("target", {0, 0, 10}, 2);
    Cast(owner, target);
    ctrl->Play();
    At(1.5);
    EXPECT_THAT(owner->TmlPos(), Near3(glm::vec3(0, 0, 9), 1e-4f));
    At(2.5);
    // Moves the target while the clip is not active. The jump back to 1.5 enters the clip again; a
    // newly computed end point would lie near x = 19 instead of staying at (0, 0, 9).
    target->SetTmlPos({20, 0, 0});
    At(1.5);
    EXPECT_THAT(owner->TmlPos(), Near3(glm::vec3(0, 0, 9), 1e-4f));
}

TEST_F(MovementTest, TheReturnFollowsItsAccelerationAndEndsWhereTheOwnerStarted) {
    // At the clip's half-way point, 2.0, the plain return has covered half of the 8 units (x = 4),
    // the accelerated one a quarter (x = 6).
    struct Case {
        float acceleration;
        float shareAtHalf;
    };
    for (Case c : {Case{0, 0.5f}, Case{2, 0.25f}}) {
        SetUp();
        engine::TimelineBuilder b("back");
        b.Track("YarvReturnTrack", "back")
            .Clip("YarvReturnClip", 1, 2, "YarvReturnData", {{"Acceleration", c.acceleration}});
        Make(b);
        DefaultActor* owner = Actor("owner", {0, 0, 0}, 1);
        Cast(owner, nullptr);
        ctrl->Play();
        // Comes after Play, so the place to return to is still the origin where the owner stood
        // when the timeline began.
        owner->SetTmlPos({8, 0, 0});  // carried away by something else before the clip
        // Enters the clip exactly at its start, so the way back is measured from x = 8.
        At(1.0);
        At(2.0);
        EXPECT_THAT(owner->TmlPos(), Near3(glm::vec3(8 - 8 * c.shareAtHalf, 0, 0), 1e-4f)) << c.acceleration;
        At(3.5);
        // Compared exactly, without tolerance: the return must end on the start itself and not
        // merely close to it.
        EXPECT_EQ(owner->TmlPos(), glm::vec3(0.0f));
        TearDown();
    }
}

TEST_F(MovementTest, TurnToFacesThePointAndKeepsItsRotationWhenStandingOnIt) {
    struct Case {
        const char* name;
        int positionType;  // of the target point
        glm::quat expected;
    };
    const glm::quat facingMinusX = glm::angleAxis(glm::radians(-90.0f), glm::vec3(0, 1, 0));
    // In the second case the point is the operator's own position, so the direction has no length
    // and gives no rotation; the owner must keep the facing it was created with.
    for (Case c : {Case{"toward the target", 1, facingMinusX}, Case{"on the operator's own place", 0, kFacingX}}) {
        SetUp();
        engine::TimelineBuilder b("turn");
        b.Track("YarvTurnToTrack", "turn")
            .Field("operatorObject", Select(0))
            .Clip("YarvTurnToClip", 0, 2, "YarvTurnToData", {{"targetObject", {{"target", c.positionType}}}});
        Make(b);
        DefaultActor* owner = Actor("owner", {0, 0, 0}, 1, kFacingX);
        Cast(owner, Actor("target", {-5, 0, 0}, 2));
        ctrl->Play();
        At(1.0);
        // A quaternion and its negative describe the same rotation, hence the absolute value of
        // the dot product.
        EXPECT_NEAR(std::abs(glm::dot(owner->TmlRot(), c.expected)), 1.0f, 1e-5f) << c.name;
        TearDown();
    }
}

TEST_F(MovementTest, TurnToWithThreeWeightedClipsBlendsTheFirstTwo) {
    engine::TimelineBuilder b("turn");
    auto track = b.Track("YarvTurnToTrack", "turn").Field("operatorObject", Select(0));
    // The three clips share the same span and have no easing, so each has full weight at 1.0 and
    // the weights add up to more than 1.
    for (int positionType : {1, 5, 3})
        track.Clip("YarvTurnToClip", 0, 2, "YarvTurnToData", {{"targetObject", {{"target", positionType}}}});
    Make(b);
    env->formation.centres = {{2, {0, 0, 5}}, {-1, {5, 0, 0}}};
    DefaultActor* owner = Actor("owner", {0, 0, 0}, 1);
    Cast(owner, Actor("target", {-5, 0, 0}, 2));
    ctrl->Play();
    At(1.0);
    // Full weight on the first: its rotation, whatever the others.
    const glm::quat facingMinusX = glm::angleAxis(glm::radians(-90.0f), glm::vec3(0, 1, 0));
    EXPECT_NEAR(std::abs(glm::dot(owner->TmlRot(), facingMinusX)), 1.0f, 1e-5f);
}

TEST_F(MovementTest, RotationBlendsAuthoredAnglesWithTheStartAndPutsItBack) {
    engine::TimelineBuilder b("rot");
    b.Track("YarvRotationTrack", "rot")
        .Field("targetSelect", Select(0))
        .Clip("YarvRotationClip", 0, 2, "YarvRotationData", {{"fixedRotation", Vec(0, 90, 0)}})
        .Ease(1, 0);
    Make(b);
    DefaultActor* owner = Actor("owner", {0, 0, 0}, 1);
    Cast(owner, nullptr);
    ctrl->Play();
    // Half-way through the ease-in: 0.5 x 90 degrees from a start of 0 gives 45.
    At(0.5);
    EXPECT_NEAR(owner->transform()->localEulerAngles().y, 45.0f, 1e-3f);
    ctrl->Stop(true);
    // A unit quaternion with |w| = 1 is the identity, the rotation the owner started with.
    EXPECT_NEAR(std::abs(owner->transform()->localRotation().w), 1.0f, 1e-6f);
}

}  // namespace
}  // namespace motiontest
