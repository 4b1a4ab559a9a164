/*
 * Builds up a text in one public 16-bit string. UTF-8 input is repaired and converted before it is
 * appended, and ToUtf8 converts back on the way out. Appending and Replace change the object and
 * return it, so calls can be chained, while ToLower leaves it alone and returns a new joiner.
 */
#include "foundation/toolkit/StringJoiner.h"
#include "engine/common/Exceptions.h"

#include <cwctype>
#include <locale.h>
#include <stdexcept>
#include <wctype.h>

#include <utf8.h>

namespace YarvGame::Toolkit {

namespace {

// The invariant case tables, independent of the process's locale.
locale_t InvariantLocale() {
    // Created once and kept. Where the system has no C.UTF-8 locale, the plain C locale takes its
    // place.
    static locale_t loc = [] {
        locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
        return l ? l : newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(0));
    }();
    return loc;
}

void CheckRange(const std::u16string& text, size_t startIndex, size_t count) {
    // The first test guarantees that the subtraction cannot wrap, whereas startIndex + count could
    // overflow. For a size of 5, start 3 with count 3 fails because 3 > 2; start 5 with count 0
    // passes.
    if (startIndex > text.size() || count > text.size() - startIndex) {
        throw engine::ArgumentOutOfRangeException(
            "StringJoiner.Replace: startIndex and count do not lie inside the text");
    }
}

}  // namespace

StringJoiner::StringJoiner(std::string_view utf8) {
    std::string valid;
    // Malformed sequences become U+FFFD first, because utf8to16 throws on invalid input.
    utf8::replace_invalid(utf8.begin(), utf8.end(), std::back_inserter(valid));
    Builder = utf8::utf8to16(valid);
}

StringJoiner& StringJoiner::operator+(std::string_view utf8) {
    std::string valid;
    utf8::replace_invalid(utf8.begin(), utf8.end(), std::back_inserter(valid));
    Builder += utf8::utf8to16(valid);
    return *this;
}

StringJoiner& StringJoiner::Replace(char16_t oldChar, char16_t newChar) {
    return Replace(oldChar, newChar, 0, Builder.size());
}

StringJoiner& StringJoiner::Replace(char16_t oldChar, char16_t newChar, size_t startIndex, size_t count) {
    CheckRange(Builder, startIndex, count);
    for (size_t i = startIndex; i < startIndex + count; ++i) {
        if (Builder[i] == oldChar) Builder[i] = newChar;
    }
    return *this;
}

StringJoiner& StringJoiner::Replace(std::u16string_view oldValue, std::u16string_view newValue) {
    return Replace(oldValue, newValue, 0, Builder.size());
}

// Scans left to right without rescanning inserted text: replacing "aa" by "b" in "aaa" gives "ba".
// A match must lie wholly inside the range. Builder stays untouched until the end, so the
// arguments may be views into it.
StringJoiner& StringJoiner::Replace(std::u16string_view oldValue, std::u16string_view newValue, size_t startIndex,
                                    size_t count) {
    CheckRange(Builder, startIndex, count);
    // An empty pattern would match without advancing the index, and the loop would never finish.
    if (oldValue.empty()) throw engine::ArgumentException("StringJoiner.Replace: the text to replace is empty");
    std::u16string out = Builder.substr(0, startIndex);
    size_t end = startIndex + count;
    size_t i = startIndex;
    while (i < end) {
        if (i + oldValue.size() <= end && std::u16string_view(Builder).substr(i, oldValue.size()) == oldValue) {
            out += newValue;
            i += oldValue.size();
        } else {
            out += Builder[i++];
        }
    }
    out += Builder.substr(end);
    Builder = std::move(out);
    return *this;
}

StringJoiner StringJoiner::ToLower() const {
    // Surrogate pairs are lowered as one code point; a lone surrogate is kept as it is.
    std::u16string out;
    out.reserve(Builder.size());
    for (size_t i = 0; i < Builder.size(); ++i) {
        char32_t c = Builder[i];
        bool pair = c >= 0xD800 && c <= 0xDBFF && i + 1 < Builder.size() && Builder[i + 1] >= 0xDC00 &&
                    Builder[i + 1] <= 0xDFFF;
        // Joins the two halves: D801 DC00 becomes 0x10000 + (1 << 10) + 0 = 0x10400. Its lower
        // case 0x10428 is split again below into D801 DC28.
        if (pair) c = 0x10000 + ((c - 0xD800) << 10) + (Builder[i + 1] - 0xDC00);
        if (!(c >= 0xD800 && c <= 0xDFFF))
            c = static_cast<char32_t>(towlower_l(static_cast<wint_t>(c), InvariantLocale()));
        if (c >= 0x10000) {
            out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
        // The low half was consumed together with the high one.
        if (pair) ++i;
    }
    return StringJoiner(std::move(out));
}

// The checked conversion throws on a lone surrogate, which 16-bit input or Replace can leave in
// the text.
std::string StringJoiner::ToUtf8() const { return utf8::utf16to8(Builder); }

}  // namespace YarvGame::Toolkit
