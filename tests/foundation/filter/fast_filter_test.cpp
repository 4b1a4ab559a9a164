#include <algorithm>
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

// The UTF-8 entry points decode, mask and encode on their own; they must answer as the 16-bit ones do
// on the common converter's reading of the text (bad sequences as U+FFFD), and give the text itself
// when nothing matched.
TEST(FastFilter, Utf8TextAnswersAsItsUnits) {
    const std::vector<std::u16string> words = {u"坏人", u"ab", u"😀", u"\xD83D", u"x\xD83D", u"\xDE00z", u"é"};
    FastFilter f;
    for (const auto& w : words) f.AddKey(std::u16string_view(w));
    const std::string filler =
        "你好世界你好世界你好世界你好世界你好世界你好世界你好世界你好世界你好世界你好世界你好世界你好世界";
    const std::vector<std::string> badSequences = {
        "\xC0\xAF",          // overlong slash
        "\xE0\x80\xAF",      // overlong, three bytes
        "\xF0\x80\x80\xAF",  // overlong, four bytes
        "\xED\xA0\x80",      // an encoded surrogate
        "\xF4\x90\x80\x80",  // past U+10FFFF
        "\xF5\x80\x80\x80",  // a lead past the last plane
        "\x80",              // a lone trail byte
        "\xE5\x9D",          // cut off at the end
        "\xE5\x9Dx",         // cut off by the next character
        "\xF0\x9F\x98",      // four bytes cut off
    };
    std::vector<std::string> texts = {"", "ab", "坏人", "a😀b", "x😀", "😀z", "cé", "é", "\xC3\xA9", "ok", "坏", "人"};
    for (const auto& bad : badSequences) {
        texts.push_back(bad);
        texts.push_back("坏人" + bad);
        texts.push_back(bad + "ab");
        texts.push_back(filler + bad + "ok");    // found only once the bad bytes are reached
        texts.push_back(filler + "坏人" + bad);  // a word before them
        texts.push_back(filler + bad + "坏人");  // and after them
        texts.push_back(filler + "x" + bad);
    }
    for (const std::string& text : texts) {
        const std::u16string units = engine::ToUtf16(text);
        EXPECT_EQ(f.HasBadWord(text), f.HasBadWord(std::u16string_view(units))) << text;
        for (const char16_t mask : {u'*', u'é', u'坏'}) {
            const std::u16string masked = f.Replace(units, mask);
            EXPECT_EQ(f.Replace(text, mask), masked == units ? text : engine::ToUtf8(masked)) << text;
        }
    }
}

// Long lines are decoded a stretch at a time ahead of the scan: a word must be found wherever it
// falls against those stretches, at the end of the line included.
TEST(FastFilter, WordAtEveryPlaceOfALongLine) {
    const std::vector<std::u16string> words = {u"坏人", u"一二三四五六七八九十甲乙丙丁戊己", u"😀😀", u"q"};
    FastFilter f;
    for (const auto& w : words) f.AddKey(std::u16string_view(w));
    const std::u16string filler(130, u'好');
    for (const auto& w : words) {
        for (size_t at = 0; at <= filler.size(); ++at) {
            std::u16string line = filler;
            line.insert(at, w);
            const std::string text = engine::ToUtf8(line);
            std::u16string masked = line;
            std::fill_n(masked.begin() + static_cast<std::ptrdiff_t>(at), w.size(), u'*');
            EXPECT_TRUE(f.HasBadWord(text)) << at;
            EXPECT_EQ(f.Replace(text, u'*'), engine::ToUtf8(masked)) << at;
            // Cut short of its last unit, the word is no longer there.
            const std::string cut = engine::ToUtf8(std::u16string_view(line).substr(0, at + w.size() - 1));
            if (w.size() > 1) {
                EXPECT_FALSE(f.HasBadWord(cut)) << at;
            }
        }
    }
}

}  // namespace
