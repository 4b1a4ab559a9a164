/*
 * Steps a QuorinMovement component frame by frame and checks how it picks a final orientation,
 * slows down and settles on it, bobs up and down, and goes back to its start when a stop is
 * withdrawn. The tests set the component's public fields first, call the player's step, then read
 * the result, since the component acts inside a step. Every step is a thirtieth of a second under
 * a manual clock, so frame counts stand for fixed times. The last test needs no component: it
 * checks the names that scripts can reach.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "actor/gacha/QuorinMovement.h"
#include "engine/core/Player.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "tests/support/ManualClock.h"
#include "tests/support/ScriptSurface.h"

using engine::SceneObject;
using YarvGame::Gacha::QuorinMovement;

namespace {

constexpr float kFrame = 1.0f / 30.0f;

class QuorinTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::World::Reset();
        cube = SceneObject::Create("Mofang")->AddComponent<QuorinMovement>();
    }
    void TearDown() override { engine::World::Reset(); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine::Player::Step(kFrame);
    }
    testsupport::ScopedManualClock clock;
    QuorinMovement* cube = nullptr;
};

TEST_F(QuorinTest, TheTargetIsTheFarthestFinalOrientationAtLeastARightAngleAway) {
    struct {
        const char* what;
        glm::vec3 start;
        std::vector<glm::vec3> finals;
        glm::vec3 target;
    } cases[] = {
        {"30, 100 and 150 degrees away", {0, 0, 0}, {{0, 30, 0}, {0, 100, 0}, {0, 150, 0}}, {0, 150, 0}},
        {"only 30 degrees away", {0, 0, 0}, {{0, 30, 0}}, {0, 0, 0}},
        {"a zero entry is replaced by a nearer one", {0, 180, 0}, {{0, 0, 0}, {0, 90, 0}}, {0, 90, 0}},
    };
    // From 0 degrees, 30 is under a right angle and 150 beats 100. With 30 alone nothing qualifies
    // and the target stays zero. From 180, the zero entry is 180 away, yet the entry 90 away wins:
    // a zero target gives way to the next one that qualifies, and exactly 90 still counts.
    for (const auto& c : cases) {
        // Each case gets its own world and component, so a target cannot carry over. The fixture's
        // cube belongs to the earlier world and must not be used here.
        engine::World::Reset();
        auto* q = SceneObject::Create("Mofang")->AddComponent<QuorinMovement>();
        q->transform()->SetEulerAngles(c.start);
        q->rearmostRotations = c.finals;
        q->isOver = true;
        q->isToSlowDown = true;
        engine::Player::Step(kFrame);
        EXPECT_EQ(q->rotateTarget(), c.target) << c.what;
    }
}

TEST_F(QuorinTest, TheSlowDownStaysAboveTheMinimumUntilItSettles) {
    // The curve is flat, so the speed is 60 wherever it is sampled and any drop comes from the
    // slow-down.
    cube->speedAnimationCurve = engine::AnimationCurve({{0.0f, 60.0f}, {1.0f, 60.0f}});
    cube->rearmostRotations = {{0, 180, 0}};
    cube->rearmostPosition = {0, 0, 0};
    cube->isOver = true;
    Frames(5);
    EXPECT_FLOAT_EQ(cube->speed(), 60.0f);
    cube->isToSlowDown = true;
    // The limit of 900 frames is 30 seconds, so a component that never settles fails the test
    // instead of hanging it.
    for (int i = 0; i < 900 && !cube->isRotateOver(); ++i) {
        engine::Player::Step(kFrame);
        // The step that settles is left out, as the speed need not stay above the minimum once the
        // rotation is over.
        if (!cube->isRotateOver()) {
            ASSERT_GT(cube->speed(), cube->minimumSpeed) << "frame " << i;
        }
    }
    ASSERT_TRUE(cube->isRotateOver());
    EXPECT_LT(QuorinMovement::Angle(cube->transform()->rotation(), engine::Transform::EulerToQuat({0, 180, 0})), 1e-3f);
    const glm::quat settled = cube->transform()->rotation();
    Frames(10);
    // Exact equality is meant: a settled component must leave its rotation alone, not keep
    // creeping towards the target.
    EXPECT_EQ(cube->transform()->rotation(), settled);
}

TEST_F(QuorinTest, TheBobAdvancesPerFrame) {
    cube->transform()->SetPosition({0, 1, 0});
    Frames(1);
    // Frame by frame the height is 1 + 0.8 cos(0.03 n): back at the top after about 209 frames.
    int lastTop = -1, period = 0;
    float prev2 = 0, prev1 = cube->transform()->position().y;
    // One turn of the cosine takes 2π / 0.03, about 209.4 frames, so whole-frame tops lie 209 or
    // 210 apart. They fall near frames 209 and 419, which is why 500 frames are enough to see two.
    for (int n = 2; n < 500; ++n) {
        engine::Player::Step(kFrame);
        const float y = cube->transform()->position().y;
        // At n = 2 prev2 still holds its placeholder 0, which would make frame 1 look like a top.
        // A top is noticed one frame late, hence n - 1.
        if (n > 2 && prev1 > prev2 && prev1 >= y) {
            if (lastTop >= 0) period = n - 1 - lastTop;
            lastTop = n - 1;
        }
        prev2 = prev1;
        prev1 = y;
    }
    EXPECT_NEAR(period, 209, 1);
}

TEST_F(QuorinTest, WithdrawingAStopReturnsToTheStartBeforeSpinningAgain) {
    cube->rotateSpeed = 30.0f;
    cube->rotateRestorationSpeedDown = 20.0f;
    cube->rotateRestorationAngleRange = 2.0f;
    cube->lerpSpeed = 2.0f;
    cube->speedAnimationCurve = engine::AnimationCurve({{0.0f, 90.0f}, {1.0f, 90.0f}});
    cube->transform()->SetEulerAngles({20, 0, 0});
    Frames(1);
    ASSERT_TRUE(cube->isRotateOld());
    cube->isOver = true;
    Frames(1);
    EXPECT_FALSE(cube->isRotateOld());
    cube->isOver = false;
    Frames(1);
    EXPECT_FALSE(cube->isRotateOld());  // returning first
    EXPECT_LT(cube->speed(), 90.0f);
    int frames = 0;
    while (!cube->isRotateOld() && frames < 3000) {
        engine::Player::Step(kFrame);
        ++frames;
    }
    ASSERT_TRUE(cube->isRotateOld());
    // The return has to end exactly on the stored start, not merely within the 2 set as the range
    // above.
    EXPECT_EQ(QuorinMovement::Angle(cube->transform()->rotation(), cube->oldQua()), 0.0f);
    EXPECT_EQ(cube->speed(), 0.0f);
}

TEST(QuorinScriptSurface, TheSettingsArePublished) {
    EXPECT_EQ(testsupport::CheckSurface(R"lua({
        {"QuorinMovement", {"rotateSpeed", "perRadian", "radius", "rearmostPosition", "rearmostRotations", "isOver",
            "smoothOverSpeed", "speedAnimationCurve", "minimumSpeed", "isToSlowDown", "tMLPause", "quorinCriticalTime"}},
    })lua"),
              "");
}

}  // namespace
