#pragma once
// The game's forbidden-word and name-character rules around FastFilter. The word list and the allowed
// character ranges come from two configuration tables, loaded on the first question and again after
// Release (logout), so a bundle update takes effect at the next load. Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/filter/FastFilter.h"

namespace YarvGame {

class WordFilter {
public:
    static constexpr const char* kBadWordsConfigPath = "normal/BadWords";
    static constexpr const char* kCodeRangesConfigPath = "normal/CodeRanges";

    struct Range {
        uint32_t from = 0;
        uint32_t to = 0;
    };

    static WordFilter& Instance();

    // Loads both tables unless loaded. A failure (missing table, too long a word, bad hexadecimal
    // value; an "0x" prefix is allowed) is logged once and gives false: no word answers, the ranges
    // of an earlier load stay, and no load is tried again before Release.
    bool Initialize();
    bool HasFilterWord(const std::string& text);
    // `mask` is one character (its first UTF-16 unit is used; "*" when empty).
    std::string Filter(const std::string& text, const std::string& mask);
    std::string Filter(const std::string& text, char16_t mask);
    // True when some 16-bit unit of the text lies in none of the allowed ranges.
    bool HasNontext(const std::string& text);
    // Drops the word engine; the ranges stay until the next load replaces them.
    void Release();

    bool initialized() const { return mInitialized; }
    const std::vector<Range>& codeRanges() const { return _coderanges; }

private:
    std::unique_ptr<Tavik::Util::FastFilter> _fastFilter;
    std::vector<Range> _coderanges;
    bool mInitialized = false;
    bool mLoadFailed = false;
};

}  // namespace YarvGame
