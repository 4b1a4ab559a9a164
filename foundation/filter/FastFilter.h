#pragma once
// Forbidden-word matching over 16-bit characters (texts are UTF-8 outside; a character outside the
// basic plane counts as its two surrogate units). Per-character bitmaps reject almost every start
// position with one or two array reads; a hash set of the words gives the final answer. Matching is
// exact and case-sensitive; words are 1 to 16 units long. Every listed word is found: a failed start
// moves the scan on by one position. Not thread-safe; one filter per thread.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>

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
    size_t Count() const { return words_.size(); }

private:
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::u16string_view s) const noexcept;
    };
    struct Equal {
        using is_transparent = void;
        bool operator()(std::u16string_view a, std::u16string_view b) const noexcept { return a == b; }
    };
    // Length of the shortest word starting at `i`, 0 when none.
    int MatchAt(const char16_t* text, size_t length, size_t i) const;

    int maxWordLength_ = 0;
    // Indexed by character: bit k set when some word has the character at position k, when some word
    // of length k + 1 starts with it, when some word of length k + 1 ends with it.
    std::unique_ptr<std::array<uint16_t, CharCount>> m_fastCheck;
    std::unique_ptr<std::array<uint16_t, CharCount>> m_startLength;
    std::unique_ptr<std::array<uint16_t, CharCount>> m_endLength;
    std::unordered_set<std::u16string, Hash, Equal> words_;
};

}  // namespace Tavik::Util
