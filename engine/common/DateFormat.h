#pragma once
// Calendar dates and the custom date patterns game texts use ("yyyy-MM-dd HH:mm:ss",
// "MM/dd HH:mm", "HH:mm:ss.fff"): y, M, d, H, h, m, s, f, F, t, z tokens; quoted or escaped
// literals; invariant month and day names.

#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

struct DateTime {
    int year = 1970;
    int month = 1;  // 1..12
    int day = 1;    // 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
    int dayOfWeek = 4;         // 0 = Sunday; 1970-01-01 was a Thursday
    int utcOffsetMinutes = 0;  // of the clock this date was read on

    // The date of a Unix time in milliseconds, shifted by an offset from UTC.
    static DateTime FromUnixMilliseconds(int64_t unixMs, int utcOffsetMinutes = 0);
    // Throws ArgumentOutOfRangeException for a field outside its range.
    static DateTime FromParts(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                              int millisecond = 0);
    // The Unix time in milliseconds of this date, read as a clock `utcOffsetMinutes` ahead of UTC.
    int64_t ToUnixMilliseconds() const;
};

// The offset from UTC of the machine's local time zone at that instant, in minutes.
int LocalUtcOffsetMinutes(int64_t unixMs);

// Throws FormatException for an unterminated quote.
std::string FormatDate(const DateTime& date, std::string_view pattern);
std::string FormatUnixMilliseconds(int64_t unixMs, std::string_view pattern, int utcOffsetMinutes = 0);

int DaysInMonth(int year, int month);
bool IsLeapYear(int year);

}  // namespace engine
