/*
 * Formats loosely typed values as text, from plain conversion through one-letter specifiers and
 * digit patterns up to composite strings with {index,width:code} placeholders. FormatComposite
 * parses the placeholders and hands each value and its code to FormatValue, which picks a standard
 * specifier or falls back to custom. Where digits must be rounded or laid out by hand, the number
 * goes through Decimal, a string of digits with a decimal exponent; integers stay out of floating
 * point throughout, so that large ones keep every digit. Malformed input ends in a
 * FormatException.
 */
#include "engine/common/Format.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

#include "engine/common/Exceptions.h"

namespace engine {
namespace {

// Marked noreturn so that callers may end a branch with it and need no return value after it.
[[noreturn]] void badFormat(const std::string& why) {
    throw FormatException("Input string was not in a correct format: " + why);
}

// A decimal number 0.d1d2d3... x 10^exp (exp = digits before the point); no trailing zero digits.
struct Decimal {
    // Examples: 123.45 is "12345" with exp 3, 0.05 is "5" with exp -1, and 1200 is "12" with exp
    // 4.
    bool negative = false;
    std::string digits;
    int exp = 0;

    // Holds once Normalize has run, since zero is then the empty string; a digit string "0" does
    // not count as zero before that.
    bool IsZero() const { return digits.empty(); }
    // Restores the canonical form after digits were set or changed. Dropping trailing zeros leaves
    // exp alone, while each leading zero removed moves the point: "0012" with exp 3 becomes "12"
    // with exp 1, still 1.2.
    void Normalize() {
        while (!digits.empty() && digits.back() == '0') digits.pop_back();
        size_t lead = 0;
        while (lead < digits.size() && digits[lead] == '0') ++lead;
        if (lead > 0) {
            digits.erase(0, lead);
            exp -= static_cast<int>(lead);
        }
        if (digits.empty()) exp = 0;
    }
    // Keeps `count` leading digits, rounding half away from zero.
    void RoundHalfUp(int count) {
        // The first digit lies more than one place below the last kept one, so the value is under
        // a tenth of a unit there and rounds to zero.
        if (count < 0) {
            digits.clear();
            exp = 0;
            return;
        }
        if (static_cast<size_t>(count) >= digits.size()) return;
        // The first dropped digit alone decides. A count of 0 is valid: "5" with exp 0 rounds to
        // "1" with exp 1, so 0.5 becomes 1.
        bool up = digits[static_cast<size_t>(count)] >= '5';
        digits.resize(static_cast<size_t>(count));
        if (up) {
            int i = count - 1;
            // Carries through nines: "1996" cut to three digits goes from "199" to "200", which
            // Normalize shortens to "2".
            while (i >= 0 && digits[static_cast<size_t>(i)] == '9') {
                digits[static_cast<size_t>(i)] = '0';
                --i;
            }
            // All kept digits were nines, so the number gains a place: 99.9 cut to two digits
            // becomes "100" with exp 3.
            if (i < 0) {
                digits.insert(digits.begin(), '1');
                ++exp;
            } else {
                ++digits[static_cast<size_t>(i)];
            }
        }
        Normalize();
    }
};

// Parses fmt/to_chars scientific output "d.ddde+XX" (no sign).
Decimal fromScientific(std::string_view s, bool negative) {
    Decimal d;
    d.negative = negative;
    auto e = s.find_first_of("eE");
    std::string_view mant = s.substr(0, e);
    int exp10 = 0;
    if (e != std::string_view::npos) {
        std::string_view ex = s.substr(e + 1);
        // std::from_chars takes a minus sign but refuses a plus.
        if (!ex.empty() && ex.front() == '+') ex.remove_prefix(1);
        std::from_chars(ex.data(), ex.data() + ex.size(), exp10);
    }
    for (char c : mant) {
        if (c != '.') d.digits.push_back(c);
    }
    // The mantissa has one digit before the point and Decimal has none, hence the extra place:
    // 1.2345e+02 becomes "12345" with exp 3.
    d.exp = exp10 + 1;
    d.Normalize();
    return d;
}

// Rounds to `significant` digits, which must be at least 1; the e format counts the digits after
// the point, one fewer. The value must be finite. signbit keeps the sign of -0.0 as well.
Decimal fromDouble(double v, int significant) {
    std::string s = fmt::format("{:.{}e}", std::fabs(v), significant - 1);
    return fromScientific(s, std::signbit(v));
}

// The fewest digits that read back as the same double, so 0.1 gives "1" and not the long tail of
// its binary value.
Decimal shortestDouble(double v) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific);
    return fromScientific(std::string_view(buf, static_cast<size_t>(r.ptr - buf)), std::signbit(v));
}

