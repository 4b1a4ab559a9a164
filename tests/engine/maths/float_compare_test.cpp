/*
 * Pins down the tolerance of the approximate float comparison, near zero and for large values.
 */
#include <gtest/gtest.h>

#include <limits>

#include "engine/maths/FloatCompare.h"

namespace {

TEST(FloatCompareTest, ComparedWithZeroOnlyZeroAndTheTiniestSubnormalsPass) {
    const float tiny = std::numeric_limits<float>::denorm_min();
    struct Case {
        float value;
        bool approximatelyZero;
    };
    // Seven of the smallest steps pass and eight do not, so the limit near zero is 8 steps, itself
    // excluded.
    for (const Case& c : {Case{0.0f, true}, Case{-0.0f, true}, Case{tiny * 7, true}, Case{tiny * 8, false},
                          Case{1e-30f, false}, Case{-1e-30f, false}, Case{0.001f, false}})
        EXPECT_EQ(engine::Approximately(c.value, 0.0f), c.approximatelyZero) << c.value;
}

TEST(FloatCompareTest, LargeValuesCompareWithinAMillionthOfTheirSize) {
    // At one million the tolerance is about 1: a gap of 0.5 passes and 2 fails. At 1 it is about
    // 0.000001.
    EXPECT_TRUE(engine::Approximately(1000000.0f, 1000000.5f));
    EXPECT_FALSE(engine::Approximately(1000000.0f, 1000002.0f));
    EXPECT_FALSE(engine::Approximately(1.0f, 1.00001f));
}

}  // namespace
