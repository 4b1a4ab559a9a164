#include <gtest/gtest.h>

#include "engine/maths/Curve.h"

namespace {

TEST(AnimationCurve, LinearEaseAndHeldEnds) {
    const auto line = engine::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 0.8f);
    struct Case {
        float t, expected;
    } lineCases[] = {{-1.0f, 0.0f}, {0.0f, 0.0f}, {0.25f, 0.2f}, {0.5f, 0.4f}, {1.0f, 0.8f}, {3.0f, 0.8f}};
    for (const Case& c : lineCases) EXPECT_NEAR(line.Evaluate(c.t), c.expected, 1e-6f) << c.t;

    const auto ease = engine::AnimationCurve::EaseInOut(0.0f, 0.0f, 2.0f, 1.0f);
    EXPECT_NEAR(ease.Evaluate(1.0f), 0.5f, 1e-6f);
    EXPECT_LT(ease.Evaluate(0.2f), 0.1f);  // slow start
    EXPECT_EQ(engine::AnimationCurve().Evaluate(0.5f), 0.0f);
}

TEST(AnimationCurve, KeysAddedOutOfOrderAreKeptInTime) {
    engine::AnimationCurve c;
    c.AddKey({2.0f, 4.0f, 0.0f, 0.0f});
    c.AddKey({0.0f, 0.0f, 0.0f, 0.0f});
    c.AddKey({1.0f, 1.0f, 0.0f, 0.0f});
    ASSERT_EQ(c.keys().size(), 3u);
    EXPECT_EQ(c.keys()[1].time, 1.0f);
    EXPECT_EQ(c.Evaluate(1.0f), 1.0f);
    EXPECT_GT(c.Evaluate(1.5f), 1.0f);
    EXPECT_LT(c.Evaluate(1.5f), 4.0f);
}

}  // namespace