// Kept apart from the double version because a float widened first would show digits it never had:
// 0.1f would come out as 0.10000000149011612.
Decimal shortestFloat(float v) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific);
    return fromScientific(std::string_view(buf, static_cast<size_t>(r.ptr - buf)), std::signbit(v));
}

// The digit count is taken as exp before Normalize strips trailing zeros: 1200 has four digits and
// ends as "12" with exp 4. Zero drops its sign.
Decimal fromInteger(bool negative, uint64_t magnitude) {
    Decimal d;
    d.negative = negative && magnitude != 0;
    d.digits = std::to_string(magnitude);
    d.exp = static_cast<int>(d.digits.size());
    d.Normalize();
    return d;
}

// Pads the exponent with zeros but does not cut it: 5 with three digits and a plus sign gives
// E+005.
std::string exponentText(int e, char letter, int minDigits, bool plusSign) {
    std::string out(1, letter);
    if (e < 0) {
        out += '-';
        e = -e;
    } else if (plusSign) {
        out += '+';
    }
    std::string n = std::to_string(e);
    if (static_cast<int>(n.size()) < minDigits) out.append(static_cast<size_t>(minDigits) - n.size(), '0');
    return out + n;
}

// The general layout: fixed unless the point lies beyond `maxDigits` or more than three zeros
// follow it, then d.dddE+XX.
std::string general(const Decimal& d, int maxDigits, char expLetter) {
    std::string out = d.negative ? "-" : "";
    if (d.IsZero()) return out + "0";
    int pos = d.exp;
    // With maxDigits 15, a one followed by 15 zeros has pos 16 and prints as 1E+15. At the small
    // end 0.0001 has pos -3 and stays fixed, while 0.00001 has pos -4 and prints as 1E-05.
    if (pos > maxDigits || pos < -3) {
        out += d.digits[0];
        if (d.digits.size() > 1) {
            out += '.';
            out.append(d.digits, 1);
        }
        return out + exponentText(pos - 1, expLetter, 2, true);
    }
    // The number is below 1, so the zeros after the point come from the exponent: "5" with pos -1
    // gives 0.05.
    if (pos <= 0) {
        out += "0.";
        out.append(static_cast<size_t>(-pos), '0');
        out += d.digits;
        return out;
    }
    // A whole number whose trailing zeros were stripped gets them back: "12" with pos 4 gives
    // 1200.
    if (static_cast<size_t>(pos) >= d.digits.size()) {
        out += d.digits;
        out.append(static_cast<size_t>(pos) - d.digits.size(), '0');
        return out;
    }
    out.append(d.digits, 0, static_cast<size_t>(pos));
    out += '.';
    out.append(d.digits, static_cast<size_t>(pos));
    return out;
}

std::string group(std::string_view integerDigits) {
    std::string out;
    size_t n = integerDigits.size();
    for (size_t i = 0; i < n; ++i) {
        // Counts the digits still to come, so the groups line up from the right: 1234567 becomes
        // 1,234,567. The input must carry no sign.
        if (i > 0 && (n - i) % 3 == 0) out += ',';
        out += integerDigits[i];
    }
    return out;
}

bool isInteger(const FormatArg& a) {
    return a.kind() == FormatArg::Kind::Signed || a.kind() == FormatArg::Kind::Unsigned;
}
bool isNegativeInteger(const FormatArg& a) { return a.kind() == FormatArg::Kind::Signed && a.AsSigned() < 0; }

