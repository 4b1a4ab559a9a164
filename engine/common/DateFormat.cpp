/*
 * Converts between Unix milliseconds and calendar fields, and renders those fields through a
 * pattern made of letter runs. A time is first shifted by its UTC offset, then split into a day
 * count and the milliseconds of that day, and the day count becomes year, month and day; the way
 * back adds the parts up and takes the offset off again. The formatter reads a DateTime as it
 * stands and checks no field, so month and dayOfWeek must already be valid indexes into the name
 * tables.
 */
#include "engine/common/DateFormat.h"

#include <ctime>

#include <fmt/format.h>

#include "engine/common/Exceptions.h"

namespace engine {
namespace {

constexpr const char* kMonthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                       "July",    "August",   "September", "October", "November", "December"};
constexpr const char* kDayNames[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
    // January and February count as months 10 and 11 of the year before, which puts the leap day
    // at the end of the counted year. For 1970-01-01 this gives year 1969, era 4, yoe 369, doy 306
    // and doe 135080, and 4 * 146097 + 135080 - 719468 = 0.
    y -= m <= 2;
    // Integer division truncates towards zero, so a negative year is lowered by 399 first; yoe
    // then stays within 0..399.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// Inverse of daysFromCivil, working in the same 400-year eras of 146097 days and years that start
// in March.
void civilFromDays(int64_t z, int& year, int& month, int& day) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes out the leap days passed so far before dividing by 365. Day 1460 of an era is a leap
    // day: (1460 - 1) / 365 = 3 keeps it in year 3, where a plain division would already give 4.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t y = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    year = static_cast<int>(y + (m <= 2));
    month = static_cast<int>(m);
    day = static_cast<int>(d);
}

// Rounds towards minus infinity, which times before 1970 depend on: -1 ms becomes day -1 with
// 86399999 ms left over, that is 23:59:59.999 on 1969-12-31.
int64_t floorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

std::string padded(int64_t v, int width) { return fmt::format("{:0{}}", v, width); }

}  // namespace

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) throw ArgumentOutOfRangeException("month must lie in 1..12");
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

DateTime DateTime::FromUnixMilliseconds(int64_t unixMs, int utcOffsetMinutes) {
    int64_t local = unixMs + static_cast<int64_t>(utcOffsetMinutes) * 60000;
    int64_t days = floorDiv(local, 86400000);
    int64_t msOfDay = local - days * 86400000;
    DateTime t;
    civilFromDays(days, t.year, t.month, t.day);
    t.hour = static_cast<int>(msOfDay / 3600000);
    t.minute = static_cast<int>(msOfDay / 60000 % 60);
    t.second = static_cast<int>(msOfDay / 1000 % 60);
    t.millisecond = static_cast<int>(msOfDay % 1000);
    // The remainder can be negative, so 7 is added before the Thursday offset of 4: day 0 gives 4,
    // day -1 gives 3 (Wednesday).
    t.dayOfWeek = static_cast<int>(((days % 7) + 7 + 4) % 7);
    t.utcOffsetMinutes = utcOffsetMinutes;
    return t;
}

DateTime DateTime::FromParts(int year, int month, int day, int hour, int minute, int second, int millisecond) {
    if (year < 1 || year > 9999) throw ArgumentOutOfRangeException("year must lie in 1..9999");
    // DaysInMonth also rejects a month outside 1..12 by throwing, so month needs no check of its
    // own.
    if (day < 1 || day > DaysInMonth(year, month)) throw ArgumentOutOfRangeException("day is outside the month");
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || millisecond < 0 ||
        millisecond > 999) {
        throw ArgumentOutOfRangeException("time of day is out of range");
    }
    DateTime t;
    t.year = year;
    t.month = month;
    t.day = day;
    t.hour = hour;
    t.minute = minute;
    t.second = second;
    t.millisecond = millisecond;
    t.dayOfWeek = static_cast<int>(
        ((daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) % 7) + 7 + 4) % 7);
    return t;
}

// Undoes the shift of FromUnixMilliseconds: 08:00 with an offset of 480 is 00:00 UTC. dayOfWeek is
// not read, so changing the date fields by hand does not disturb the result.
int64_t DateTime::ToUnixMilliseconds() const {
    int64_t days = daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
    return days * 86400000 + static_cast<int64_t>(hour) * 3600000 + static_cast<int64_t>(minute) * 60000 +
           static_cast<int64_t>(second) * 1000 + millisecond - static_cast<int64_t>(utcOffsetMinutes) * 60000;
}

