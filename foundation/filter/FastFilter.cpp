#include "foundation/filter/FastFilter.h"

#include <algorithm>
#include <functional>
#include <iterator>

#include <utf8.h>

#include "engine/common/Exceptions.h"
#include "engine/common/Utf16.h"

namespace Tavik::Util {

namespace {
// The UTF-8 entry points decode into one reused buffer, so a line costs no allocation once warm.
std::u16string& Decode(std::string_view text) {
    thread_local std::u16string buffer;
    buffer.clear();
    if (engine::IsValidUtf8(text)) {
        utf8::unchecked::utf8to16(text.begin(), text.end(), std::back_inserter(buffer));
    } else {
        buffer = engine::ToUtf16(text);
    }
    return buffer;
}
}  // namespace

size_t FastFilter::Hash::operator()(std::u16string_view s) const noexcept {
    return std::hash<std::u16string_view>{}(s);
}

FastFilter::FastFilter()
    : m_fastCheck(std::make_unique<std::array<uint16_t, CharCount>>()),
      m_startLength(std::make_unique<std::array<uint16_t, CharCount>>()),
      m_endLength(std::make_unique<std::array<uint16_t, CharCount>>()) {
    m_fastCheck->fill(0);
    m_startLength->fill(0);
    m_endLength->fill(0);
}

void FastFilter::AddKey(std::string_view word) { AddKey(std::u16string_view(engine::ToUtf16(word))); }

void FastFilter::AddKey(std::u16string_view word) {
    if (word.empty()) return;
    if (word.size() > static_cast<size_t>(kMaxWordLength))
        throw engine::ArgumentException("参数最大" + std::to_string(kMaxWordLength) + "个字符");
    const int length = static_cast<int>(word.size());
    maxWordLength_ = std::max(maxWordLength_, length);
    for (int k = 0; k < length; ++k) (*m_fastCheck)[word[k]] |= static_cast<uint16_t>(1u << k);
    (*m_startLength)[word[0]] |= static_cast<uint16_t>(1u << (length - 1));
    (*m_endLength)[word[length - 1]] |= static_cast<uint16_t>(1u << (length - 1));
    words_.emplace(word);
}

int FastFilter::MatchAt(const char16_t* text, size_t length, size_t i) const {
    const size_t end = std::min(i + static_cast<size_t>(maxWordLength_), length);
    if (end <= i) return 0;
    const auto& fast = *m_fastCheck;
    const auto& ends = *m_endLength;
    const uint16_t starts = (*m_startLength)[text[i]];
    for (size_t k = 0; i + k < end; ++k) {
        const char16_t c = text[i + k];
        const uint16_t bit = static_cast<uint16_t>(1u << k);
        if ((fast[c] & bit) == 0) return 0;
        if ((ends[c] & bit) != 0 && (starts & bit) != 0 &&
            words_.find(std::u16string_view(text + i, k + 1)) != words_.end())
            return static_cast<int>(k + 1);
    }
    return 0;
}

bool FastFilter::HasBadWord(std::u16string_view text) const {
    if (maxWordLength_ == 0) return false;
    const auto& fast = *m_fastCheck;
    for (size_t i = 0; i < text.size(); ++i) {
        // Most starts fail here: no word begins with this character.
        if ((fast[text[i]] & 1u) == 0) continue;
        if (MatchAt(text.data(), text.size(), i) != 0) return true;
    }
    return false;
}

bool FastFilter::HasBadWord(std::string_view text) const {
    if (text.empty() || maxWordLength_ == 0) return false;
    std::u16string& units = Decode(text);
    return HasBadWord(std::u16string_view(units));
}

std::u16string FastFilter::Replace(const std::u16string& text, char16_t maskChar) const {
    if (text.empty() || maxWordLength_ == 0) return text;
    const auto& fast = *m_fastCheck;
    std::u16string out;
    bool copied = false;
    size_t i = 0;
    while (i < text.size()) {
        if ((fast[text[i]] & 1u) == 0) {
            ++i;
            continue;
        }
        const int matched = MatchAt(text.data(), text.size(), i);
        if (matched == 0) {
            ++i;
            continue;
        }
        if (!copied) {
            out = text;
            copied = true;
        }
        std::fill_n(out.begin() + static_cast<std::ptrdiff_t>(i), matched, maskChar);
        i += static_cast<size_t>(matched);
    }
    return copied ? out : text;
}

std::string FastFilter::Replace(const std::string& text, char16_t maskChar) const {
    if (text.empty() || maxWordLength_ == 0) return text;
    std::u16string& units = Decode(text);
    const auto& fast = *m_fastCheck;
    bool matchedAny = false;
    size_t i = 0;
    while (i < units.size()) {
        const int matched = (fast[units[i]] & 1u) != 0 ? MatchAt(units.data(), units.size(), i) : 0;
        if (matched == 0) {
            ++i;
            continue;
        }
        matchedAny = true;
        std::fill_n(units.begin() + static_cast<std::ptrdiff_t>(i), matched, maskChar);
        i += static_cast<size_t>(matched);
    }
    return matchedAny ? engine::ToUtf8(units) : text;
}

}  // namespace Tavik::Util
