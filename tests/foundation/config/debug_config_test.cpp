/*
 * Checks how the debug settings are read from JSON into one static record. Init() parses the text
 * or bytes, replaces defaults key by key, applies the rules of the build and only then has a
 * record for Instance() to return. Input that is not a JSON object is refused as a whole and
 * leaves the earlier record standing, while a single unfit value costs only its key. The record
 * outlives a test, so the fixture resets it before and after each one.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/log/Log.h"
#include "foundation/config/DebugConfig.h"
#include "foundation/config/DeveloperSwitches.h"

using engine::LogLevel;
using YarvGame::DebugConfig;

namespace {

class DebugConfigTest : public ::testing::Test {
protected:
    void SetUp() override { DebugConfig::Reset(); }
    void TearDown() override { DebugConfig::Reset(); }
};

TEST_F(DebugConfigTest, BeforeInitInstanceWarnsAndClearCacheButtonIsOff) {
    engine::ScopedLogCapture cap;
    // Asked first, because this getter must stay silent without a record, whereas Instance() warns
    // and returns null. Turned around, the warning would break the count of zero.
    EXPECT_FALSE(DebugConfig::ShowClearCacheBtn());
    EXPECT_EQ(cap->Count(LogLevel::Warning), 0u);
    EXPECT_EQ(DebugConfig::Instance(), nullptr);
    EXPECT_TRUE(cap->Contains(LogLevel::Warning, "[DebugConfig]not initialize"));
}

TEST_F(DebugConfigTest, EmptyObjectGivesTheEightDefaults) {
    ASSERT_TRUE(DebugConfig::Init(std::string("{}")));
    const DebugConfig* c = DebugConfig::Instance();
    ASSERT_NE(c, nullptr);
    EXPECT_FALSE(c->log_view_flag);
    EXPECT_EQ(c->show_log_view_year_before, 2013);
    EXPECT_FALSE(c->gm_view_flag);
    EXPECT_FALSE(c->pay_debug_flag);
    EXPECT_EQ(c->pay_debug_flag_value, "1");
    EXPECT_EQ(c->max_mb_download_silently, 10);
    EXPECT_TRUE(c->show_clear_cache_btn);
    EXPECT_FALSE(c->is_review_mode);
    // The button is on by default, but only once a record exists: before Init() the same call
    // gives false.
    EXPECT_TRUE(DebugConfig::ShowClearCacheBtn());
    EXPECT_EQ(DebugConfig::jsonFile, "{}");
}

TEST_F(DebugConfigTest, GivenKeysReplaceDefaultsAndBytesWork) {
    const std::string text =
        R"({"log_view_flag":true,"show_log_view_year_before":2020,"gm_view_flag":true,)"
        R"("max_mb_download_silently":50,"show_clear_cache_btn":false,"is_review_mode":true,"extra":1})";
    ASSERT_TRUE(DebugConfig::Init(std::vector<uint8_t>(text.begin(), text.end())));
    const DebugConfig* c = DebugConfig::Instance();
    EXPECT_TRUE(c->log_view_flag);
    EXPECT_EQ(c->show_log_view_year_before, 2020);
    EXPECT_TRUE(c->gm_view_flag);
    EXPECT_EQ(c->max_mb_download_silently, 50);
    EXPECT_FALSE(DebugConfig::ShowClearCacheBtn());
    EXPECT_TRUE(c->is_review_mode);
    EXPECT_EQ(DebugConfig::jsonFile, "");  // only the text form keeps the text
}

TEST_F(DebugConfigTest, BadInputKeepsThePreviousRecord) {
    ASSERT_TRUE(DebugConfig::Init(std::string(R"({"max_mb_download_silently":7})")));
    engine::ScopedLogCapture cap;
    // Text that does not parse, a list, a null and an empty text all take the same path: false,
    // exactly one error, and the value 7 from the first Init() still in place.
    for (const char* bad : {"not json", "[1,2]", "null", ""}) {
        cap->Clear();
        EXPECT_FALSE(DebugConfig::Init(std::string(bad))) << bad;
        EXPECT_EQ(cap->Count(LogLevel::Error), 1u) << bad;
        ASSERT_NE(DebugConfig::Instance(), nullptr);
        EXPECT_EQ(DebugConfig::Instance()->max_mb_download_silently, 7) << bad;
    }
}

// The server writes switches as 0/1 and counts as reals now and then: those read as meant, and a value
// that still does not fit costs only its own key.
TEST_F(DebugConfigTest, LooselyTypedKeysReadAsMeantAndABadKeyCostsOnlyItself) {
    // 0 and 1 work as switches, 1.0 included, and 20.0 is taken as the whole number 20.
    ASSERT_TRUE(DebugConfig::Init(
        std::string(R"({"gm_view_flag":1,"log_view_flag":0,"show_clear_cache_btn":0,"is_review_mode":1.0,)"
                    R"("max_mb_download_silently":20.0,"show_log_view_year_before":2020})")));
    const DebugConfig* c = DebugConfig::Instance();
    EXPECT_TRUE(c->gm_view_flag);
    EXPECT_FALSE(c->log_view_flag);
    EXPECT_FALSE(c->show_clear_cache_btn);
    EXPECT_TRUE(c->is_review_mode);
    EXPECT_EQ(c->max_mb_download_silently, 20);
    EXPECT_EQ(c->show_log_view_year_before, 2020);

    struct Case {
        const char* key;
        const char* value;
    };
    // Each value misses its field in its own way: 2 is neither 0 nor 1, 20.5 has a fraction, true
    // is not a count, 3000000000 and 1e300 lie above 2147483647, the largest 32-bit int, and the
    // price must be text, so a bare 1 is refused.
    const std::vector<Case> misfits = {
        {"gm_view_flag", "2"},
        {"log_view_flag", R"("yes")"},
        {"max_mb_download_silently", "20.5"},
        {"max_mb_download_silently", "true"},
        {"show_log_view_year_before", "3000000000"},
        {"max_mb_download_silently", "1e300"},
        {"pay_debug_flag_value", "1"},
        {"is_review_mode", "[]"},
    };
    for (const Case& m : misfits) {
        // The first row gives {"show_clear_cache_btn":false,"gm_view_flag":2}. The value is pasted
        // in as it stands, so a text has to bring its own quotes.
        const std::string text = std::string(R"({"show_clear_cache_btn":false,")") + m.key + "\":" + m.value + "}";
        engine::ScopedLogCapture cap;
        // An unfit value does not fail the Init(): it returns true and logs one error that names
        // the key.
        ASSERT_TRUE(DebugConfig::Init(text)) << text;
        EXPECT_EQ(cap->Count(LogLevel::Error), 1u) << text;
        EXPECT_TRUE(cap->Contains(LogLevel::Error, std::string("[DebugConfig]") + m.key)) << text;
        const DebugConfig* r = DebugConfig::Instance();
        // A fresh record supplies the expected defaults, so the checks below need no copy of the
        // numbers. The button is false in the file but true by default, which proves that the good
        // key was really applied.
        const DebugConfig defaults;
        // the misfit keeps its default, the other key of the file is kept
        EXPECT_FALSE(r->show_clear_cache_btn) << text;
        EXPECT_EQ(r->gm_view_flag, defaults.gm_view_flag) << text;
        EXPECT_EQ(r->is_review_mode, defaults.is_review_mode) << text;
        EXPECT_EQ(r->log_view_flag, defaults.log_view_flag);
        EXPECT_EQ(r->max_mb_download_silently, defaults.max_mb_download_silently) << text;
        EXPECT_EQ(r->show_log_view_year_before, defaults.show_log_view_year_before) << text;
        EXPECT_EQ(r->pay_debug_flag_value, defaults.pay_debug_flag_value) << text;
    }
}

TEST_F(DebugConfigTest, DebugPriceOnlyWithDeveloperSwitches) {
    for (bool developer : {true, false}) {
        DebugConfig c;
        c.pay_debug_flag = true;
        c.pay_debug_flag_value = "0.01";
        engine::ScopedLogCapture cap;
        // Without developer switches the flag goes off, the price returns to "1" and one line is
        // logged. With them, both values stay as they were and the log is empty.
        c.ApplyBuildRules(developer);
        EXPECT_EQ(c.pay_debug_flag, developer);
        EXPECT_EQ(c.pay_debug_flag_value, developer ? "0.01" : "1");
        EXPECT_EQ(cap->Lines().size(), developer ? 0u : 1u);
    }
    // Init applies the rule of this build.
    ASSERT_TRUE(DebugConfig::Init(std::string(R"({"pay_debug_flag":true,"pay_debug_flag_value":"0.5"})")));
    EXPECT_EQ(DebugConfig::Instance()->pay_debug_flag, YarvGame::kDeveloperSwitches);
}

}  // namespace
