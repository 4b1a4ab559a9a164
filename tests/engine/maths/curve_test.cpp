/*
 * Checks that a curve sorts its keys by time when they are added, because evaluation looks for the
 * neighbouring keys around a time.
 */
#include <gtest/gtest.h>

#include "engine/maths/Curve.h"

namespace {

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
