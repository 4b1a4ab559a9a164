/*
 * Converts between number types, parses text into numbers and writes bytes as hex. Integer text
 * goes through parseInteger, which reports a status; the Parse functions turn a failure into an
 * exception and the Try functions into false. Doubles work the other way round, with ParseDouble
 * built on TryParseDouble. Conversions from double round to the nearest whole number, ties going
 * to the even one.
 */
#include "engine/common/Convert.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "engine/common/Exceptions.h"

namespace engine {
namespace {

bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Zero characters are dropped at the end only; a leading one stays and makes the text malformed.
std::string_view trim(std::string_view s) {
    while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && (isSpace(s.back()) || s.back() == '\0')) s.remove_suffix(1);
    return s;
}

enum class ParseStatus { Ok, Format, Overflow };

// Parses sign and digits into a magnitude with overflow detection beyond `limit`.
ParseStatus parseInteger(std::string_view text, int64_t minValue, int64_t maxValue, int64_t& out) {
    std::string_view s = trim(text);
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    // Blank text and a lone sign end here.
    if (s.empty()) return ParseStatus::Format;
    uint64_t magnitude = 0;
    bool overflow = false;
    for (char c : s) {
        if (c < '0' || c > '9') return ParseStatus::Format;
        // After an overflow the loop still checks the remaining characters, so a long run of
        // digits followed by a letter reports Format, not Overflow.
        if (!overflow) {
            // Up to this bound, ten times the magnitude plus any digit still fits 64 bits. What it
            // turns away is far beyond the int64_t range, so no valid value is lost.
            if (magnitude > (std::numeric_limits<uint64_t>::max() - 9) / 10) {
                overflow = true;
            } else {
                magnitude = magnitude * 10 + static_cast<uint64_t>(c - '0');
            }
        }
    }
    if (overflow) return ParseStatus::Overflow;
    if (negative) {
        // The lowest value has a magnitude one above maxValue: for 32 bits, 2147483648 passes when
        // negative. The 128-bit type lets 2^63 be negated without overflow.
        if (magnitude > static_cast<uint64_t>(maxValue) + 1 || -static_cast<__int128>(magnitude) < minValue) {
            return ParseStatus::Overflow;
        }
        out = static_cast<int64_t>(-static_cast<__int128>(magnitude));
    } else {
        if (magnitude > static_cast<uint64_t>(maxValue)) return ParseStatus::Overflow;
        out = static_cast<int64_t>(magnitude);
    }
    return ParseStatus::Ok;
}

// Turns the status into a result or an exception: FormatException for malformed text,
// OverflowException for a well-formed number outside the given range.
int64_t parseOrThrow(std::string_view text, int64_t minValue, int64_t maxValue) {
    int64_t v = 0;
    switch (parseInteger(text, minValue, maxValue, v)) {
        case ParseStatus::Ok: return v;
        case ParseStatus::Format:
            throw FormatException("Input string was not in a correct format: '" + std::string(text) + "'");
        case ParseStatus::Overflow: break;
    }
    throw OverflowException("Value was either too large or too small for the target type: '" + std::string(text) + "'");
}

}  // namespace

int32_t ToInt32(int64_t value) {
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max()) {
        throw OverflowException("Value was either too large or too small for an Int32: " + std::to_string(value));
    }
    return static_cast<int32_t>(value);
}

int32_t ToInt32(uint64_t value) {
    // The limit is cast to unsigned so that both sides compare as uint64_t; there is no lower
    // bound to test.
    if (value > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) {
        throw OverflowException("Value was either too large or too small for an Int32: " + std::to_string(value));
    }
    return static_cast<int32_t>(value);
}

int32_t ToInt32(double value) {
    // The accepted range is half a unit wider than the type on each side, as rounding brings it back.
    if (!(value >= -2147483648.5 && value < 2147483647.5)) {
        throw OverflowException("Value was either too large or too small for an Int32.");
    }
    double t = std::trunc(value);
    double frac = std::fabs(value - t);
    double r = t;
    // Steps away from zero when the fraction is over a half, or exactly a half with an odd whole
    // part: 2.5 gives 2, 3.5 gives 4 and -1.5 gives -2.
    if (frac > 0.5 || (frac == 0.5 && std::fmod(t, 2.0) != 0.0)) r = t + (value > 0 ? 1.0 : -1.0);
    if (r < -2147483648.0 || r > 2147483647.0) {
        throw OverflowException("Value was either too large or too small for an Int32.");
    }
    return static_cast<int32_t>(r);
}

