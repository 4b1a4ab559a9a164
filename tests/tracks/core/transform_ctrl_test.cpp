/*
 * Plays timelines with a transform control track in a small scene and checks where the driven
 * object ends up under battle moves, transitions, paths and blends, and what is left after a clip
 * or a stop. The fixture's Play builds the timeline and the cast but does not start them, so a
 * test can still pose the driven object. ctrl->Play then starts the timeline, and At goes to a
 * time before the pose is read. Blends start from the pose held at ctrl->Play and the object gets
 * that pose back, so it must be set between the two calls.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/common/Rotation.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/render/VirtualCameras.h"
#include "tests/tracks/core/MotionFixture.h"
#include "timeline/player/TrackMask.h"

namespace motiontest {
namespace {

nlohmann::json Param(int type, glm::vec3 v) { return {{"transitionType", type}, {"Value", Vec(v.x, v.y, v.z)}}; }

class TransformCtrlTest : public TrackTest {
protected:
    // The driven object is actor 0; its track plays what `clips` adds over a 4 s timeline.
    template <class F>
    engine::SceneObject* Play(F&& clips, engine::Transform* parent = nullptr) {
        engine::TimelineBuilder b("ctrl");
        b.Duration(4);
        auto track = b.Track("YarvTransformCtrlTrack", "ctrl").Field("targetSelect", Select(2, 0));
        clips(track);
        Make(b);
        auto* driven = engine::SceneObject::Create("driven", parent);
        ctrl->actors = {engine::Handle<engine::SceneObject>(driven)};
        Cast(Actor("owner", {0, 0, 0}, 1), Actor("target", {0, 0, 10}, 2));
        return driven;
    }
    // Adds one for each pairing of a name with a root that is, or contains, an object of that
    // name. Two objects of the same name under one root therefore count once, and one object of
    // each name gives 2.
    static size_t Proxies() {
        size_t n = 0;
        for (const char* name : {"Dynamic_VirtualGo", "Dynamic_DefaultVirtualGo"})
            for (engine::Transform* root : engine::World::Get().sceneRoots())
                n += root->Find(name) != nullptr || root->sceneObject()->name() == name;
        return n;
    }
};

// The 1 s ease-in gives weight 0.25 at 0.25 s, so the pose is 0.75 * (0, 0, 4) + 0.25 * (8, 0, 0)
// = (2, 0, 3). At 1.5 s the weight is 1 and the start pose no longer shows; at 3 s the clip is
// over.
TEST_F(TransformCtrlTest, ABattleMoveClipBlendsFromTheStartPoseAndGivesItBackAfterwards) {
    engine::SceneObject* driven = Play([](auto& t) {
        t.Clip("YarvObjectBattleMoveClip", 0, 2, "YarvObjectBattleMoveData",
               {{"OffsetType", 4}, {"OffsetPos", Vec(8, 0, 0)}})
            .Ease(1, 0);
    });
    driven->transform()->SetPosition({0, 0, 4});
    ctrl->Play();
    At(0.25);
    EXPECT_THAT(driven->transform()->position(), Near3(glm::vec3(2, 0, 3), 1e-4f));
    At(1.5);
    EXPECT_THAT(driven->transform()->position(), Near3(glm::vec3(8, 0, 0), 1e-4f));
    At(3.0);
    EXPECT_THAT(driven->transform()->position(), Near3(glm::vec3(0, 0, 4), 1e-4f));
}

// The target stands at z = 10 and the offset of 1 is taken back towards the origin, which gives 9.
// The same offset counted from the origin would end at z = 1.
TEST_F(TransformCtrlTest, AnObjectBattleMoveTowardTheTargetUsesTheMoveTracksRules) {
    engine::SceneObject* driven = Play([](auto& t) {
        t.Clip("YarvObjectBattleMoveClip", 0, 2, "YarvObjectBattleMoveData",
               {{"OffsetType", 6}, {"OffsetPos", Vec(0, 0, 1)}});
    });
    ctrl->Play();
    At(1.0);
    EXPECT_THAT(driven->transform()->position(), Near3(glm::vec3(0, 0, 9), 1e-4f)) << "TARGET_SELF_Y, not the origin";
}

TEST_F(TransformCtrlTest, TransitionsReadTheirValuesInTheParentsSpace) {
    auto* parent = engine::SceneObject::Create("parent");
    parent->transform()->SetPosition({10, 0, 0});
    // The cast gives both list elements one type; a bare nullptr would stop the loop from deducing
    // it. With the parent at x = 10 a value of 1 lands at world x = 11, without a parent at 1.
    for (engine::Transform* p : {parent->transform(), static_cast<engine::Transform*>(nullptr)}) {
        engine::SceneObject* driven = Play(
            [](auto& t) {
                t.Clip("YarvObjectTransitionClip", 0, 2, "YarvObjectTransitionData",
                       {{"TransitionPos", Param(2, {1, 0, 0})}, {"TransitionScale", Param(0, {0.5f, 0.5f, 0.5f})}});
            },
            p);
        ctrl->Play();
        At(1.0);
        EXPECT_THAT(driven->transform()->position(), Near3(p ? glm::vec3(11, 0, 0) : glm::vec3(1, 0, 0), 1e-5f));
        // The value 0.5 comes on top of the new object's scale of 1 and does not replace it.
        EXPECT_THAT(driven->transform()->localScale(), Near3(glm::vec3(1.5f), 1e-5f));
        // Ends this run before the next pass builds another timeline on the same fixture.
        ctrl->Stop(true);
    }
}

TEST_F(TransformCtrlTest, OverlappingRotationsBlendOnOneSideAndStayARotation) {
    // Yaw -90 and 270 are the same turn, but their half angles -45 and 135 degrees give
    // quaternions of opposite sign. Adding them at equal weight without first flipping one would
    // give zero, which is no rotation.
    ASSERT_LT(glm::dot(engine::EulerToQuat({0, -90, 0}), engine::EulerToQuat({0, 270, 0})), 0.0f)
        << "the second case needs one turn written as q and as -q";
    struct Case {
        const char* name;
        float firstYaw;
        float secondYaw;
        float expectedYaw;
    };
    for (Case c : {Case{"90 degrees apart", 0, 90, 45}, Case{"one turn written as q and as -q", -90, 270, -90}}) {
        // gtest has already run SetUp and runs TearDown again after the body, so both must stand
        // being called twice in a row.
        SetUp();
        engine::SceneObject* driven = Play([&](auto& t) {
            t.Clip("YarvObjectTransitionClip", 0, 2, "YarvObjectTransitionData",
                   {{"TransitionRot", Param(2, {0, c.firstYaw, 0})}})
                .Ease(0, 1);
            t.Clip("YarvObjectTransitionClip", 1, 2, "YarvObjectTransitionData",
                   {{"TransitionRot", Param(2, {0, c.secondYaw, 0})}})
                .Ease(1, 0);
        });
        ctrl->Play();
        // The clips overlap from 1 to 2 s with opposite eases, so both weigh 0.5 here.
        At(1.5);
        const glm::quat expected = glm::angleAxis(glm::radians(c.expectedYaw), glm::vec3(0, 1, 0));
        const glm::quat got = driven->transform()->rotation();
        // A plain half-and-half sum of yaw 0 and 90 has length cos 22.5 = 0.924, so this catches a
        // blend that was not normalised. The next check takes the absolute dot product because q
        // and -q are the same rotation.
        EXPECT_NEAR(glm::length(glm::vec4(got.x, got.y, got.z, got.w)), 1.0f, 1e-5f) << c.name;
        EXPECT_NEAR(std::abs(glm::dot(got, expected)), 1.0f, 1e-5f) << c.name;
        TearDown();
    }
}

TEST_F(TransformCtrlTest, APathClipAtTheWholeLengthStandsAtThePathsEndUnlessTheObjectOptsOut) {
    for (bool masked : {false, true}) {
        SetUp();
        auto* pathObject = engine::SceneObject::Create("rail");
        auto* path = pathObject->AddComponent<engine::CameraPath>();
        // The two legs are 3 and 4 long, so the clip's position of 7 is exactly the whole length
        // and must give the last waypoint, not wrap to the first.
        path->m_Waypoints = {{0, 0, 0}, {0, 0, 3}, {4, 0, 3}};
        engine::SceneObject* driven = Play([](auto& t) {
            t.Clip("YarvObjectPathClip", 0, 2, "YarvObjectPathData",
                   {{"position", 7.0}, {"space", 1}, {"syncPosition", false}, {"syncRotation", false}},
                   {{"path", "rail"}});
        });
        driven->transform()->SetPosition({1, 1, 1});
        // The mask sits on the driven object, so the same clip then leaves it at (1, 1, 1).
        if (masked) driven->AddComponent<YarvTimeline::TrackMask>()->mask = YarvTimeline::TrackMaskEnum::Path;
        ctrl->Play();
        At(1.0);
        EXPECT_THAT(driven->transform()->position(), Near3(masked ? glm::vec3(1, 1, 1) : glm::vec3(4, 0, 3), 1e-4f))
            << masked;
        TearDown();
    }
}

TEST_F(TransformCtrlTest, StoppingMidClipRestoresTheStartPoseAndLeavesNoProxies) {
    engine::SceneObject* driven = Play([](auto& t) {
        t.Clip("YarvObjectBattleMoveClip", 0, 2, "YarvObjectBattleMoveData",
               {{"OffsetType", 4}, {"OffsetPos", Vec(8, 0, 0)}});
    });
    driven->transform()->SetPosition({1, 2, 3});
    ctrl->Play();
    At(1.0);
    EXPECT_EQ(Proxies(), 2u);
    ctrl->Stop(true);
    EXPECT_THAT(driven->transform()->position(), Near3(glm::vec3(1, 2, 3), 1e-5f));
    // Lets any destruction put off to the end of the frame happen before the proxies are counted.
    engine::World::Get().EndFrame();
    EXPECT_EQ(Proxies(), 0u);
}

// Neither actors nor a cast are set here, so the selector has nothing to find. The capture has to
// be open before ctrl->Play to catch the error.
TEST_F(TransformCtrlTest, WithoutADrivenObjectItSaysSoAndMakesNoProxy) {
    engine::TimelineBuilder b("ctrl");
    b.Track("YarvTransformCtrlTrack", "ctrl")
        .Field("targetSelect", Select(1))
        .Clip("YarvObjectBattleMoveClip", 0, 2, "YarvObjectBattleMoveData", {{"OffsetType", 4}});
    Make(b);
    engine::ScopedLogCapture cap;
    ctrl->Play();
    At(1.0);
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Error, "目标选择失败，请检查按现有配置，能否找得到目标"));
    EXPECT_EQ(Proxies(), 0u);
}

}  // namespace
}  // namespace motiontest
