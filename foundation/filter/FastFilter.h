#pragma once
// Forbidden-word matching over 16-bit characters (texts are UTF-8 outside; a character outside the
// basic plane counts as its two surrogate units). A filter of the words' first two characters rejects
// almost every start position with one array read; a hash set of the words gives the final answer.
// Matching is exact and case-sensitive; words are 1 to 16 units long. Every listed word is found: a
// failed start moves the scan on by one position. Not thread-safe; one filter per thread.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Tavik::Util {

class FastFilter {
public:
    static constexpr int CharCount = 65536;
    static constexpr int kMaxWordLength = 16;

    FastFilter();

    // An empty word is ignored; a word longer than 16 units throws engine::ArgumentException.
    void AddKey(std::string_view word);
    void AddKey(std::u16string_view word);

    bool HasBadWord(std::string_view text) const;
    bool HasBadWord(std::u16string_view text) const;
    // Every matched stretch becomes maskChar units (the shortest word at a start wins, the scan goes
    // on after the stretch). Nothing matched: the text itself, not copied.
    std::string Replace(const std::string& text, char16_t maskChar) const;
    std::u16string Replace(const std::u16string& text, char16_t maskChar) const;

    int maxWordLength() const { return maxWordLength_; }
    size_t Count() const { return words_.Count(); }

private:
    // Open addressing over one pool of characters: a probe compares the stored hash first and the
    // pooled characters only on a hash hit, and asks with (pointer, length) without building a text.
    class WordSet {
    public:
        bool Insert(std::u16string_view word, uint32_t hash);
        bool Contains(const char16_t* text, size_t length, uint32_t hash) const;
        size_t Count() const { return count_; }

    private:
        struct Slot {
            uint32_t hash = 0;
            uint32_t ref = 0;  // pool offset << 5 | length; 0 = empty
        };
        void Grow();
        std::vector<Slot> slots_;
        std::u16string pool_;
        size_t count_ = 0;
    };

    // One bit per pair in 2M: with 50 000 words about one pair in fifty passes falsely. A smaller
    // table with two bits per pair passes as few and misses the cache less, but its extra shifts
    // cost more per position than the misses did.
    static constexpr int kPairWordBits = 15;
    struct PairProbe {
        uint32_t word;
        uint64_t bits;
    };
    static PairProbe PairSlot(char16_t first, char16_t second) {
        const uint64_t h = (static_cast<uint64_t>(first) << 16 | second) * 0x9E3779B97F4A7C15ull;
        return {static_cast<uint32_t>(h >> (64 - kPairWordBits)), uint64_t{1} << (h >> 20 & 63)};
    }
    bool MayStartPair(char16_t first, char16_t second) const {
        const PairProbe probe = PairSlot(first, second);
        return ((*m_pairCheck)[probe.word] & probe.bits) == probe.bits;
    }
    static constexpr int kWordBits = 22;
    static uint32_t NextHash(uint32_t h, char16_t c) { return (h ^ c) * 0x01000193u; }
    static uint32_t WordSlot(uint32_t h) { return (h * 0x9E3779B1u) >> (32 - kWordBits); }
    bool MayBeWord(uint32_t h) const {
        const uint32_t slot = WordSlot(h);
        return ((*m_wordCheck)[slot >> 6] >> (slot & 63)) & 1u;
    }
    // The first start in [i, paired) that passes the bitmaps, else max(i, paired); text[i + 1] is
    // readable.
    size_t NextCandidate(const char16_t* text, size_t i, size_t paired) const;
    // Calls found(start, length) for each stretch starting in [from, to), left to right, until it
    // returns true; gives the position reached. `length` units of the text are readable.
    template <typename Found>
    size_t Scan(const char16_t* text, size_t length, size_t from, size_t to, Found&& found) const;
    // Length of the shortest word starting at `i`, 0 when none.
    int MatchAt(const char16_t* text, size_t length, size_t i) const;

    int maxWordLength_ = 0;
    // Indexed by character: bit k set when some word has the character at position k, when some word
    // of length k + 1 starts with it, when some word of length k + 1 ends with it.
    std::unique_ptr<std::array<uint16_t, CharCount>> m_fastCheck;
    std::unique_ptr<std::array<uint16_t, CharCount>> m_startLength;
    std::unique_ptr<std::array<uint16_t, CharCount>> m_endLength;
    // The hashed pairs of first two characters of the words: with a long list nearly every
    // character starts a word, so the pair is what turns most starts away before any set lookup.
    std::unique_ptr<std::array<uint64_t, 1u << kPairWordBits>> m_pairCheck;
    // One bit per hashed word, so that a stretch that passes the bitmaps reaches the set only when
    // it very likely is a word.
    // The same hash keys the word set.
    std::unique_ptr<std::array<uint64_t, (1u << kWordBits) / 64>> m_wordCheck;
    WordSet words_;
};

}  // namespace Tavik::Util
