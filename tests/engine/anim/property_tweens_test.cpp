// The property tweens: eases, the two clocks, and kills that keep or jump to the end value.

#include <gtest/gtest.h>

#include "engine/anim/PropertyTweens.h"
#include "engine/core/Player.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/time/Time.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Masks.h"
#include "engine/ui/RectTransform.h"
#include "tests/support/ManualClock.h"

namespace {

using engine::PropertyTweens;

class PropertyTweensTest : public ::testing::Test {
protected:
    void SetUp() override { engine::World::Reset(); }
    void TearDown() override {
        // The scale is global and one test stops it, so it is set back here, even after a failed
        // expectation.
        engine::Time::SetTimeScale(1.0f);
        engine::World::Reset();
    }
    void Frame(float dt) {
        // The clock moves before the frame runs, by the same amount, so the frame already sees the
        // new time on both clocks.
        clock->Advance(dt);
        engine::Player::Step(dt);
    }
    testsupport::ScopedManualClock clock;
};

TEST_F(PropertyTweensTest, AnchoredPositionsEaseInQuarticallyByDefault) {
    auto* rect = engine::SceneObject::Create("R")->AddComponent<engine::RectTransform>();
    int done = 0;
    // The options are the ease, whether to run on the unscaled clock, and the callback for
    // completion.
    PropertyTweens::AnchorPos(*rect, {160, 0}, 1.0f, {engine::Ease::InQuart, false, [&] { ++done; }});
    Frame(0.5f);
    EXPECT_FLOAT_EQ(rect->anchoredPosition().x, 10.0f);  // 160 x 0.5^4
    Frame(0.5f);
    EXPECT_FLOAT_EQ(rect->anchoredPosition().x, 160.0f);
    EXPECT_EQ(done, 1);
}

TEST_F(PropertyTweensTest, TheUnscaledClockIgnoresTheTimeScale) {
    auto* o = engine::SceneObject::Create("O");
    auto* group = o->AddComponent<engine::CanvasGroup>();
    auto* graphic = o->AddComponent<engine::Graphic>();
    engine::Time::SetTimeScale(0.0f);
    // Runs unscaled, so a quarter of its second takes the alpha from 1 down to 0.75 although the
    // time scale is 0.
    PropertyTweens::Alpha(*group, 0.0f, 1.0f, {engine::Ease::Linear, true, {}});
    // Without options a tween runs on the scaled clock.
    PropertyTweens::Color(*graphic, {0, 0, 0, 0}, 1.0f);
    Frame(0.25f);
    EXPECT_FLOAT_EQ(group->alpha, 0.75f);
    EXPECT_FLOAT_EQ(graphic->color.a, 1.0f);  // the scaled clock stands still
}

TEST_F(PropertyTweensTest, KillsStopWhereTheyAreOrJumpToTheEnd) {
    auto* t = engine::SceneObject::Create("T")->transform();
    int done = 0;
    auto keep = PropertyTweens::LocalMove(*t, {10, 0, 0}, 1.0f, {engine::Ease::Linear, false, [&] { ++done; }});
    auto jump = PropertyTweens::Scale(*t, {3, 3, 3}, 1.0f, {engine::Ease::Linear, false, [&] { ++done; }});
    Frame(0.5f);
    // Halfway, x is at 5. Kill(false) leaves it there without a callback; Kill(true) sets the end
    // value 3 and calls back, hence the single count in done.
    keep->Kill(false);
    jump->Kill(true);
    Frame(0.5f);
    EXPECT_FLOAT_EQ(t->localPosition().x, 5.0f);
    EXPECT_EQ(t->localScale(), glm::vec3(3.0f));
    EXPECT_EQ(done, 1);
    EXPECT_EQ(PropertyTweens::RunningCount(), 0u);
}

TEST_F(PropertyTweensTest, AGoneTargetEndsItsTweenSilently) {
    auto* o = engine::SceneObject::Create("Gone");
    int done = 0;
    auto tween = PropertyTweens::Move(*o->transform(), {1, 1, 1}, 1.0f, {engine::Ease::Linear, false, [&] { ++done; }});
    engine::DestroyImmediate(o);
    // Longer than the tween's 1 s, so a tween that missed the loss of its target would have
    // completed and called back here.
    Frame(2.0f);
    EXPECT_FALSE(tween->IsPlaying());
    EXPECT_EQ(done, 0);
}

}  // namespace
