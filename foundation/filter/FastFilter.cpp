#include "foundation/filter/FastFilter.h"

#include <algorithm>
#include <functional>
#include <iterator>

#include <simdjson.h>
#include <utf8.h>

#include "engine/common/Exceptions.h"
#include "engine/common/Utf16.h"

namespace Tavik::Util {

namespace {
// The checked converters' rules (no overlong forms, no encoded surrogates, nothing past U+10FFFF, no
// cut-off sequence), in one vectorised pass: the checked decoder cost several times the whole scan of a
// chat line, while checking first and then decoding unchecked costs a fraction of it.
bool ValidUtf8(std::string_view text) { return simdjson::validate_utf8(text.data(), text.size()); }

// 16-bit units of valid UTF-8, from byte `at` and unit `n` until `until` units are out or the text ends.
// With `offsets`, each unit also gets the byte offset of its character, and the end of the text one more
// entry.
template <bool kOffsets>
void DecodeValid(std::string_view text, size_t& at, char16_t* out, uint32_t* offsets, size_t& n, size_t until) {
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    const char* p = begin + at;
    while (p < end && n < until) {
        const char* const start = p;
        if constexpr (kOffsets) offsets[n] = static_cast<uint32_t>(start - begin);
        const uint32_t cp = utf8::unchecked::next(p);
        if (cp < 0x10000) {
            out[n++] = static_cast<char16_t>(cp);
            continue;
        }
        if constexpr (kOffsets) offsets[n + 1] = static_cast<uint32_t>(start - begin);
        n = static_cast<size_t>(utf8::unchecked::utf8to16(start, p, out + n) - out);
    }
    at = static_cast<size_t>(p - begin);
    if constexpr (kOffsets) {
        if (p == end) offsets[n] = static_cast<uint32_t>(text.size());
    }
}

bool IsSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDFFF; }
bool IsTrailSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// The UTF-8 entry points decode into reused buffers, so a line costs no allocation once warm.
struct Scratch {
    std::u16string units;
    std::vector<uint32_t> offsets;
};

Scratch& ScratchFor(size_t bytes) {
    thread_local Scratch scratch;
    if (scratch.units.size() < bytes) scratch.units.resize(bytes);  // never more units than bytes
    return scratch;
}

// The units with their byte offsets. False when the text is not valid UTF-8: its units are then the
// common converter's reading (bad sequences as U+FFFD) and no longer line up with its bytes.
bool Decode(std::string_view text, Scratch& scratch) {
    if (scratch.offsets.size() <= text.size()) scratch.offsets.resize(text.size() + 1);
    if (!ValidUtf8(text)) {
        scratch.units = engine::ToUtf16(text);
        return false;
    }
    size_t at = 0;
    size_t units = 0;
    DecodeValid<true>(text, at, scratch.units.data(), scratch.offsets.data(), units, SIZE_MAX);
    scratch.units.resize(units);
    return true;
}

std::string Encode(std::u16string_view units) {
    std::string out(units.size() * 3, '\0');
    try {
        // The checked encoder refuses a lone surrogate (among the words or the mask) in the same pass.
        char* end = utf8::utf16to8(units.begin(), units.end(), out.data());
        out.resize(static_cast<size_t>(end - out.data()));
    } catch (const utf8::exception&) {
        return engine::ToUtf8(units);
    }
    return out;
}
}  // namespace

// Returns false for a duplicate and stores nothing. The word must not be empty: at pool offset 0
// its `ref` would be 0, which marks a free slot.
bool FastFilter::WordSet::Insert(std::u16string_view word, uint32_t hash) {
    // `ref` has 32 bits, 5 for the length and 27 for the pool offset, so the pool has to stay
    // below 2^27 units.
    if (pool_.size() + word.size() >= (size_t{1} << 27)) throw engine::ArgumentException("word list too large");
    // Keeps the table at most half full, so that a probe reaches a free slot and ends. With 64
    // slots the 33rd word gives 66 > 64 and doubles them to 128; the first word turns 0 slots into
    // 64.
    if ((count_ + 1) * 2 > slots_.size()) Grow();
    const size_t mask = slots_.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        Slot& slot = slots_[i];
        if (slot.ref == 0) {
            slot.hash = hash;
            // The offset is the pool size before the append. Offset 10 with length 3 gives 10 * 32
            // + 3 = 323, read back as 323 >> 5 = 10 and 323 & 31 = 3.
            slot.ref = static_cast<uint32_t>(pool_.size() << 5 | word.size());
            pool_.append(word);
            ++count_;
            return true;
        }
        if (slot.hash == hash && (slot.ref & 31u) == word.size() &&
            std::u16string_view(pool_).substr(slot.ref >> 5, word.size()) == word)
            return false;
    }
}