int64_t ToInt64(double value) {
    // The upper bound is 2^63 itself and excluded, since a double cannot hold the largest int64_t
    // exactly. NaN fails here as well.
    if (!(value >= -9223372036854775808.0 && value < 9223372036854775808.0)) {
        throw OverflowException("Value was either too large or too small for an Int64.");
    }
    double t = std::trunc(value);
    double frac = value - t;
    double r = t;
    if (std::fabs(frac) > 0.5 || (std::fabs(frac) == 0.5 && std::fmod(t, 2.0) != 0.0)) {
        r = t + (value > 0 ? 1.0 : -1.0);
    }
    if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0)) {
        throw OverflowException("Value was either too large or too small for an Int64.");
    }
    return static_cast<int64_t>(r);
}

int32_t ToInt32(std::string_view text) { return ParseInt32(text); }

int32_t ParseInt32(std::string_view text) {
    // The limits passed in make the narrowing exact.
    return static_cast<int32_t>(
        parseOrThrow(text, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

int64_t ParseInt64(std::string_view text) {
    return parseOrThrow(text, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max());
}

bool TryParseInt32(std::string_view text, int32_t& out) {
    int64_t v = 0;
    if (parseInteger(text, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), v) !=
        ParseStatus::Ok) {
        // On failure out keeps the value it had.
        return false;
    }
    out = static_cast<int32_t>(v);
    return true;
}

bool TryParseInt64(std::string_view text, int64_t& out) {
    // out can be passed straight through because parseInteger writes it only on success.
    return parseInteger(text, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max(), out) ==
           ParseStatus::Ok;
}

bool TryParseDouble(std::string_view text, double& out) {
    std::string_view s = trim(text);
    // from_chars takes no leading plus, so one is removed here; a second one is refused on the
    // next line.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty() || s.front() == '+') return false;
    // These words must match exactly, case included, and come before the character check below,
    // which would refuse their letters.
    if (s == "NaN") {
        out = std::numeric_limits<double>::quiet_NaN();
        return true;
    }
    if (s == "Infinity" || s == "-Infinity") {
        out = s.front() == '-' ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
        return true;
    }
    // from_chars would accept "inf"/"nan" spellings; only digits, sign, point and exponent pass here.
    for (char c : s) {
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E')) return false;
    }
    double v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
    // The whole text must be used: for "1.5.2" parsing stops at the second point, so the text is
    // refused.
    if (p != s.data() + s.size()) return false;
    if (ec == std::errc::result_out_of_range) {
        // Too large in magnitude saturates to infinity; too small to zero.
        bool negative = s.front() == '-';
        bool tiny = false;
        auto e = s.find_first_of("eE");
        if (e != std::string_view::npos && e + 1 < s.size() && s[e + 1] == '-') tiny = true;
        out = tiny ? (negative ? -0.0 : 0.0)
                   : (negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity());
        return true;
    }
    if (ec != std::errc()) return false;
    out = v;
    return true;
}

// Throws only for malformed text; a magnitude too large for a double comes back as infinity.
double ParseDouble(std::string_view text) {
    double v = 0;
    if (!TryParseDouble(text, v)) {
        throw FormatException("Input string was not in a correct format: '" + std::string(text) + "'");
    }
    return v;
}

std::string ToLowerHex(const void* bytes, size_t size) {
    static constexpr char digits[] = "0123456789abcdef";
    const auto* in = static_cast<const unsigned char*>(bytes);
    std::string out(size * 2, '0');
    for (size_t i = 0; i < size; ++i) {
        // High half first, two characters a byte: 58 (0x3A) becomes "3a". A size of 0 gives an
        // empty string without reading the pointer.
        out[2 * i] = digits[in[i] >> 4];
        out[2 * i + 1] = digits[in[i] & 15];
    }
    return out;
}

}  // namespace engine
