/*
 * Checks formatting in two layers: FormatValue turns one FormatArg and a specifier into text, and
 * Format parses a pattern and puts the text of its arguments in place of the placeholders. The
 * first test is a table of value, code and expected text; the others cover refused specifiers,
 * argument order, alignment, braces and malformed patterns.
 */
#include <cstdint>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "engine/common/Exceptions.h"
#include "engine/common/Format.h"

using engine::Format;
using engine::FormatArg;
using engine::FormatValue;

namespace {

// One row: FormatValue(value, code) must equal expected. The FormatArg has to remember the integer
// width it was built from, because -1 under X gives eight Fs from an int but sixteen from an
// int64_t.
struct Case {
    FormatArg value;
    const char* code;
    const char* expected;
};

TEST(FormatValue, NumbersWithStandardAndCustomSpecifiers) {
    // Custom patterns and standard specifiers treat ties differently: 0.125 under 0.00 goes up to
    // 0.13, while 2.5 under F0 goes to the even 2. The double nearest 2.675 lies slightly below
    // it, so the expected 2.68 cannot come from rounding the exact binary value. A trailing comma
    // divides by a thousand: 1234567 becomes 1234.567 and prints as 1,235.
    const Case cases[] = {
        // Plain text forms.
        {FormatArg(42), "", "42"},
        {FormatArg(-7), "", "-7"},
        {FormatArg(true), "", "True"},
        {FormatArg(false), "X", "False"},
        {FormatArg(0.5), "", "0.5"},
        {FormatArg(0.1 + 0.2), "", "0.30000000000000004"},
        {FormatArg(1e15), "", "1E+15"},
        {FormatArg(123456789012345.0), "", "123456789012345"},
        {FormatArg(0.0001), "", "0.0001"},
        {FormatArg(0.00001), "", "1E-05"},
        {FormatArg(7.0), "", "7"},
        {FormatArg(1.5f), "", "1.5"},
        {FormatArg(0.1f), "", "0.1"},
        {FormatArg(1e7f), "", "1E+07"},
        {FormatArg(std::numeric_limits<double>::quiet_NaN()), "", "NaN"},
        {FormatArg(-std::numeric_limits<double>::infinity()), "", "-Infinity"},
        // Custom patterns.
        {FormatArg(3.14159), "0.00", "3.14"},
        {FormatArg(2.675), "0.00", "2.68"},
        {FormatArg(0.125), "0.00", "0.13"},
        {FormatArg(-0.001), "0.00", "0.00"},
        {FormatArg(-1.5), "0.0", "-1.5"},
        {FormatArg(5), "00", "05"},
        {FormatArg(123), "00", "123"},
        {FormatArg(9.6), "00", "10"},
        {FormatArg(1.0), "0.##", "1"},
        {FormatArg(1.25), "0.##", "1.25"},
        {FormatArg(0.5), "#.##", ".5"},
        {FormatArg(1234567.891), "#,##0.00", "1,234,567.89"},
        {FormatArg(0.256), "0%", "26%"},
        {FormatArg(12), "'No.'00", "No.12"},
        {FormatArg(-3), "0;(0)", "(3)"},
        {FormatArg(0), "0;(0);zero", "zero"},
        {FormatArg(1234567), "#,##0,", "1,235"},
        // Standard specifiers.
        {FormatArg(255), "X", "FF"},
        {FormatArg(255), "x4", "00ff"},
        {FormatArg(-1), "X", "FFFFFFFF"},
        {FormatArg(int64_t{-1}), "X", "FFFFFFFFFFFFFFFF"},
        {FormatArg(static_cast<int16_t>(-2)), "X", "FFFE"},
        {FormatArg(42), "D5", "00042"},
        {FormatArg(-42), "D5", "-00042"},
        {FormatArg(1234.5678), "N2", "1,234.57"},
        {FormatArg(1234), "N", "1,234.00"},
        {FormatArg(-1234567.0), "N0", "-1,234,567"},
        {FormatArg(1.5), "F", "1.50"},
        {FormatArg(2.5), "F0", "2"},
        {FormatArg(3.5), "F0", "4"},
        {FormatArg(7), "F1", "7.0"},
        {FormatArg(1234.5678), "E2", "1.23E+003"},
        {FormatArg(0.0), "e", "0.000000e+000"},
        {FormatArg(1234.5678), "G3", "1.23E+03"},
        {FormatArg(1234.5678), "G", "1234.5678"},
        {FormatArg(12345), "G3", "1.23E+04"},
        // Texts ignore the specifier.
        {FormatArg("abc"), "0.00", "abc"},
        {FormatArg(nullptr), "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatValue(c.value, c.code), c.expected) << "code '" << c.code << "'";
    }
}

TEST(FormatValue, IntegerOnlySpecifiersRejectDoublesAndUnknownLettersFail) {
    EXPECT_THROW(FormatValue(FormatArg(1.5), "X"), engine::FormatException);
    EXPECT_THROW(FormatValue(FormatArg(1.5), "D2"), engine::FormatException);
    EXPECT_THROW(FormatValue(FormatArg(1), "Q"), engine::FormatException);
    EXPECT_THROW(FormatValue(FormatArg(1), "'open"), engine::FormatException);
}

TEST(FormatComposite, PlaceholdersAlignmentAndBraces) {
    EXPECT_EQ(Format("表格第{0}行数据出错，标题数：{1}，列数：{2}", 1, 3, 2), "表格第1行数据出错，标题数：3，列数：2");
    EXPECT_EQ(Format("{1}-{0}-{1}", "a", "b"), "b-a-b");
    // Widened to double, 1.005f is about 1.004999995 and would print as 1.00; taken as 1.005 it
    // rounds up to 1.01.
    EXPECT_EQ(Format("{0:0.00}s", 1.005f), "1.01s");  // floats keep 7 significant digits first
    EXPECT_EQ(Format("[{0,5}]", 42), "[   42]");
    EXPECT_EQ(Format("[{0,-5}]", "ab"), "[ab   ]");
    // Width counts characters, not UTF-8 bytes: the two characters take six bytes but still get
    // one space to reach 3.
    EXPECT_EQ(Format("[{0,3}]", "中文"), "[ 中文]");
    // The outer pairs are escaped braces, so of the three closing ones the first ends the
    // placeholder and the other two print one brace.
    EXPECT_EQ(Format("{{{0}}}", 7), "{7}");
    EXPECT_EQ(Format("{0} {1}", true, std::string("x")), "True x");
    EXPECT_EQ(Format("no placeholders"), "no placeholders");
    EXPECT_EQ(Format("{0:X2}{1:X2}", 10, 255u), "0AFF");
}

TEST(FormatComposite, MalformedPatternsThrowFormatException) {
    // One argument is passed, so {1} fails for its index; the other patterns break the placeholder
    // syntax.
    const char* bad[] = {"{", "{0", "}", "{x}", "{0,}", "{1}", "{0:{}"};
    for (const char* p : bad) {
        EXPECT_THROW(Format(p, 1), engine::FormatException) << p;
    }
}

}  // namespace