// Probes from the same start slot and in the same steps as Insert. Words are never removed, so the
// first free slot proves the word absent.
bool FastFilter::WordSet::Contains(const char16_t* text, size_t length, uint32_t hash) const {
    if (slots_.empty()) return false;
    const size_t mask = slots_.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot& slot = slots_[i];
        if (slot.ref == 0) return false;
        if (slot.hash == hash && (slot.ref & 31u) == length &&
            std::char_traits<char16_t>::compare(pool_.data() + (slot.ref >> 5), text, length) == 0)
            return true;
    }
}

// Slot positions depend on the mask, so each entry is placed anew by its stored hash; the pool is
// left alone and offsets stay valid. The size starts at 64 and doubles, which keeps it a power of
// two, as `hash & mask` requires.
void FastFilter::WordSet::Grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.empty() ? 64 : old.size() * 2, Slot{});
    const size_t mask = slots_.size() - 1;
    for (const Slot& s : old) {
        if (s.ref == 0) continue;
        size_t i = s.hash & mask;
        while (slots_[i].ref != 0) i = (i + 1) & mask;
        slots_[i] = s;
    }
}

FastFilter::FastFilter()
    : m_fastCheck(std::make_unique<std::array<uint16_t, CharCount>>()),
      m_startLength(std::make_unique<std::array<uint16_t, CharCount>>()),
      m_endLength(std::make_unique<std::array<uint16_t, CharCount>>()),
      m_pairCheck(std::make_unique<std::array<uint64_t, 1u << kPairWordBits>>()) {
    m_pairCheck->fill(0);
    m_wordCheck = std::make_unique<std::array<uint64_t, (1u << kWordBits) / 64>>();
    m_wordCheck->fill(0);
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
    if (length >= 2) {
        const PairProbe probe = PairSlot(word[0], word[1]);
        (*m_pairCheck)[probe.word] |= probe.bits;
    }
    uint32_t h = 2166136261u;
    for (char16_t c : word) h = NextHash(h, c);
    const uint32_t slot = WordSlot(h);
    (*m_wordCheck)[slot >> 6] |= uint64_t{1} << (slot & 63);
    words_.Insert(word, h);
}

// Grows the stretch from `i` one unit at a time and returns at the first length that is a word, so
// with "ab" and "abc" listed the text "abc" gives 2. It gives up once no word has the current
// character at this position, since longer words would need it there as well.
int FastFilter::MatchAt(const char16_t* text, size_t length, size_t i) const {
    const size_t end = std::min(i + static_cast<size_t>(maxWordLength_), length);
    if (end <= i) return 0;
    const auto& fast = *m_fastCheck;
    const auto& ends = *m_endLength;
    const uint16_t starts = (*m_startLength)[text[i]];
    uint32_t h = 2166136261u;
    for (size_t k = 0; i + k < end; ++k) {
        const char16_t c = text[i + k];
        h = NextHash(h, c);
        const uint16_t bit = static_cast<uint16_t>(1u << k);
        if ((fast[c] & bit) == 0) return 0;
        if (k == 1 && !MayStartPair(text[i], c)) return 0;
        // The bits can come from different words: with "abc" and "xbd" listed, "abd" passes the
        // position, start and end bitmaps, and only the hash check and the set turn it down.
        if ((ends[c] & bit) != 0 && (starts & bit) != 0 && MayBeWord(h) && words_.Contains(text + i, k + 1, h))
            return static_cast<int>(k + 1);
    }
    return 0;
}

size_t FastFilter::NextCandidate(const char16_t* text, size_t i, size_t paired) const {
    // Nearly every start fails here, on the pair filter (with a long list nearly every character
    // starts some word, so a test of the first one alone costs more than it turns away). The tables
    // stay in registers for the whole run.
    const uint16_t* const starts = m_startLength->data();
    const uint64_t* const pairs = m_pairCheck->data();
    for (; i < paired; ++i) {
        const char16_t c = text[i];
        if ((starts[c] & 1u) != 0) return i;  // a one-unit word
        const char16_t next = text[i + 1];
        const PairProbe probe = PairSlot(c, next);
        if ((pairs[probe.word] & probe.bits) == probe.bits) return i;
    }
    return i;  // past `paired` when a stretch ran over it
}