// "-" + digits, built by appending (operator+ on a literal trips a false overlap warning in GCC 12).
std::string withSign(bool negative, std::string_view digits) {
    std::string out;
    out.reserve(digits.size() + 1);
    if (negative) out += '-';
    out += digits;
    return out;
}
// The subtraction runs in unsigned arithmetic because the lowest int64_t has no positive
// counterpart; it yields 9223372036854775808 without signed overflow.
uint64_t magnitude(const FormatArg& a) {
    if (a.kind() == FormatArg::Kind::Unsigned) return a.AsUnsigned();
    int64_t v = a.AsSigned();
    return v < 0 ? static_cast<uint64_t>(0) - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
}

// Expects a value already known not to be finite, since any other would be reported as an
// infinity.
std::string specialDouble(double v) {
    if (std::isnan(v)) return "NaN";
    return v < 0 ? "-Infinity" : "Infinity";
}

// Fixed notation with `precision` decimals; `grouped` adds thousands separators.
std::string fixed(const FormatArg& a, int precision, bool grouped) {
    std::string text;
    // Integers are written digit by digit, as a double is exact only up to 2^53; their decimals
    // are plain zeros.
    if (isInteger(a)) {
        text = withSign(isNegativeInteger(a), std::to_string(magnitude(a)));
        if (precision > 0) {
            text += '.';
            text.append(static_cast<size_t>(precision), '0');
        }
    } else {
        double v = a.AsDouble();
        if (!std::isfinite(v)) return specialDouble(v);
        text = fmt::format("{:.{}f}", v, precision);
    }
    if (!grouped) return text;
    // The sign is set aside before grouping, or it would count as a digit and -123 would become
    // -,123.
    bool negative = !text.empty() && text[0] == '-';
    std::string_view body(text);
    if (negative) body.remove_prefix(1);
    auto point = body.find('.');
    std::string out = negative ? "-" : "";
    out += group(body.substr(0, point));
    if (point != std::string_view::npos) out += body.substr(point);
    return out;
}

// One digit stands before the point, so precision + 1 significant digits are needed: 1234567 with
// precision 2 is rounded to "123" and prints as 1.23E+006.
std::string exponential(const FormatArg& a, int precision, char letter) {
    Decimal d;
    if (isInteger(a)) {
        d = fromInteger(isNegativeInteger(a), magnitude(a));
        d.RoundHalfUp(precision + 1);
    } else {
        double v = a.AsDouble();
        if (!std::isfinite(v)) return specialDouble(v);
        d = fromDouble(v, precision + 1);
    }
    std::string out = d.negative ? "-" : "";
    std::string digits = d.digits;
    if (digits.empty()) digits.assign(1, '0');
    // Puts back the zeros Normalize removed: 1500 with precision 3 goes from "15" to "1500" and
    // prints as 1.500E+003.
    digits.resize(static_cast<size_t>(precision) + 1, '0');
    out.push_back(digits[0]);
    if (precision > 0) {
        out += '.';
        out.append(digits, 1);
    }
    // Zero has exp 0, which would otherwise show as an exponent of -1.
    int e = d.IsZero() ? 0 : d.exp - 1;
    return out + exponentText(e, letter, 3, true);
}

std::string generalCode(const FormatArg& a, int precision, char letter) {
    // Without a positive precision the value prints in full: integers with all their digits,
    // doubles and floats in their shortest round-trip form.
    if (precision <= 0) {
        if (isInteger(a)) return withSign(isNegativeInteger(a), std::to_string(magnitude(a)));
        return a.kind() == FormatArg::Kind::Float ? ToText(a.AsFloat()) : ToText(a.AsDouble());
    }
    Decimal d;
    if (isInteger(a)) {
        d = fromInteger(isNegativeInteger(a), magnitude(a));
        d.RoundHalfUp(precision);
    } else {
        double v = a.AsDouble();
        if (!std::isfinite(v)) return specialDouble(v);
        d = fromDouble(v, precision);
    }
    // The precision also limits the fixed layout: 1234.5 with precision 3 has its point after four
    // digits, so it prints as 1.23E+03.
    return general(d, precision, letter);
}

