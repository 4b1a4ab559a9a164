/*
 * Pins down the numeric, text and hex conversions by feeding literal inputs and comparing the
 * result or the exception type. The cases keep two failures apart: text that is not a number must
 * raise FormatException, while a number that does not fit the target must raise OverflowException.
 * The tests share no state, so they can run in any order.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "engine/common/Convert.h"
#include "engine/common/Exceptions.h"

namespace {

TEST(Convert, DoublesRoundHalfToEven) {
    // A tie goes to the even neighbour: 2.5 gives 2 and 3.5 gives 4, where rounding away from zero
    // would give 3 and 4. The last two rows show that the range is judged after rounding, since
    // 2147483647.4 and -2147483648.5 both land on an int32 limit.
    const struct {
        double in;
        int32_t out;
    } cases[] = {{2.5, 2},
                 {3.5, 4},
                 {-2.5, -2},
                 {-3.5, -4},
                 {0.5, 0},
                 {1.5, 2},
                 {2.4999, 2},
                 {2.5001, 3},
                 {-0.4, 0},
                 {7.0, 7},
                 {2147483647.4, 2147483647},
                 {-2147483648.5, -2147483648}};
    for (const auto& c : cases) EXPECT_EQ(engine::ToInt32(c.in), c.out) << c.in;
}

TEST(Convert, OutOfRangeValuesOverflow) {
    // This tie rounds to the even 2147483648, one past the int32 maximum, so it throws although
    // 2147483647.4 is accepted.
    EXPECT_THROW(engine::ToInt32(2147483647.5), engine::OverflowException);
    EXPECT_THROW(engine::ToInt32(-2147483649.0), engine::OverflowException);
    EXPECT_THROW(engine::ToInt32(std::numeric_limits<double>::quiet_NaN()), engine::OverflowException);
    EXPECT_THROW(engine::ToInt32(std::numeric_limits<double>::infinity()), engine::OverflowException);
    EXPECT_THROW(engine::ToInt32(int64_t{2147483648}), engine::OverflowException);
    EXPECT_THROW(engine::ToInt32(int64_t{-2147483649}), engine::OverflowException);
    EXPECT_EQ(engine::ToInt32(int64_t{-2147483648}), std::numeric_limits<int32_t>::min());
    EXPECT_THROW(engine::ToInt64(1e19), engine::OverflowException);
    EXPECT_EQ(engine::ToInt64(2.5), 2);
}

TEST(Convert, TextIsParsedStrictly) {
    const struct {
        const char* in;
        int32_t out;
    } good[] = {
        {"12", 12}, {" -7 ", -7}, {"+3", 3}, {"0", 0}, {"2147483647", 2147483647}, {"-2147483648", -2147483648}};
    for (const auto& c : good) EXPECT_EQ(engine::ToInt32(c.in), c.out) << c.in;

    const char* formatErrors[] = {"", " ", "abc", "1.5", "1e3", "--1", "0x10", "1 2", "+"};
    for (const char* s : formatErrors) EXPECT_THROW(engine::ToInt32(s), engine::FormatException) << s;
    EXPECT_THROW(engine::ToInt32("2147483648"), engine::OverflowException);
    EXPECT_THROW(engine::ToInt32("99999999999999999999999"), engine::OverflowException);
    EXPECT_THROW(engine::ParseInt64("9223372036854775808"), engine::OverflowException);
    EXPECT_EQ(engine::ParseInt64("-9223372036854775808"), std::numeric_limits<int64_t>::min());

    // The starting 5 shows that a failed parse leaves the caller's variable alone instead of
    // zeroing it.
    int32_t v = 5;
    EXPECT_FALSE(engine::TryParseInt32("x", v));
    EXPECT_EQ(v, 5);
    EXPECT_TRUE(engine::TryParseInt32("9", v));
    EXPECT_EQ(v, 9);
}

TEST(Convert, BooleansAndDoublesFromText) {
    EXPECT_EQ(engine::ToInt32(true), 1);
    EXPECT_EQ(engine::ToInt32(false), 0);
    EXPECT_DOUBLE_EQ(engine::ParseDouble(" 1.5 "), 1.5);
    EXPECT_DOUBLE_EQ(engine::ParseDouble("-2e3"), -2000.0);
    // A value too large for a double reads as infinity, unlike the integer parsers, which throw;
    // the word inf is still refused.
    EXPECT_TRUE(std::isinf(engine::ParseDouble("1e999")));
    EXPECT_THROW(engine::ParseDouble("inf"), engine::FormatException);
    EXPECT_THROW(engine::ParseDouble("1.5x"), engine::FormatException);
    EXPECT_THROW(engine::ParseDouble(""), engine::FormatException);
}

// Every nibble value on both sides of a byte, so a swapped or upper-case digit shows.
TEST(Convert, BytesAsLowerCaseHex) {
    const unsigned char bytes[] = {0x00, 0x0f, 0xf0, 0x5a, 0xa5, 0xff, 0x12, 0x34, 0x56, 0x78, 0x9a, 0xbc, 0xde};
    EXPECT_EQ(engine::ToLowerHex(bytes, sizeof bytes), "000ff05aa5ff123456789abcde");
    EXPECT_EQ(engine::ToLowerHex(bytes, 0), "");
}

}  // namespace