template <typename Found>
size_t FastFilter::Scan(const char16_t* text, size_t length, size_t i, size_t to, Found&& found) const {
    const size_t paired = std::min(to, length - 1);
    while ((i = NextCandidate(text, i, paired)) < paired) {
        const int matched = MatchAt(text, length, i);
        if (matched == 0) {
            ++i;
            continue;
        }
        if (found(i, matched)) return i;
        i += static_cast<size_t>(matched);
    }
    // Only a one-unit word fits in the last place.
    if (i < to) {
        if (((*m_startLength)[text[i]] & 1u) != 0 && found(i, 1)) return i;
        ++i;
    }
    return i;
}

bool FastFilter::HasBadWord(std::u16string_view text) const {
    if (maxWordLength_ == 0) return false;
    bool any = false;
    Scan(text.data(), text.size(), 0, text.size(), [&](size_t, int) { return any = true; });
    return any;
}

bool FastFilter::HasBadWord(std::string_view text) const {
    if (text.empty() || maxWordLength_ == 0) return false;
    Scratch& scratch = ScratchFor(text.size());
    char16_t* units = scratch.units.data();
    // The decoder keeps a stretch ahead of the scan, so a line with an early word is not decoded
    // whole. A start is looked at once its longest word and the unit after it are decoded.
    const size_t window = static_cast<size_t>(maxWordLength_);
    constexpr size_t kAhead = 48;
    size_t at = 0;
    size_t n = 0;
    size_t i = 0;
    bool any = false;
    const auto hit = [&](size_t, int) { return any = true; };
    if (!ValidUtf8(text)) {
        // Not valid UTF-8: the common converter's reading decides.
        scratch.units = engine::ToUtf16(text);
        return HasBadWord(std::u16string_view(scratch.units));
    }
    while (true) {
        DecodeValid<false>(text, at, units, nullptr, n, n + kAhead);
        if (at == text.size()) {
            Scan(units, n, i, n, hit);
            return any;
        }
        if (n > window) i = Scan(units, n, i, n - window, hit);
        if (any) return true;
    }
}

std::u16string FastFilter::Replace(const std::u16string& text, char16_t maskChar) const {
    if (text.empty() || maxWordLength_ == 0) return text;
    std::u16string out;
    bool copied = false;
    Scan(text.data(), text.size(), 0, text.size(), [&](size_t i, int matched) {
        if (!copied) {
            out = text;
            copied = true;
        }
        std::fill_n(out.begin() + static_cast<std::ptrdiff_t>(i), matched, maskChar);
        return false;
    });
    return copied ? out : text;
}

std::string FastFilter::Replace(const std::string& text, char16_t maskChar) const {
    if (text.empty() || maxWordLength_ == 0) return text;
    Scratch& scratch = ScratchFor(text.size());
    std::u16string& units = scratch.units;
    // Unmasked characters keep their own bytes, so only the masked stretches are written. That takes
    // a valid text, a mask outside the surrogates and no stretch that splits a surrogate pair; else
    // the masked units are encoded whole.
    bool direct = Decode(text, scratch) && !IsSurrogate(maskChar);
    char mask[4];
    const size_t maskBytes = direct ? static_cast<size_t>(utf8::unchecked::append(maskChar, mask) - mask) : 0;
    const uint32_t* offsets = scratch.offsets.data();
    std::string out;
    size_t copied = 0;  // bytes of the text already in `out`
    bool any = false;
    const size_t n = units.size();
    // The scan never looks back, so a stretch is masked in the buffer as soon as it is found.
    Scan(units.data(), n, 0, n, [&](size_t i, int matched) {
        const size_t stop = i + static_cast<size_t>(matched);
        if (direct && (IsTrailSurrogate(units[i]) || (stop < n && IsTrailSurrogate(units[stop])))) direct = false;
        if (direct) {
            if (!any) out.reserve(text.size());
            out.append(text, copied, offsets[i] - copied);
            for (int k = 0; k < matched; ++k) out.append(mask, maskBytes);
            copied = offsets[stop];
        }
        std::fill_n(units.begin() + static_cast<std::ptrdiff_t>(i), matched, maskChar);
        any = true;
        return false;
    });
    if (!any) return text;
    if (!direct) return Encode(units);
    out.append(text, copied, std::string::npos);
    return out;
}

}  // namespace Tavik::Util