std::string hex(const FormatArg& a, int minDigits, bool upper) {
    uint64_t bits;
    if (a.kind() == FormatArg::Kind::Signed) {
        bits = static_cast<uint64_t>(a.AsSigned());
        // Sign extension is masked off to the argument's own width, so a 32-bit -1 gives FFFFFFFF
        // and not sixteen digits. The 64-bit case is left out because shifting by 64 is undefined.
        if (a.bits() < 64) bits &= (uint64_t{1} << a.bits()) - 1;
    } else {
        bits = a.AsUnsigned();
    }
    std::string out = upper ? fmt::format("{:X}", bits) : fmt::format("{:x}", bits);
    // The signed comparison lets minDigits be -1, meaning no padding; 255 with 4 digits gives
    // 00FF.
    if (static_cast<int>(out.size()) < minDigits) out.insert(0, static_cast<size_t>(minDigits) - out.size(), '0');
    return out;
}

// Custom patterns: 0 and # digit places, '.', ',' grouping (or scaling before the point), '%',
// quoted or escaped literals, and up to three ';' sections (positive; negative; zero).
std::string custom(const FormatArg& a, std::string_view code) {
    if (a.kind() == FormatArg::Kind::Double || a.kind() == FormatArg::Kind::Float) {
        double v = a.AsDouble();
        if (!std::isfinite(v)) return specialDouble(v);
    }
    // Split into sections, honouring quotes and escapes.
    std::string_view sections[3];
    int sectionCount = 0;
    {
        size_t start = 0;
        char quote = 0;
        for (size_t i = 0; i < code.size(); ++i) {
            char c = code[i];
            if (quote) {
                if (c == quote) quote = 0;
            } else if (c == '\\') {
                ++i;
            } else if (c == '\'' || c == '"') {
                // A semicolon inside quotes or after a backslash is text and does not split the
                // code.
                quote = c;
            } else if (c == ';' && sectionCount < 2) {
                sections[sectionCount++] = code.substr(start, i - start);
                start = i + 1;
            }
        }
        sections[sectionCount++] = code.substr(start);
    }

    // Doubles are reduced to 15 significant digits and floats to 7, which hides binary noise
    // before the pattern rounds again.
    Decimal number;
    if (isInteger(a)) {
        number = fromInteger(isNegativeInteger(a), magnitude(a));
    } else if (a.kind() == FormatArg::Kind::Float) {
        number = fromDouble(a.AsDouble(), 7);
    } else {
        number = fromDouble(a.AsDouble(), 15);
    }

    std::string_view section = sections[0];
    bool useSign = true;
    // A separate negative section replaces the minus sign: with "0.0;(0.0)", -2.5 prints as (2.5).
    // If that section is empty, the first one is used and the sign stays.
    if (number.negative && sectionCount >= 2 && !sections[1].empty()) {
        section = sections[1];
        useSign = false;
    } else if (number.IsZero() && sectionCount >= 3 && !sections[2].empty()) {
        section = sections[2];
    }

    // First pass: the shape of the number part.
    int intPlaces = 0, firstZero = -1, fracPlaces = 0, lastFracZero = -1, percent = 0, scaleCommas = 0;
    bool seenPoint = false, grouping = false, anyPlace = false;
    {
        char quote = 0;
        int pendingCommas = 0;
        for (size_t i = 0; i < section.size(); ++i) {
            char c = section[i];
            if (quote) {
                if (c == quote) quote = 0;
                continue;
            }
            switch (c) {
                case '\\': ++i; break;
                case '\'':
                case '"': quote = c; break;
                case '0':
                case '#':
                    if (seenPoint) {
                        if (c == '0') lastFracZero = fracPlaces;
                        ++fracPlaces;
                    } else {
                        // A comma between two integer places turns on grouping. Commas after the
                        // last integer place are left pending and become scaling at the point or
                        // at the end.
                        if (pendingCommas > 0 && anyPlace) grouping = true;
                        pendingCommas = 0;
                        // Every integer place from the first '0' onwards is mandatory, so "#,##0"
                        // asks for one digit and "0##" for three.
                        if (c == '0' && firstZero < 0) firstZero = intPlaces;
                        ++intPlaces;
                    }
                    anyPlace = true;
                    break;
                case ',':
                    if (!seenPoint) ++pendingCommas;
                    break;
                case '.':
                    if (!seenPoint) {
                        if (anyPlace) scaleCommas = pendingCommas;
                        pendingCommas = 0;
                        seenPoint = true;
                    }
                    break;
                case '%': ++percent; break;
                default: break;
            }
        }
        // The second pass relies on this check and does not test for an open quote itself.
        if (quote) badFormat("unterminated quote in '" + std::string(section) + "'");
        if (!seenPoint && anyPlace) scaleCommas = pendingCommas;
    }
    int minInt = firstZero < 0 ? 0 : intPlaces - firstZero;
    int minFrac = lastFracZero + 1;

    // Scaling just moves the point: each percent sign multiplies by 100 and each scaling comma
    // divides by 1000. 0.256 under "0.0%" becomes 25.6%, and 1234567890 under "0,," becomes 1235.
    // Zero must keep exp 0.
    if (!number.IsZero()) number.exp += 2 * percent - 3 * scaleCommas;
    // Integer digits plus decimal places give the count to keep: 1.235 under "0.00" keeps 1 + 2
    // digits and becomes 1.24. This must follow the scaling, since rounding applies to the number
    // as shown, and a carry may raise exp.
    number.RoundHalfUp(number.exp + fracPlaces);
    // Tested after rounding, so -0.001 under "0.0" prints as 0.0 with no minus sign.
    bool negative = number.negative && !number.IsZero();

    std::string intDigits;
    // Below 1 the integer part stays empty unless a '0' place demands a digit: 0.5 prints as .5
    // under "#.0" and as 0.5 under "0.0".
    if (number.exp > 0) {
        intDigits = number.digits.substr(0, std::min(number.digits.size(), static_cast<size_t>(number.exp)));
        if (static_cast<int>(intDigits.size()) < number.exp) intDigits.append(number.exp - intDigits.size(), '0');
    }
    if (static_cast<int>(intDigits.size()) < minInt) intDigits.insert(0, minInt - intDigits.size(), '0');
    // Comes after the zero padding so that the added zeros are grouped too: 12 under "0,000" gives
    // 0,012.
    if (grouping) intDigits = group(intDigits);
    std::string fracDigits;
    if (fracPlaces > 0 && !number.IsZero()) {
        for (int k = 0; k < fracPlaces; ++k) {
            // Negative for the zeros right after the point: 0.05 has exp -1, so the first place
            // gives '0' and the second takes digit 0, the '5'.
            int idx = number.exp + k;  // digit index for 10^-(k+1)
            char digit = '0';
            if (idx >= 0 && static_cast<size_t>(idx) < number.digits.size())
                digit = number.digits[static_cast<size_t>(idx)];
            fracDigits += digit;
        }
    }
    // Optional places lose their trailing zeros down to the last '0' place: 1.5 under "0.0##"
    // shrinks from "500" to "5".
    while (static_cast<int>(fracDigits.size()) > minFrac && !fracDigits.empty() && fracDigits.back() == '0') {
        fracDigits.pop_back();
    }
    // Zero skipped the loop above and gets its mandatory decimals here.
    if (static_cast<int>(fracDigits.size()) < minFrac) fracDigits.append(minFrac - fracDigits.size(), '0');

    // Second pass: lay out literals around the number.
    std::string out;
    // The sign goes before any literal text: -5 under "$0" gives -$5.
    if (negative && useSign) out += '-';
    bool intDone = false, fracDone = false, pointDone = false;
    char quote = 0;
    for (size_t i = 0; i < section.size(); ++i) {
        char c = section[i];
        if (quote) {
            if (c == quote) {
                quote = 0;
            } else {
                out += c;
            }
            continue;
        }
        switch (c) {
            case '\\':
                if (i + 1 < section.size()) out += section[++i];
                break;
            case '\'':
            case '"': quote = c; break;
            case '0':
            case '#':
                // The whole integer part is printed at the first digit place. Later integer places
                // add nothing here, as the first pass has already counted them into the padding.
                if (!pointDone && !fracDone && !intDone) {
                    // Digits before the point, or the whole number when the point is absent.
                    out += intDigits;
                    intDone = true;
                } else if (pointDone && !fracDone) {
                    out += fracDigits;
                    fracDone = true;
                }
                break;
            case ',': break;
            case '.':
                if (!pointDone) {
                    // The pattern has no place before the point, yet the integer digits must not
                    // be lost: 12.5 under ".00" gives 12.50.
                    if (!intDone) {
                        out += intDigits;
                        intDone = true;
                    }
                    // The point is dropped when no decimals remain: 3 under "0.##" gives 3.
                    if (!fracDigits.empty()) out += '.';
                    pointDone = true;
                } else {
                    out += c;
                }
                break;
            case '%': out += '%'; break;
            default: out += c; break;
        }
    }
    return out;
}

}  // namespace

