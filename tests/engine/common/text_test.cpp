/*
 * Tests date formatting and calendar arithmetic, UTF-16 counting and cutting over UTF-8 strings,
 * and a map that iterates in insertion order. The date tests go from calendar parts to
 * milliseconds and back, and compare formatted text with fixed strings.
 */
#include <string>

#include <gtest/gtest.h>

#include "engine/common/DateFormat.h"
#include "engine/common/Exceptions.h"
#include "engine/common/OrderedMap.h"
#include "engine/common/Utf16.h"

namespace {

TEST(DateFormat, PatternsOverAKnownInstant) {
    // 2026-03-04 05:06:07.089 UTC, a Wednesday.
    const int64_t ms = engine::DateTime::FromParts(2026, 3, 4, 5, 6, 7, 89).ToUnixMilliseconds();
    // FF cuts to two digits and does not round: 89 ms is .089, so the row expects 07.08 and not
    // 07.09.
    const struct {
        const char* pattern;
        const char* expected;
    } cases[] = {
        {"yyyy-MM-dd HH:mm:ss", "2026-03-04 05:06:07"},
        {"yy/M/d H:m:s", "26/3/4 5:6:7"},
        {"HH:mm:ss.fff", "05:06:07.089"},
        {"ss.FF", "07.08"},
        {"hh tt", "05 AM"},
        {"dddd, MMMM d", "Wednesday, March 4"},
        {"ddd MMM", "Wed Mar"},
        {"yyyy'年'MM'月'dd'日'", "2026年03月04日"},
        {"\\y yyyy", "y 2026"},
        {"zzz", "+00:00"},
    };
    for (const auto& c : cases) EXPECT_EQ(engine::FormatUnixMilliseconds(ms, c.pattern), c.expected) << c.pattern;
    // The offset is in minutes: 480 moves 05:06 UTC on by eight hours to 13:06, and zzz prints it
    // as +08:00.
    EXPECT_EQ(engine::FormatUnixMilliseconds(ms, "yyyy-MM-dd HH:mm zzz", 480), "2026-03-04 13:06 +08:00");
    EXPECT_THROW(engine::FormatUnixMilliseconds(ms, "'open"), engine::FormatException);
}

TEST(DateFormat, CalendarRoundTripsAcrossLeapDaysAndBeforeTheEpoch) {
    // -86400001 is 1969-12-30 23:59:59.999, so splitting into days has to round down; rounding
    // toward zero would pick the next day and leave a negative time.
    for (int64_t ms :
         {int64_t{0}, int64_t{951782400000} /* 2000-02-29 */, int64_t{-86400001}, int64_t{4102444799999}}) {
        engine::DateTime t = engine::DateTime::FromUnixMilliseconds(ms);
        EXPECT_EQ(engine::DateTime::FromParts(t.year, t.month, t.day, t.hour, t.minute, t.second, t.millisecond)
                      .ToUnixMilliseconds(),
                  ms);
    }
    EXPECT_EQ(engine::FormatUnixMilliseconds(951782400000, "yyyy-MM-dd dddd"), "2000-02-29 Tuesday");
    EXPECT_EQ(engine::FormatUnixMilliseconds(-1, "yyyy-MM-dd HH:mm:ss.fff"), "1969-12-31 23:59:59.999");
    EXPECT_THROW(engine::DateTime::FromParts(2025, 2, 29), engine::ArgumentOutOfRangeException);
    EXPECT_THROW(engine::DateTime::FromParts(2025, 13, 1), engine::ArgumentOutOfRangeException);
}

TEST(Utf16, CountsAndCutsInCodeUnits) {
    EXPECT_EQ(engine::Utf16Length(""), 0u);
    EXPECT_EQ(engine::Utf16Length("abc"), 3u);
    EXPECT_EQ(engine::Utf16Length("中文"), 2u);
    EXPECT_EQ(engine::Utf16Length("a😀b"), 4u);  // a surrogate pair counts two
    // The stray byte is not valid UTF-8 and counts as one unit. The literal is split because b is
    // a hex digit and would otherwise join the escape.
    EXPECT_EQ(engine::Utf16Length("a\xff"
                                  "b"),
              3u);
    EXPECT_EQ(engine::Utf16Substring("中文abc", 1, 2), "文a");
    // A start equal to the length gives an empty string; one past it, as with 4 in abc below,
    // throws.
    EXPECT_EQ(engine::Utf16Substring("中文abc", 5), "");
    EXPECT_EQ(engine::Utf16Substring("a😀b", 1, 1), "\xEF\xBF\xBD");  // half a pair reads as U+FFFD
    EXPECT_THROW(engine::Utf16Substring("abc", 2, 2), engine::ArgumentOutOfRangeException);
    EXPECT_THROW(engine::Utf16Substring("abc", 4), engine::ArgumentOutOfRangeException);
    EXPECT_EQ(engine::ToUtf8(engine::ToUtf16("混合 text 😀")), "混合 text 😀");
}

TEST(OrderedMap, KeepsInsertionOrderAcrossErase) {
    engine::OrderedMap<std::string, int> m;
    for (const char* k : {"z", "a", "m", "b"}) m[k] = static_cast<int>(m.size());
    m.erase("a");
    // Sorted keys would read bmz, and an erase that moved the last entry into the gap would give
    // zbm.
    std::string order;
    for (const auto& [k, v] : m) order += k;
    EXPECT_EQ(order, "zmb");
}

}  // namespace