int LocalUtcOffsetMinutes(int64_t unixMs) {
    // Floored, so that -1 ms belongs to second -1 and not to second 0.
    std::time_t secs = static_cast<std::time_t>(floorDiv(unixMs, 1000));
    std::tm local{};
    // A time the C library cannot convert counts as UTC.
    if (localtime_r(&secs, &local) == nullptr) return 0;
    return static_cast<int>(local.tm_gmtoff / 60);
}

std::string FormatDate(const DateTime& t, std::string_view p) {
    std::string out;
    size_t i = 0;
    const size_t n = p.size();
    while (i < n) {
        char c = p[i];
        // A token is a run of one repeated letter, and its length picks the form: for 2005, "y"
        // gives 5, "yy" gives 05 and "yyyy" gives 2005.
        size_t run = 1;
        while (i + run < n && p[i + run] == c) ++run;
        switch (c) {
            case 'y':
                if (run == 1) {
                    out += std::to_string(t.year % 100);
                } else if (run == 2) {
                    out += padded(t.year % 100, 2);
                } else {
                    out += padded(t.year, static_cast<int>(run));
                }
                break;
            case 'M':
                if (run <= 2) {
                    out += padded(t.month, static_cast<int>(run));
                } else if (run == 3) {
                    out += std::string(kMonthNames[t.month - 1]).substr(0, 3);
                } else {
                    out += kMonthNames[t.month - 1];
                }
                break;
            case 'd':
                if (run <= 2) {
                    out += padded(t.day, static_cast<int>(run));
                } else if (run == 3) {
                    out += std::string(kDayNames[t.dayOfWeek]).substr(0, 3);
                } else {
                    out += kDayNames[t.dayOfWeek];
                }
                break;
            case 'H': out += padded(t.hour, run >= 2 ? 2 : 1); break;
            case 'h': {
                // Midnight and noon both read 12 on a twelve-hour clock, and 13 reads 1.
                int h12 = t.hour % 12 == 0 ? 12 : t.hour % 12;
                out += padded(h12, run >= 2 ? 2 : 1);
                break;
            }
            case 'm': out += padded(t.minute, run >= 2 ? 2 : 1); break;
            case 's': out += padded(t.second, run >= 2 ? 2 : 1); break;
            case 'f':
            case 'F': {
                if (run > 7) throw FormatException("too many fraction digits in date pattern");
                // Seven digits are laid out and then cut, not rounded: 7 ms becomes "0070000", so
                // "fff" gives 007 and "ff" gives 00.
                std::string frac = padded(t.millisecond, 3) + "0000";
                frac.resize(run);
                // 'F' drops trailing zeros, so 500 ms under "FFF" gives 5 and 0 ms gives nothing.
                if (c == 'F') {
                    while (!frac.empty() && frac.back() == '0') frac.pop_back();
                }
                out += frac;
                break;
            }
            case 't': out += run == 1 ? (t.hour < 12 ? "A" : "P") : (t.hour < 12 ? "AM" : "PM"); break;
            case 'z': {
                int off = t.utcOffsetMinutes;
                // The sign is taken before dividing, because -30 / 60 is 0 and would lose it. An
                // offset of -330 gives -5, -05 or -05:30 for one, two or more letters.
                char sign = off < 0 ? '-' : '+';
                if (off < 0) off = -off;
                if (run == 1) {
                    out += fmt::format("{}{}", sign, off / 60);
                } else if (run == 2) {
                    out += fmt::format("{}{:02}", sign, off / 60);
                } else {
                    out += fmt::format("{}{:02}:{:02}", sign, off / 60, off % 60);
                }
                break;
            }
            case '\'':
            case '"': {
                size_t end = p.find(c, i + 1);
                if (end == std::string_view::npos) throw FormatException("unterminated quote in date pattern");
                out.append(p.substr(i + 1, end - i - 1));
                // Continues past the closing quote; the step by run at the end of the loop would
                // land inside the literal.
                i = end + 1;
                continue;
            }
            case '\\':
                // The escaped character is copied even if it is a token letter; a backslash at the
                // very end prints nothing.
                if (i + 1 < n) out += p[i + 1];
                i += 2;
                continue;
            // Skipped without output, so "%d" formats like "d".
            case '%': i += 1; continue;
            default: out.append(run, c); break;
        }
        i += run;
    }
    return out;
}

std::string FormatUnixMilliseconds(int64_t unixMs, std::string_view pattern, int utcOffsetMinutes) {
    return FormatDate(DateTime::FromUnixMilliseconds(unixMs, utcOffsetMinutes), pattern);
}

}  // namespace engine
