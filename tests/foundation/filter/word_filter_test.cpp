/*
 * Checks the bad-word and allowed-character questions of one shared filter object against tables
 * held in memory. The fixture replaces the configuration source and releases the filter around
 * each test, because its word list, code ranges and load result outlive a single test. A first
 * question or an explicit Initialize reads the word table and then the range table, and later
 * questions reuse that result until Release. The tests change a table's text and count reads or
 * logged errors to tell a reload from a remembered result.
 */
#include <string>

#include <gtest/gtest.h>

#include "engine/log/Log.h"
#include "foundation/filter/WordFilter.h"
#include "tests/foundation/config/FakeConfigSource.h"

using engine::LogLevel;
using YarvGame::WordFilter;

namespace {

class WordFilterTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The singleton may still hold words or a remembered failure from an earlier test; without
        // this the tables set below might not be read.
        WordFilter::Instance().Release();
        source->tables["normal/BadWords"] = R"([["id","string"],[1,"坏人"],[2,"bad"]])";
        source->tables["normal/CodeRanges"] = R"([["id","from","to"],[1,"4E00","9FA5"]])";
    }
    void TearDown() override { WordFilter::Instance().Release(); }
    testsupport::ScopedConfigSource source;
};

TEST_F(WordFilterTest, LoadsOnFirstQuestionAndAnswers) {
    WordFilter& wf = WordFilter::Instance();
    EXPECT_FALSE(wf.initialized());
    EXPECT_TRUE(wf.HasFilterWord("你是坏人"));
    EXPECT_TRUE(wf.initialized());
    EXPECT_FALSE(wf.HasFilterWord("你好"));
    EXPECT_EQ(wf.Filter("a bad man", "*"), "a *** man");
    EXPECT_EQ(wf.Filter("坏人", "口"), "口口");
    EXPECT_FALSE(wf.HasNontext("中文名字"));
    EXPECT_TRUE(wf.HasNontext("中文a"));
    EXPECT_FALSE(wf.HasNontext(""));
    // One read for each of the two tables; the questions after the first add none.
    EXPECT_EQ(source->reads.size(), 2u);  // loaded once
}

TEST_F(WordFilterTest, RangesAreInclusiveAndAstralCharactersAreTwoUnits) {
    source->tables["normal/CodeRanges"] = R"([["id","from","to"],[1,"41","5a"],[2,"D800","DFFF"]])";
    WordFilter& wf = WordFilter::Instance();
    EXPECT_FALSE(wf.HasNontext("AZ"));
    EXPECT_TRUE(wf.HasNontext("@"));   // just below 41
    EXPECT_TRUE(wf.HasNontext("["));   // just above 5A
    // U+1F600 is the pair D83D DE00, and each half is looked up on its own.
    EXPECT_FALSE(wf.HasNontext("😀"));  // both surrogate units lie in D800-DFFF
}

TEST_F(WordFilterTest, ReleaseReloadsBothTables) {
    WordFilter& wf = WordFilter::Instance();
    EXPECT_FALSE(wf.HasFilterWord("new"));
    source->tables["normal/BadWords"] = R"([["id","string"],[1,"new"]])";
    EXPECT_FALSE(wf.HasFilterWord("new"));  // still the first load
    wf.Release();
    EXPECT_EQ(wf.codeRanges().size(), 1u);  // ranges stay until reloaded
    EXPECT_TRUE(wf.HasFilterWord("new"));
    // Two tables read in each of two loads; the question asked before Release added no read.
    EXPECT_EQ(source->reads.size(), 4u);
}

TEST_F(WordFilterTest, RangesMayCarryTheHexadecimalPrefix) {
    source->tables["normal/CodeRanges"] = R"([["id","from","to"],[1,"0x4E00","0X9fa5"],[2,"0x41","5A"]])";
    WordFilter& wf = WordFilter::Instance();
    EXPECT_TRUE(wf.Initialize());
    ASSERT_EQ(wf.codeRanges().size(), 2u);
    EXPECT_EQ(wf.codeRanges()[0].from, 0x4E00u);
    EXPECT_EQ(wf.codeRanges()[0].to, 0x9FA5u);
    EXPECT_FALSE(wf.HasNontext("中文AZ"));
    EXPECT_TRUE(wf.HasNontext("中文a"));
}

// A table that does not read fails the same way on every question: logged once, no half word list.
TEST_F(WordFilterTest, FailedLoadLogsOnceLeavesTheFilterEmptyAndWaitsForRelease) {
    // Row 2 has 17 letters, one over the limit of 16, so the load stops between a good row and a
    // row not yet reached.
    source->tables["normal/BadWords"] = R"([["id","string"],[1,"abc"],[2,"abcdefghijklmnopq"],[3,"zzz"]])";
    engine::ScopedLogCapture cap;
    WordFilter& wf = WordFilter::Instance();
    EXPECT_FALSE(wf.Initialize());
    EXPECT_TRUE(cap->Contains(LogLevel::Error, "参数最大16个字符"));
    EXPECT_FALSE(wf.initialized());
    EXPECT_FALSE(wf.HasFilterWord("xabc"));  // added before the bad row, dropped with the load
    EXPECT_FALSE(wf.HasFilterWord("zzz"));
    EXPECT_EQ(wf.Filter("abc", "*"), "abc");
    EXPECT_FALSE(wf.Initialize());
    EXPECT_EQ(cap->Count(LogLevel::Error), 1u);
    EXPECT_EQ(source->reads.size(), 1u);  // the code ranges were never reached, and nothing was reread

    source->tables["normal/BadWords"] = R"([["id","string"],[1,"zzz"]])";
    wf.Release();  // logout: the next question loads again from scratch
    EXPECT_TRUE(wf.HasFilterWord("zzz"));
    EXPECT_FALSE(wf.HasFilterWord("abc"));
}

TEST_F(WordFilterTest, MissingTableAndBadHexAreLoggedFailures) {
    engine::ScopedLogCapture cap;
    source->tables.erase("normal/CodeRanges");
    EXPECT_FALSE(WordFilter::Instance().Initialize());
    EXPECT_TRUE(cap->Contains(LogLevel::Error, "normal/CodeRanges"));
    // In turn: a non-hex digit, an empty text, 2^32 (one more than 32 bits hold), a prefix without
    // digits, a doubled prefix, and an x without its leading zero.
    for (const char* bad : {R"([["id","from","to"],[1,"4G00","9FA5"]])", R"([["id","from","to"],[1,"","9FA5"]])",
                            R"([["id","from","to"],[1,"100000000","1"]])", R"([["id","from","to"],[1,"0x","1"]])",
                            R"([["id","from","to"],[1,"0x0x1","1"]])", R"([["id","from","to"],[1,"x41","5A"]])"}) {
        source->tables["normal/CodeRanges"] = bad;
        cap->Clear();
        // A failure is remembered until Release. Without this call Initialize would fail again
        // without logging, and the count after Clear would be 0.
        WordFilter::Instance().Release();
        EXPECT_FALSE(WordFilter::Instance().Initialize()) << bad;
        EXPECT_EQ(cap->Count(LogLevel::Error), 1u) << bad;
    }
}

}  // namespace
