/*
 * Checks a track that carries one object from a start object towards an end object. Two mixes
 * stack up: the tween type turns clip time into a share of the way between start and end, and the
 * clip's weight then says how far the moved object leaves its own pose for that point. Play builds
 * the scene and also starts it, so tests only pick a time with At and read the pose. A test that
 * needs a second scene calls TearDown and SetUp in between.
 */
#include <gtest/gtest.h>

#include "engine/log/Log.h"
#include "tests/tracks/core/MotionFixture.h"
#include "tracks/core/TransformTween.h"

namespace motiontest {
namespace {

using Tween = YarvTimeline::YarvTransformTweenData;

class TweenTest : public TrackTest {
protected:
    // Moves actor 0 from actor 1 (at the origin) to actor 2 (at (10, 0, 0)) over [0, 2].
    engine::SceneObject* Play(nlohmann::json data, double easeIn = 0) {
        engine::TimelineBuilder b("tween");
        b.Track("YarvTransformTweenTrack", "tween")
            .Field("targetSelect", Select(2, 0))
            .Clip("YarvTransformTweenClip", 0, 2, "YarvTransformTweenData", std::move(data),
                  {{"startSelect", Select(2, 1)}, {"endSelect", Select(2, 2)}})
            .Ease(easeIn, 0);
        Make(b);
        auto* moved = engine::SceneObject::Create("moved");
        // A place off the line from start to end, so that a share of the object's own pose left in
        // the result shows up in y and z.
        moved->transform()->SetPosition({0, 4, 8});
        auto* end = engine::SceneObject::Create("end");
        end->transform()->SetPosition({10, 0, 0});
        end->transform()->SetRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0)));
        // The order matters: the selectors pick index 0 as the moved object, 1 as the start and 2
        // as the end. The start object keeps its default pose at the origin.
        ctrl->actors = {engine::Handle<engine::SceneObject>(moved),
                        engine::Handle<engine::SceneObject>(engine::SceneObject::Create("start")),
                        engine::Handle<engine::SceneObject>(end)};
        ctrl->Play();
        return moved;
    }
};

// Half of the 2 s clip gives half of the way: x = 5 and 45 of the 90 degrees. Rotation is tweened
// although the data is empty. With weight 0.5 that point is averaged with the object's own (0, 4,
// 8), giving (2.5, 2, 4).
TEST_F(TweenTest, ALinearTweenStandsHalfWayAtMidClipAndBlendsByWeight) {
    engine::SceneObject* moved = Play(nlohmann::json::object());
    At(1.0);
    EXPECT_THAT(moved->transform()->position(), Near3(glm::vec3(5, 0, 0), 1e-4f));
    const glm::quat half = glm::angleAxis(glm::radians(45.0f), glm::vec3(0, 1, 0));
    EXPECT_NEAR(std::abs(glm::dot(moved->transform()->rotation(), half)), 1.0f, 1e-5f);
    TearDown();

    SetUp();
    moved = Play(nlohmann::json::object(), 2.0);  // weight 0.5 at mid-clip
    At(1.0);
    EXPECT_THAT(moved->transform()->position(), Near3((glm::vec3(0, 4, 8) + glm::vec3(5, 0, 0)) * 0.5f, 1e-4f));
}

// A constrained axis keeps the object's own value, here y = 4, while x and z still follow the
// tween. With all three axes held and rotation off, neither position nor rotation may change,
// although the end object is turned by 90 degrees.
TEST_F(TweenTest, ConstrainedAxesKeepTheirValuesAndAFullyConstrainedClipWithoutRotationDoesNothing) {
    engine::SceneObject* moved = Play({{"constraintPosY", true}});
    At(1.0);
    EXPECT_THAT(moved->transform()->position(), Near3(glm::vec3(5, 4, 0), 1e-4f));
    TearDown();

    SetUp();
    moved =
        Play({{"constraintPosX", true}, {"constraintPosY", true}, {"constraintPosZ", true}, {"tweenRotation", false}});
    At(1.0);
    EXPECT_THAT(moved->transform()->position(), Near3(glm::vec3(0, 4, 8), 1e-5f));
    EXPECT_NEAR(std::abs(moved->transform()->rotation().w), 1.0f, 1e-6f);
}

TEST_F(TweenTest, EasingCurvesGiveTheirShareOfTheWay) {
    struct Case {
        Tween::TweenType type;
        float t;
        float share;
    };
    // Harmonic at 0.25 is 3 * 0.0625 - 2 * 0.015625 = 0.15625. The same formula at 2 would give
    // -4, so the expected 1 shows that times past the end are clamped. Deceleration runs ahead of
    // linear: 0.6963 at half time.
    for (Case c : {Case{Tween::TweenType::Linear, 0.25f, 0.25f}, Case{Tween::TweenType::Deceleration, 0.25f, 0.3771f},
                   Case{Tween::TweenType::Deceleration, 0.5f, 0.6963f},
                   Case{Tween::TweenType::Harmonic, 0.25f, 0.15625f}, Case{Tween::TweenType::Harmonic, 2.0f, 1.0f}}) {
        Tween data;
        data.tweenType = c.type;
        EXPECT_NEAR(data.EvaluateCurrentCurve(c.t), c.share, 1e-3f) << int(c.type) << " " << c.t;
    }
}

// The curve ends at 0.99, which is enough to be refused. Progress is then 0, so the object goes to
// the start object's place and does not stay at its own (0, 4, 8).
TEST_F(TweenTest, ACustomCurveThatIsNotNormalisedGivesNoProgressAndSaysSo) {
    engine::ScopedLogCapture cap;
    engine::SceneObject* moved =
        Play({{"tweenType", 3}, {"customCurve", {{{"time", 0}, {"value", 0}}, {{"time", 1}, {"value", 0.99}}}}});
    At(1.0);
    EXPECT_THAT(moved->transform()->position(), Near3(glm::vec3(0, 0, 0), 1e-5f)) << "the start object's place";
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Error,
                              "Custom Curve is not normalised.  Curve must start at 0,0 and end at 1,1."));
    TearDown();

    SetUp();
    // Overshooting 1 stops at the end object.
    moved = Play(
        {{"tweenType", 3},
         {"customCurve", {{{"time", 0}, {"value", 0}}, {{"time", 0.5}, {"value", 1.5}}, {{"time", 1}, {"value", 1}}}}});
    // Clip time 0.5 hits the middle key of 1.5, which unclamped would put the object at x = 15.
    // The curve still starts at 0,0 and ends at 1,1, so it counts as normalised.
    At(1.0);
    EXPECT_THAT(moved->transform()->position(), Near3(glm::vec3(10, 0, 0), 1e-4f));
}

}  // namespace
}  // namespace motiontest
