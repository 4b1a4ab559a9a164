/*
 * Exercises two ways of making an actor look at something: helpers that feed a goal to the
 * animator's IK pass, and FastIKLook, which turns a bone itself. The helper tests swap, clear and
 * destroy the subscriber and watch the actor's IK event. The FastIKLook tests pose a bone afresh
 * each frame, step the player at a fixed rate and compare rotations. They build on one another's
 * state within a test, so the order of target moves and frames matters. A last check covers the
 * names published to Lua.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "actor/animation/lookat/FastIKLook.h"
#include "actor/animation/lookat/LookAtIK.h"
#include "actor/core/ActorCtrl.h"
#include "engine/anim/Animator.h"
#include "engine/core/Player.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/time/Time.h"
#include "tests/support/ManualClock.h"
#include "tests/support/ScriptSurface.h"

using engine::SceneObject;
using YarvGame::Actor::ActorCtrl;
using YarvGame::Actor::LookAtPosition_IKAnim;
using YarvGame::Actor::LookAtTransform_IKAnim;
using YarvGame::Runtime::FastIKLook;

namespace {

// Speeds in the tests follow from this step: moving a target by 0.1 units before one frame amounts
// to 0.1 * 30 = 3 units a second.
constexpr float kFrame = 1.0f / 30.0f;

// The dot of two unit quaternions is the cosine of half the angle between them, hence the
// doubling: a 90 degree turn gives 0.7071, acos gives 45, and the result is 90. The absolute value
// is there because q and -q are the same rotation, and the clamp because rounding can push the dot
// just above 1, where acos returns NaN.
float AngleBetween(const glm::quat& a, const glm::quat& b) {
    float d = std::fabs(glm::dot(glm::normalize(a), glm::normalize(b)));
    return glm::degrees(2.0f * std::acos(glm::clamp(d, 0.0f, 1.0f)));
}

class LookAtTest : public ::testing::Test {
protected:
    void SetUp() override { engine::World::Reset(); }
    void TearDown() override { engine::World::Reset(); }

    // An actor whose animator runs an IK pass on every step.
    ActorCtrl* MakeActor(const char* name) {
        SceneObject* root = SceneObject::Create(name);
        auto* animator = root->AddComponent<engine::Animator>();
        int layer = animator->AddLayer("Base", true);
        animator->AddState(layer, {"Idle", "", 1.0f, true});
        return root->AddComponent<ActorCtrl>();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine::Player::Step(kFrame);
    }

    // As a fixture member it is in force before SetUp runs and until after TearDown.
    testsupport::ScopedManualClock clock;
};

TEST_F(LookAtTest, TheIkSubscriptionFollowsTheActorAndSetsTheLookAtGoal) {
    ActorCtrl* first = MakeActor("first");
    ActorCtrl* second = MakeActor("second");
    auto* look = SceneObject::Create("look")->AddComponent<LookAtPosition_IKAnim>();
    look->lookPosition = {1, 2, 3};

    look->SetActor(first);
    EXPECT_EQ(look->animator(), first->sceneObject()->GetComponent<engine::Animator>());
    first->sceneObject()->GetComponent<engine::Animator>()->Step(kFrame);
    EXPECT_EQ(first->sceneObject()->GetComponent<engine::Animator>()->lookAtPosition(), glm::vec3(1, 2, 3));
    EXPECT_FLOAT_EQ(first->sceneObject()->GetComponent<engine::Animator>()->lookAtWeight(), 1.0f);

    // Changing actors has to unsubscribe from the first one as well as subscribe to the second.
    // Stepping the first animator afterwards shows this: its goal stays at (1, 2, 3) although
    // lookPosition has already changed.
    look->SetActor(second);
    EXPECT_TRUE(first->AnimatorIKEvent().empty());
    EXPECT_EQ(second->AnimatorIKEvent().count(), 1u);
    look->lookPosition = {4, 5, 6};
    first->sceneObject()->GetComponent<engine::Animator>()->Step(kFrame);
    EXPECT_EQ(first->sceneObject()->GetComponent<engine::Animator>()->lookAtPosition(), glm::vec3(1, 2, 3));
    second->sceneObject()->GetComponent<engine::Animator>()->Step(kFrame);
    EXPECT_EQ(second->sceneObject()->GetComponent<engine::Animator>()->lookAtPosition(), glm::vec3(4, 5, 6));

    look->SetActor(nullptr);
    EXPECT_TRUE(second->AnimatorIKEvent().empty());
    EXPECT_EQ(look->animator(), nullptr);

    // A destroyed head-turner leaves nothing behind on its actor.
    look->SetActor(first);
    // The event lives on the actor and outlasts the helper, so a subscription left behind would
    // call into a destroyed component on the next IK pass.
    engine::DestroyImmediate(look->sceneObject());
    EXPECT_TRUE(first->AnimatorIKEvent().empty());
}

TEST_F(LookAtTest, TheTransformVariantFollowsItsTargetEveryFrame) {
    auto* look = SceneObject::Create("look")->AddComponent<LookAtTransform_IKAnim>();
    SceneObject* target = SceneObject::Create("target");
    look->followTarget = target->transform();
    target->transform()->SetPosition({3, 0, -2});
    Frames(1);
    EXPECT_EQ(look->lookPosition, glm::vec3(3, 0, -2));
}

// What the animation does to a bone every frame before the late step: poses it afresh.
class RestPose : public engine::Component {
public:
    engine::Transform* bone = nullptr;
    glm::quat pose{1, 0, 0, 0};
    // Overwrites whatever the look wrote in the previous frame. Turning therefore cannot pile up
    // from frame to frame, and a look that applies nothing leaves the bone at exactly this pose.
    void Update() override { bone->SetRotation(pose); }
};

// A bone at the origin, posed by its animation every frame, whose limits are taken from its own frame, looking at a
// target.
class FastIKLookTest : public LookAtTest {
protected:
    void SetUp() override {
        LookAtTest::SetUp();
        holder = SceneObject::Create("holder");
        bone = SceneObject::Create("bone")->transform();
        target = SceneObject::Create("target")->transform();
        ik = holder->AddComponent<FastIKLook>();
        // No base transform is given here, which the limits test relies on for its fallback to the
        // bone.
        ik->SetRotTransform(bone);
        animation = holder->AddComponent<RestPose>();
        animation->bone = bone;
    }
    SceneObject* holder = nullptr;
    engine::Transform* bone = nullptr;
    engine::Transform* target = nullptr;
    FastIKLook* ik = nullptr;
    RestPose* animation = nullptr;
};

TEST_F(FastIKLookTest, AngleLimitsAreStrictAboutTheBaseFrame) {
    // Points are given in world space and judged by their direction from the base. The second one
    // is (0, 0.940, 0.342), which is 20 degrees off the up axis and accepted, while 45 degrees is
    // refused toward forward and toward right alike. The origin has no direction at all and counts
    // as outside.
    struct Case {
        const char* what;
        glm::vec3 point;
        bool inside;
    } cases[] = {
        {"along the base's up axis", {0, 5, 0}, true},
        {"20 degrees toward forward", {0, std::cos(glm::radians(20.0f)), std::sin(glm::radians(20.0f))}, true},
        {"45 degrees in the up-forward plane", {0, 1, 1}, false},
        {"45 degrees in the up-right plane", {1, 1, 0}, false},
        {"at the base's origin", {0, 0, 0}, false},
        {"straight below", {0, -1, 0}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(ik->InLimits(c.point), c.inside) << c.what;
    // With no base the bone itself becomes the base.
    EXPECT_EQ(ik->BaseTransform.Get(), bone);

    // The limits turn with the base.
    SceneObject* base = SceneObject::Create("base");
    // A quarter turn about Z carries the up axis from (0, 1, 0) to (-1, 0, 0). The point on the
    // old up axis is now 90 degrees off and falls outside.
    base->transform()->SetRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 0, 1)));
    ik->SetBaseTransform(base->transform());
    EXPECT_TRUE(ik->InLimits({-1, 0, 0}));
    EXPECT_FALSE(ik->InLimits({0, 1, 0}));
}

TEST_F(FastIKLookTest, TheBoneTurnsItsUpAxisTowardTheTargetAndHalfWeightStopsHalfway) {
    target->SetPosition({0, 4, 1});  // about 14 degrees off the bone's up axis
    ik->SetLookTarget(target);
    Frames(1);
    ASSERT_TRUE(ik->comingToView);
    // Kept for the half-weight comparison below, which needs the result of exactly one frame of
    // easing.
    glm::quat fullFirst = bone->rotation();
    EXPECT_GT(AngleBetween(fullFirst, glm::quat(1, 0, 0, 0)), 0.0f);

    // Ten seconds of easing. A dot above 0.999 leaves less than about 2.6 degrees between the up
    // axis and the target.
    Frames(300);
    glm::vec3 toTarget = glm::normalize(target->position() - bone->position());
    EXPECT_GT(glm::dot(bone->up(), toTarget), 0.999f);

    // The same first frame at weight 0.5 lands halfway between the animated pose and the looked one.
    SceneObject* other = SceneObject::Create("other");
    engine::Transform* otherBone = SceneObject::Create("otherBone")->transform();
    auto* half = other->AddComponent<FastIKLook>();
    // Set before the first frame, so that frame is already blended. This component starts its own
    // easing even though ik has run for 301 frames, and its bone has no RestPose, so the pose it
    // blends from is the identity it was created with. Running more than one frame would let the
    // blend build on its own result.
    half->weight = 0.5f;
    half->SetRotTransform(otherBone);
    half->SetLookTarget(target);
    Frames(1);
    EXPECT_NEAR(AngleBetween(otherBone->rotation(), glm::quat(1, 0, 0, 0)),
                AngleBetween(fullFirst, glm::quat(1, 0, 0, 0)) / 2.0f, 1e-3f);
}

TEST_F(FastIKLookTest, ATargetStraightAboveKeepsTheBonesHeading) {
    glm::quat yaw = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0));
    // The yaw leaves the up axis at (0, 1, 0), already pointing at the target, so the right answer
    // is no turn at all. Up and target direction being parallel is the degenerate case for finding
    // a turning axis, which is why NaN is checked before the angle.
    animation->pose = yaw;
    bone->SetRotation(yaw);
    target->SetPosition({0, 3, 0});
    ik->SetLookTarget(target);
    Frames(10);
    glm::quat q = bone->rotation();
    ASSERT_FALSE(std::isnan(q.w) || std::isnan(q.x) || std::isnan(q.y) || std::isnan(q.z));
    EXPECT_LT(AngleBetween(q, yaw), 0.01f);
}

TEST_F(FastIKLookTest, AFastTargetRestartsTheEasingAndLeavingTheLimitsTurnsBack) {
    target->SetPosition({0, 4, 1});
    ik->SetLookTarget(target);
    Frames(1);
    // s_step grows while the easing runs undisturbed, so the value after one frame serves as the
    // mark for a freshly started easing.
    const float firstStep = ik->s_step;
    Frames(5);
    ASSERT_GT(ik->s_step, firstStep);

    target->SetPosition(target->position() + glm::vec3(0, 0, 0.1f));  // 3 units a second: no restart
    Frames(1);
    EXPECT_GT(ik->s_step, firstStep);

    const float before = ik->s_step;
    // The target lands at (0, 9, 1.1), about 7 degrees off the up axis. Leaving the limits
    // therefore cannot explain the drop in s_step; the speed alone restarts the easing.
    target->SetPosition(target->position() + glm::vec3(0, 5, 0));  // 150 units a second, still inside
    Frames(1);
    EXPECT_TRUE(ik->comingToView);
    EXPECT_LT(ik->s_step, before / 2.0f);

    // Out of the limits: the bone eases back toward its animated pose.
    target->SetPosition({0, 0, 5});
    Frames(1);
    EXPECT_FALSE(ik->comingToView);
    Frames(300);
    EXPECT_LT(AngleBetween(bone->rotation(), glm::quat(1, 0, 0, 0)), 0.5f);
}

TEST_F(FastIKLookTest, NothingIsAppliedWhenClosedWeightlessOrWithoutATarget) {
    target->SetPosition({0, 4, 1});
    ik->SetLookTarget(target);
    ik->weight = 0.0f;
    Frames(3);
    // Compared exactly, not within a tolerance: at zero weight the bone must keep the very value
    // RestPose wrote.
    EXPECT_EQ(bone->rotation(), glm::quat(1, 0, 0, 0));
    // Full weight comes back first, so the still bone below is due to the look being closed.
    ik->weight = 1.0f;
    ik->EnableLook(false, true);
    Frames(3);
    EXPECT_EQ(bone->rotation(), glm::quat(1, 0, 0, 0));
    ik->SetLookTarget(nullptr);
    EXPECT_FALSE(ik->isOpen);
}

TEST_F(FastIKLookTest, ReleasingTheActorAboveDropsTheTarget) {
    SceneObject* actorRoot = SceneObject::Create("actor");
    auto* actor = actorRoot->AddComponent<ActorCtrl>();
    // Parented under the actor before the look component is added, so that the actor is already
    // above it.
    SceneObject* head = SceneObject::Create("head", actorRoot->transform());
    auto* onActor = head->AddComponent<FastIKLook>();
    onActor->SetRotTransform(bone);
    onActor->SetLookTarget(target);
    ASSERT_TRUE(onActor->isOpen);
    actor->Release();
    EXPECT_FALSE(onActor->isOpen);
    EXPECT_EQ(onActor->RealTarget.Get(), nullptr);

    // The actor outlives the head, so the look has to take its handler off the release event when
    // it is destroyed.
    engine::DestroyImmediate(head);
    EXPECT_TRUE(actor->OnActorRelease.empty());
}

TEST_F(FastIKLookTest, OnlyTheLeafParticleSystemsUnderTheBoneAreAdvanced) {
    SceneObject* mid = SceneObject::Create("mid", bone);
    auto* midSystem = mid->AddComponent<engine::ParticleSystem>();
    auto* leaf = SceneObject::Create("leaf", mid->transform())->AddComponent<engine::ParticleSystem>();
    target->SetPosition({0, 4, 1});
    ik->SetLookTarget(target);
    // ik was added in SetUp, before these particle systems existed. Switching it off and on runs
    // its enabling again with them in place under the bone.
    ik->SetEnabled(false);
    ik->SetEnabled(true);
    Frames(2);
    // One call for each of the two frames. The system on mid gets none because another system sits
    // below it.
    ASSERT_EQ(leaf->simulateCalls().size(), 2u);
    EXPECT_FALSE(leaf->simulateCalls()[0].restart);
    EXPECT_FALSE(leaf->simulateCalls()[0].withChildren);
    EXPECT_TRUE(midSystem->simulateCalls().empty());
}

TEST(LookAtScriptSurface, TheHelpersArePublished) {
    EXPECT_EQ(testsupport::CheckSurface(R"lua({
        {"LookAtPosition_IKAnim", {"actor", "bodyWeight", "headWeight", "lookPosition"}},
        {"LookAtTransform_IKAnim", {"actor", "followTarget"}},
        {"YarvGame.Runtime.FastIKLook", {"BaseTransform", "RotTransform", "RealTarget", "lookSpeed", "lookBackSpeed",
            "targetMaxMoveSpeed", "slowSmoothPara", "RotateAngleLimit", "weight", "SetBaseTransform",
            "SetRotTransform", "SetLookTarget", "EnableLook", "Release"}},
        {"YarvGame.Runtime.SpringBoneCollecter", {"New", "globalSpringBoneEnabled", "SetGlobalSpringBoneState",
            "CollectSpringBone", "RemoveSpringBone", "SetTargetSpringBoneState", "Dispose"}},
    })lua"),
              "");
}

}  // namespace
