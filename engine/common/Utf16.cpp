/*
 * Converts between UTF-8 and UTF-16, and measures or cuts UTF-8 text by UTF-16 code units. UTF-8
 * input is checked first and repaired on a copy if need be, because the utf8 library's checked
 * calls throw on bad bytes. Cutting goes through a full UTF-16 copy and back.
 */
#include "engine/common/Utf16.h"

#include <iterator>

#include <utf8.h>

#include "engine/common/Exceptions.h"

namespace engine {

bool IsValidUtf8(std::string_view utf8) { return utf8::is_valid(utf8.begin(), utf8.end()); }

std::string SanitizeUtf8(std::string_view utf8) {
    if (IsValidUtf8(utf8)) return std::string(utf8);
    std::string out;
    utf8::replace_invalid(utf8.begin(), utf8.end(), std::back_inserter(out));
    return out;
}

std::u16string ToUtf16(std::string_view utf8) {
    std::u16string out;
    if (IsValidUtf8(utf8)) {
        utf8::utf8to16(utf8.begin(), utf8.end(), std::back_inserter(out));
    } else {
        std::string clean = SanitizeUtf8(utf8);
        utf8::utf8to16(clean.begin(), clean.end(), std::back_inserter(out));
    }
    return out;
}

size_t Utf16Length(std::string_view utf8) {
    std::string clean;
    if (!IsValidUtf8(utf8)) {
        clean = SanitizeUtf8(utf8);
        // The view now points into `clean`, so that string has to be declared outside this block.
        utf8 = clean;
    }
    size_t units = 0;
    for (auto it = utf8.begin(); it != utf8.end();) {
        uint32_t cp = utf8::next(it, utf8.end());
        // A code point above U+FFFF takes a surrogate pair.
        units += cp > 0xFFFF ? 2 : 1;
    }
    return units;
}

std::string ToUtf8(std::u16string_view utf16) {
    std::string out;
    for (size_t i = 0; i < utf16.size(); ++i) {
        uint32_t u = utf16[i];
        uint32_t cp = u;
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF) {
                // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                cp = 0x10000 + ((u - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
                ++i;
            } else {
                cp = 0xFFFD;
            }
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            cp = 0xFFFD;
        }
        utf8::append(cp, std::back_inserter(out));
    }
    return out;
}

std::string Utf16Substring(std::string_view utf8, size_t start, size_t length) {
    std::u16string units = ToUtf16(utf8);
    // Compared by subtraction because start + length could wrap. A start at the very end with
    // length 0 passes and gives an empty string.
    if (start > units.size() || length > units.size() - start) {
        throw ArgumentOutOfRangeException("Index and length must refer to a location within the string.");
    }
    // A cut between the halves of a pair leaves a lone surrogate, which comes back as U+FFFD.
    return ToUtf8(std::u16string_view(units).substr(start, length));
}

std::string Utf16Substring(std::string_view utf8, size_t start) {
    std::u16string units = ToUtf16(utf8);
    if (start > units.size()) {
        throw ArgumentOutOfRangeException("startIndex cannot be larger than length of string.");
    }
    return ToUtf8(std::u16string_view(units).substr(start));
}

}  // namespace engine
