#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/common/Exceptions.h"
#include "engine/common/Utf16.h"
#include "foundation/filter/FastFilter.h"

using Tavik::Util::FastFilter;

namespace {

FastFilter With(const std::vector<std::string>& words) {
    FastFilter f;
    for (const auto& w : words) f.AddKey(w);
    return f;
}

struct Case {
    std::vector<std::string> words;
    std::string text;
    bool has;
    std::string masked;
};

TEST(FastFilter, MatchesAndMasks) {
    const std::vector<Case> cases = {
        {{"ab", "abc"}, "abcd", true, "##cd"},      // the shortest word at a start wins
        {{"abx", "bcd"}, "abcd", true, "a###"},     // a failed start does not hide the next one
        {{"abcx", "cde"}, "abcde", true, "ab###"},  // nor one two places on
        {{"bad"}, "no such word", false, "no such word"},
        {{"bad"}, "bad bad", true, "### ###"},
        {{"bad"}, "Bad", false, "Bad"},              // case-sensitive
        {{"aa"}, "aaa", true, "##a"},                // the scan goes on after a masked stretch
        {{"x"}, "axbx", true, "a#b#"},               // one-character words
        {{"坏人"}, "你是坏人吗", true, "你是##吗"},  // one mask unit per 16-bit character
        {{"😀"}, "a😀b", true, "a##b"},                // a surrogate pair is two units
        {{"abcdefghijklmnop"}, "xxabcdefghijklmnopyy", true, "xx################yy"},
        {{"abcdefghijklmnop"}, "abcdefghijklmno", false, "abcdefghijklmno"},
        {{}, "anything", false, "anything"},
        {{"bad"},
         "\xff"
         "bad",
         true,
         "\xEF\xBF\xBD###"},  // a bad byte reads as U+FFFD
        {{"bad"},
         "\xff"
         "ok",
         false,
         "\xff"
         "ok"},  // and nothing matched: the text as given
        {{"a"}, "", false, ""},
        {{"bc", "b"}, "ab", true, "a#"},  // a one-unit word in the last place
        {{"ab"}, "xa", false, "xa"},      // a pair start cut off by the end of the line
    };
    for (const Case& c : cases) {
        FastFilter f = With(c.words);
        EXPECT_EQ(f.HasBadWord(c.text), c.has) << c.text;
        EXPECT_EQ(f.Replace(c.text, u'#'), c.masked) << c.text;
    }
}

TEST(FastFilter, LoneSurrogateMaskEncodesLikeTheCommonConverter) {
    FastFilter f = With({"b"});
    EXPECT_EQ(f.Replace(std::string("abc"), u'\xD800'), engine::ToUtf8(std::u16string(u"a\xD800"
                                                                                      u"c")));
}

TEST(FastFilter, WordLimitsAndBookkeeping) {
    FastFilter f;
    f.AddKey(std::string());  // ignored
    EXPECT_EQ(f.Count(), 0u);
    EXPECT_EQ(f.maxWordLength(), 0);
    f.AddKey(std::string(16, 'a'));
    EXPECT_EQ(f.maxWordLength(), 16);
    try {
        f.AddKey(std::string(17, 'b'));
        FAIL() << "a 17-unit word was accepted";
    } catch (const engine::ArgumentException& e) {
        EXPECT_STREQ(e.what(), "参数最大16个字符");
    }
    // Eight astral characters are sixteen units: at the limit; nine are over it.
    std::string eight;
    for (int i = 0; i < 8; ++i) eight += "😀";
    f.AddKey(eight);
    EXPECT_THROW(f.AddKey(eight + "😀"), engine::ArgumentException);
    EXPECT_EQ(f.Count(), 2u);
    EXPECT_TRUE(f.HasBadWord("x" + eight));
}

TEST(FastFilter, UnchangedTextIsTheSameText) {
    FastFilter f = With({"zz"});
    const std::u16string text = u"nothing here";
    EXPECT_EQ(f.Replace(text, u'*'), text);
    EXPECT_TRUE(f.HasBadWord(std::u16string_view(u"azz")));
}

// The matcher against a plain search over every start and length.
TEST(FastFilter, AgreesWithExhaustiveSearch) {
    const std::vector<std::string> words = {"ab", "abx", "bc", "bcd", "cab", "d", "aaaa", "ba"};
    FastFilter f = With(words);
    const std::string alphabet = "abcdx";
    uint32_t seed = 12345;
    for (int n = 0; n < 2000; ++n) {
        std::string text;
        const int len = static_cast<int>(seed % 12);
        for (int i = 0; i < len; ++i) {
            seed = seed * 1103515245u + 12345u;
            text += alphabet[(seed >> 16) % alphabet.size()];
        }
        seed = seed * 1103515245u + 12345u;
        bool expected = false;
        std::string masked = text;
        for (size_t i = 0; i < text.size();) {
            size_t best = 0;
            for (const auto& w : words) {
                if (text.compare(i, w.size(), w) == 0 && (best == 0 || w.size() < best)) best = w.size();
            }
            if (best == 0) {
                ++i;
                continue;
            }
            expected = true;
            for (size_t k = 0; k < best; ++k) masked[i + k] = '*';
            i += best;
        }
        EXPECT_EQ(f.HasBadWord(text), expected) << text;
        EXPECT_EQ(f.Replace(text, u'*'), masked) << text;
    }
}

}  // namespace