std::string ToText(double v) {
    if (!std::isfinite(v)) return specialDouble(v);
    // The limit of 15 governs when the exponent form starts, not how many digits appear:
    // 0.30000000000000004 prints in full.
    return general(shortestDouble(v), 15, 'E');
}

std::string ToText(float v) {
    if (!std::isfinite(v)) return specialDouble(v);
    return general(shortestFloat(v), 7, 'E');
}

std::string FormatValue(const FormatArg& a, std::string_view code) {
    using K = FormatArg::Kind;
    // Null, boolean and text values ignore the code, even one that would be invalid for a number.
    switch (a.kind()) {
        case K::Null: return {};
        case K::Bool: return ToText(a.AsBool());
        case K::Text: return std::string(a.AsText());
        default: break;
    }
    if (code.empty()) {
        if (isInteger(a)) return withSign(isNegativeInteger(a), std::to_string(magnitude(a)));
        return a.kind() == K::Float ? ToText(a.AsFloat()) : ToText(a.AsDouble());
    }
    // A standard specifier is one letter with an optional precision of up to two digits.
    char letter = code[0];
    // A letter followed by anything but digits, or a code longer than three characters, is treated
    // as a custom pattern. So "Z" alone is an unknown specifier and throws, while "ZZ" prints as
    // literal text.
    bool standard = ((letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z')) && code.size() <= 3;
    // -1 means that no precision was given, which lets each specifier apply its own default and
    // tells "F" from "F0".
    int precision = -1;
    if (standard && code.size() > 1) {
        int p = 0;
        for (char c : code.substr(1)) {
            if (c < '0' || c > '9') {
                standard = false;
                break;
            }
            p = p * 10 + (c - '0');
        }
        precision = p;
    }
    if (!standard) return custom(a, code);
    switch (letter) {
        case 'D':
        case 'd': {
            if (!isInteger(a)) badFormat(fmt::format("'{}' needs an integer", code));
            std::string digits = std::to_string(magnitude(a));
            // Padding is applied to the digits before the sign is added: -42 with D5 gives -00042.
            if (precision > static_cast<int>(digits.size())) digits.insert(0, precision - digits.size(), '0');
            return withSign(isNegativeInteger(a), digits);
        }
        case 'X':
        case 'x':
            if (!isInteger(a)) badFormat(fmt::format("'{}' needs an integer", code));
            return hex(a, precision, letter == 'X');
        case 'F':
        case 'f': return fixed(a, precision < 0 ? 2 : precision, false);
        case 'N':
        case 'n': return fixed(a, precision < 0 ? 2 : precision, true);
        case 'E':
        case 'e': return exponential(a, precision < 0 ? 6 : precision, letter);
        case 'G':
        case 'g': return generalCode(a, precision, letter == 'G' ? 'E' : 'e');
        case 'R':
        // Any precision after R is ignored.
        case 'r': return generalCode(a, 0, 'E');
        default: badFormat("unknown specifier '" + std::string(code) + "'");
    }
}

// Copies literal text and replaces each placeholder in turn; doubled braces stand for single ones.
// Arguments may be used repeatedly, in any order or not at all, but an index past the end throws.
std::string FormatComposite(std::string_view pattern, std::span<const FormatArg> args) {
    std::string out;
    out.reserve(pattern.size() + 16 * args.size());
    size_t i = 0;
    const size_t n = pattern.size();
    while (i < n) {
        char c = pattern[i];
        if (c == '}') {
            if (i + 1 < n && pattern[i + 1] == '}') {
                out += '}';
                i += 2;
                continue;
            }
            badFormat("lone '}' in \"" + std::string(pattern) + "\"");
        }
        if (c != '{') {
            out += c;
            ++i;
            continue;
        }
        if (i + 1 < n && pattern[i + 1] == '{') {
            out += '{';
            i += 2;
            continue;
        }
        ++i;
        size_t index = 0;
        size_t digits = 0;
        while (i < n && pattern[i] >= '0' && pattern[i] <= '9') {
            index = index * 10 + static_cast<size_t>(pattern[i] - '0');
            // Checked after each digit, so a long run of digits throws before the index can
            // overflow; the width below is bounded in the same way.
            if (index > 1000000) badFormat("index too large");
            ++i;
            ++digits;
        }
        if (digits == 0) badFormat("placeholder without an index in \"" + std::string(pattern) + "\"");
        while (i < n && pattern[i] == ' ') ++i;
        int width = 0;
        bool left = false;
        if (i < n && pattern[i] == ',') {
            ++i;
            while (i < n && pattern[i] == ' ') ++i;
            if (i < n && pattern[i] == '-') {
                left = true;
                ++i;
            }
            size_t wd = 0;
            while (i < n && pattern[i] >= '0' && pattern[i] <= '9') {
                width = width * 10 + (pattern[i] - '0');
                if (width > 100000) badFormat("alignment too large");
                ++i;
                ++wd;
            }
            if (wd == 0) badFormat("alignment without a number");
            while (i < n && pattern[i] == ' ') ++i;
        }
        std::string_view code;
        if (i < n && pattern[i] == ':') {
            size_t start = ++i;
            // The code ends at the first closing brace, even inside quotes, so a custom pattern in
            // a placeholder cannot contain a brace.
            while (i < n && pattern[i] != '}') {
                if (pattern[i] == '{') badFormat("'{' inside a format specifier");
                ++i;
            }
            code = pattern.substr(start, i - start);
        }
        if (i >= n || pattern[i] != '}') badFormat("unterminated placeholder in \"" + std::string(pattern) + "\"");
        ++i;
        if (index >= args.size()) {
            throw FormatException(
                "Index (zero based) must be greater than or equal to zero and less than the size of the argument list.");
        }
        std::string value = FormatValue(args[index], code);
        // Width counts characters, not bytes: continuation bytes of UTF-8 do not count.
        size_t chars = 0;
        // "é" takes two bytes but counts as one character, so accented and CJK texts pad by code
        // points.
        for (unsigned char b : value) chars += (b & 0xC0) != 0x80;
        // The width is a minimum: 7 under "{0,3}" gets two spaces in front, under "{0,-3}" two
        // behind, and a longer value is kept whole.
        if (static_cast<size_t>(width) > chars) {
            const size_t pad = static_cast<size_t>(width) - chars;
            if (!left) out.append(pad, ' ');
            out += value;
            if (left) out.append(pad, ' ');
        } else {
            out += value;
        }
    }
    return out;
}

}  // namespace engine
