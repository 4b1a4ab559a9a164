/*
 * Pins down the JSON text, the typed reads and the secret masking of two key-value stores.
 * YarvData is filled by setters or from a reply and read back through getters or DataToString; its
 * setters store text, while a parsed reply keeps its JSON types. YarvBaseData starts with an
 * instance number, keeps a null as null, and throws on bad input where YarvData ends up empty.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/common/Exceptions.h"
#include "platform/sdkdata/YarvBaseData.h"
#include "platform/sdkdata/YarvData.h"

using YarvGame::Platform::MaskSecrets;
using YarvGame::Platform::YarvBaseData;
using YarvGame::Platform::YarvData;
using YarvGame::Platform::YarvDataParser;

TEST(YarvData, WritesCompactAsciiInKeyOrder) {
    YarvData empty;
    EXPECT_EQ(empty.DataToString(), "{}");

    YarvData d;
    d.SetData("role_name", std::string("勇者"));
    d.SetData("a", std::nullopt);
    d.SetInt("level", -7);
    d.SetBool("isVip", true);
    d.SetData("role_name", std::string("勇者\"\\\n\t\x01~"));  // re-set: keeps its first place
    d.SetStringArray("list", std::vector<std::string>{"x", "y"});
    d.SetStringArray("none", std::nullopt);
    // Values set one by one all come out as JSON strings: -7 as "-7", true as "1", and the list as
    // JSON text inside a string, hence its escaped quotes. An absent string gives "" but an absent
    // list gives "[]".
    EXPECT_EQ(
        d.DataToString(),
        R"({"role_name":"\u52c7\u8005\"\\\n\t\u0001~","a":"","level":"-7","isVip":"1","list":"[\"x\",\"y\"]","none":"[]"})");
    EXPECT_EQ(YarvDataParser::Serialize(nullptr), "");
    EXPECT_EQ(YarvDataParser::Serialize(&d.AttMap()), d.DataToString());
}

TEST(YarvData, ReadsRepliesKeepingTypes) {
    YarvData d;
    d.StringToData(R"({"n":12345678901,"f":1.5,"t":true,"no":false,"z":null,"s":"x","o":{"k":1},"neg":-3})");
    EXPECT_EQ(d.GetData("n"), "12345678901");
    EXPECT_EQ(d.GetData("f"), "1.5");
    EXPECT_EQ(d.GetData("t"), "True");
    EXPECT_EQ(d.GetData("no"), "False");
    EXPECT_EQ(d.GetData("z"), "");
    EXPECT_EQ(d.GetData("missing"), "");
    EXPECT_EQ(d.GetData("o"), R"({"k":1})");
    EXPECT_TRUE(d.AttMap()["n"].is_number_integer());
    EXPECT_TRUE(d.AttMap()["f"].is_number_float());
    EXPECT_EQ(d.GetInt("neg"), -3);
    EXPECT_FLOAT_EQ(d.GetFloat("f"), 1.5f);
    EXPECT_FLOAT_EQ(d.GetFloat("missing"), 0.0f);
    EXPECT_FLOAT_EQ(d.GetFloat("s"), 0.0f);
    EXPECT_THROW(d.GetInt("missing"), engine::FormatException);
    EXPECT_THROW(d.GetInt("s"), engine::FormatException);
    EXPECT_THROW(d.GetInt("f"), engine::FormatException);
    // 12345678901 is past the 32-bit limit of 2147483647, so a number that GetData returns in full
    // still overflows here, while "x" and 1.5 are format errors.
    EXPECT_THROW(d.GetInt("n"), engine::OverflowException);
    EXPECT_FALSE(d.GetBool("neg"));

    // A bad reply must also drop the earlier "old" entry, so no stale data survives. Valid JSON
    // whose root is not an object counts as bad too.
    for (const char* bad : {"", "not json", "[1,2]", "\"text\"", "{\"a\":"}) {
        YarvData r;
        r.SetData("old", std::string("x"));
        r.StringToData(std::string(bad));
        EXPECT_EQ(r.DataToString(), "{}") << bad;
    }
    YarvData absent;
    absent.StringToData(std::nullopt);
    EXPECT_EQ(absent.DataToString(), "{}");
}

TEST(YarvData, MaskSecretsHidesTokensAtAnyDepth) {
    EXPECT_EQ(
        MaskSecrets(R"({"user_id":"u1","access_token":"T0K","session_id":"S","token":"t","deviceUID":"d",)"
                    R"("extra_params":"{\"k\":1}","result_msg":"{\"access_token\":\"IN\",\"event_name\":\"e\"}"})"),
        R"({"user_id":"u1","access_token":"***","session_id":"***","token":"***","deviceUID":"***",)"
        R"("extra_params":"***","result_msg":"{\"access_token\":\"***\",\"event_name\":\"e\"}"})");
    EXPECT_EQ(MaskSecrets("login cancelled"), "login cancelled");
    // The closing brace is missing, so only the length is reported: 1 for the brace, 14 for the
    // quoted key, 1 for the colon and 5 for the quoted value make 21.
    EXPECT_EQ(MaskSecrets(R"({"access_token":"T0K")"), "<21 characters, not JSON>");
}

TEST(YarvBaseData, StampsInstancesAndReadsThroughTheJsonFacade) {
    // Must be read before the first object is made. Reading uses no number up: fresh gets next and
    // second gets next + 1.
    const int64_t next = YarvBaseData::nextInstance();
    YarvBaseData fresh;
    EXPECT_EQ(fresh.DataToString(), "{\n  \"data_ins_key\": \"" + std::to_string(next) + "\"\n}");
    YarvBaseData second;
    EXPECT_EQ(second.GetData("data_ins_key"), std::to_string(next + 1));

    fresh.SetData("flag", true);
    fresh.SetData("n", 42);
    fresh.SetData("nul", std::nullopt);
    fresh.SetData("data_ins_key", "kept in place");
    EXPECT_TRUE(fresh.GetBool("flag"));
    EXPECT_EQ(fresh.GetInt("n"), 42);
    EXPECT_EQ(fresh.GetInt("absent"), 0);
    EXPECT_EQ(fresh.GetData("nul"), "");
    EXPECT_EQ(fresh.attMap().begin().key(), "data_ins_key");
    EXPECT_TRUE(fresh.attMap()["nul"].is_null());

    YarvBaseData copy;
    copy.copyData(fresh);
    EXPECT_EQ(copy.DataToString(), fresh.DataToString());

    copy.StringToData("");
    EXPECT_EQ(copy.DataToString(), "{}");
    copy.StringToData(R"({"a":"x","b":3})");
    EXPECT_EQ(copy.GetData("b"), "3");
    // Parsing replaces the whole content and stamps no new instance number.
    EXPECT_FALSE(copy.attMap().contains("data_ins_key"));
    EXPECT_THROW(copy.StringToData("[1]"), engine::Exception);
    EXPECT_THROW(copy.StringToData("{bad"), engine::Exception);
    copy.SetData("word", "abc");
    EXPECT_THROW(copy.GetInt("word"), engine::FormatException);
}
