/*
 * Finds and masks listed words in UTF-16 text, with UTF-8 entry points that decode first and, for
 * Replace, encode again. AddKey records each word in the bitmaps, the pair and word bit tables and
 * the hash set; a scan asks them in that order of cost, through MayMatchAt and then MatchAt. The
 * tables may pass a stretch that is no word but must not reject a real one, so AddKey has to
 * update them together. Only the set confirms a match.
 */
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
    // The returned reference is this thread's one buffer: the next Decode on the thread overwrites
    // it, so finish with it or copy it first.
    thread_local std::u16string buffer;
    buffer.resize(text.size());  // never more units than bytes
    try {
        // The checked decoder validates as it goes: one pass over the line.
        char16_t* end = utf8::utf8to16(text.begin(), text.end(), buffer.data());
        buffer.resize(static_cast<size_t>(end - buffer.data()));
    } catch (const utf8::exception&) {
        buffer = engine::ToUtf16(text);  // bad sequences read as U+FFFD, as everywhere else
    }
    return buffer;
}

std::string Encode(const std::u16string& units) {
    // One unit takes at most 3 bytes, and a surrogate pair takes 4 for its two units, so three
    // bytes per unit are enough. The surplus is cut off after encoding.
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
      m_pairCheck(std::make_unique<std::array<uint64_t, (1u << kPairBits) / 64>>()) {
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
    // For "abc", 'c' gets bit 2 here, and length 3 sets bit 2 for 'a' in m_startLength and for 'c'
    // in m_endLength. The entries have 16 bits, one for each position up to kMaxWordLength; a
    // larger limit needs wider entries.
    for (int k = 0; k < length; ++k) (*m_fastCheck)[word[k]] |= static_cast<uint16_t>(1u << k);
    (*m_startLength)[word[0]] |= static_cast<uint16_t>(1u << (length - 1));
    (*m_endLength)[word[length - 1]] |= static_cast<uint16_t>(1u << (length - 1));
    if (length >= 2) {
        const uint32_t slot = PairSlot(word[0], word[1]);
        (*m_pairCheck)[slot >> 6] |= uint64_t{1} << (slot & 63);
    }
    // The start value and step must equal those in MatchAt, which extends its hash unit by unit;
    // otherwise stored words would not be found.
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

bool FastFilter::HasBadWord(std::u16string_view text) const {
    if (maxWordLength_ == 0) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        // Most starts fail here, before any call.
        if (!MayMatchAt(text.data(), text.size(), i)) continue;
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
    std::u16string out;
    bool copied = false;
    size_t i = 0;
    while (i < text.size()) {
        if (!MayMatchAt(text.data(), text.size(), i)) {
            ++i;
            continue;
        }
        const int matched = MatchAt(text.data(), text.size(), i);
        if (matched == 0) {
            ++i;
            continue;
        }
        // The copy is made at the first match, while matching goes on reading `text`.
        if (!copied) {
            out = text;
            copied = true;
        }
        std::fill_n(out.begin() + static_cast<std::ptrdiff_t>(i), matched, maskChar);
        i += static_cast<size_t>(matched);
    }
    return copied ? out : text;
}

// Without a match the caller gets its own bytes back, malformed sequences included. With one, the
// whole text is encoded anew and such sequences come out as U+FFFD.
std::string FastFilter::Replace(const std::string& text, char16_t maskChar) const {
    if (text.empty() || maxWordLength_ == 0) return text;
    std::u16string& units = Decode(text);
    // The scan never looks back, so a stretch is masked in the buffer as soon as it is found.
    bool any = false;
    for (size_t i = 0; i < units.size();) {
        const int matched = MayMatchAt(units.data(), units.size(), i) ? MatchAt(units.data(), units.size(), i) : 0;
        if (matched == 0) {
            ++i;
            continue;
        }
        std::fill_n(units.begin() + static_cast<std::ptrdiff_t>(i), matched, maskChar);
        i += static_cast<size_t>(matched);
        any = true;
    }
    if (!any) return text;
    return Encode(units);
}

}  // namespace Tavik::Util
