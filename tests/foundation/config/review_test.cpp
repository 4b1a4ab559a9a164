/*
 * Checks the rule that decides whether a channel may switch to review, and how that rule is loaded
 * from JSON. Load() reads a file and passes it to _Parse(), which writes fields straight into the
 * object, so a failure halfway leaves a mix of new and old values. Failures are logged and
 * reported as false, not thrown. GlobalVarsConfig holds a shared Review and returns its switch
 * name together with the answer.
 */
#include <string>

#include <gtest/gtest.h>

#include "engine/io/Files.h"
#include "engine/log/Log.h"
#include "foundation/config/GlobalVarsConfig.h"
#include "tests/support/TempDir.h"

using engine::LogLevel;
using YarvGame::GlobalVarsConfig;
using Review = GlobalVarsConfig::Review;

namespace {

TEST(Review, ChannelRuleModes) {
    struct Case {
        int mode;
        std::vector<int> channels;
        int channel;
        bool can;
    };
    // Mode 0 compares the channel divided by 10000, mode 1 the full number, mode 2 accepts either,
    // and any other mode refuses. An empty list matches nothing.
    const std::vector<Case> cases = {
        {0, {201}, 2015003, true},  // 2015003 / 10000 -> 201
        {0, {201}, 2025003, false},
        {0, {2015003}, 2015003, false},
        {1, {2015003}, 2015003, true},
        {1, {2015003}, 2015004, false},
        {1, {201}, 2015003, false},
        {2, {201, 3007000}, 2015003, true},
        {2, {201, 3007000}, 3007000, true},
        {2, {201, 3007000}, 4000000, false},
        {5, {201, 2015003}, 2015003, false},
        {-1, {201}, 2015003, false},
        {0, {}, 2015003, false},
    };
    for (const Case& c : cases) {
        Review r;
        r.use_channel_mode = c.mode;
        r.channels = c.channels;
        EXPECT_EQ(r.CanSwitch(c.channel), c.can) << "mode " << c.mode << " channel " << c.channel;
    }
    // Single precision: 16779999 reads as 16780000 before the division, so the group is 1678.
    Review r;
    // Above 16777216 a float can hold only even whole numbers, so the odd 16779999 has to round.
    // Integer division would give 1677 and miss the list.
    r.channels = {1678};
    EXPECT_TRUE(r.CheckChannel(16779999));
}

TEST(Review, LoadsFileAndAnswersThroughTheConfig) {
    testsupport::TempDir dir;
    const std::string path = dir.str() + "/review.json";
    engine::Files::AtomicWrite(
        path, R"({"review":{"use_channel_mode":0,"channels":[201],"sub_channels":[3],"switch":"review_on"}})");
    GlobalVarsConfig::instance().Load_Review(path);
    const Review* r = GlobalVarsConfig::instance().review();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->sub_channels, std::vector<int>{3});
    EXPECT_EQ(GlobalVarsConfig::instance().CanSwitchReview(2015003), std::make_pair(true, std::string("review_on")));
    // The switch name comes back even when the answer is false.
    EXPECT_EQ(GlobalVarsConfig::instance().CanSwitchReview(2025003), std::make_pair(false, std::string("review_on")));
}

TEST(Review, PartialObjectKeepsFieldsBeforeTheBadKey) {
    Review r;
    r.switch_name = "old";
    r.channels = {1};
    engine::ScopedLogCapture cap;
    // "sub_channels" is missing. The mode and the channels are read before it and are kept, while
    // "switch" comes after it and still holds "old", although the document has a new value.
    auto doc = YarvGame::Json::JsonNode::parse(R"({"review":{"use_channel_mode":2,"channels":[201],"switch":"new"}})");
    EXPECT_FALSE(r._Parse(doc));
    EXPECT_TRUE(cap->Contains(LogLevel::Error, "解析出错:"));
    EXPECT_EQ(r.use_channel_mode, 2);
    EXPECT_EQ(r.channels, std::vector<int>{201});
    EXPECT_EQ(r.switch_name, "old");

    cap->Clear();
    EXPECT_FALSE(r._Parse(YarvGame::Json::JsonNode::parse(R"({"other":{}})")));
    EXPECT_TRUE(cap->Contains(LogLevel::Error, "解析出错:"));
    // The text "0" is not accepted as a number, so the mode stays 2 from the first parse.
    EXPECT_FALSE(r._Parse(YarvGame::Json::JsonNode::parse(R"({"review":{"use_channel_mode":"0"}})")));
    EXPECT_EQ(r.use_channel_mode, 2);
}

TEST(Review, UnreadableOrBrokenFileGivesFalse) {
    testsupport::TempDir dir;
    engine::ScopedLogCapture cap;
    Review r;
    EXPECT_FALSE(r.Load(dir.str() + "/missing.json"));
    const std::string path = dir.str() + "/bad.json";
    engine::Files::AtomicWrite(path, "{not json");
    EXPECT_FALSE(r.Load(path));
    // At least one error for each of the two failed loads, the missing file and the broken text.
    EXPECT_GE(cap->Count(LogLevel::Error), 2u);
}

}  // namespace
