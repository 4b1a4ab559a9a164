/*
 * Checks the JSON entry points: reading and writing records whose members are listed by macro,
 * reading files, and parsing configuration tables at once or lazily. Deserialize and
 * DeserializeFile throw on bad input, whereas Parse2Table logs the error and returns null.
 * ParseConfigRows does its parsing when an enumerator is first stepped, so its errors appear at
 * MoveNext. Its rows pass through one shared table, which the lazy test resets first to have a
 * known state.
 */
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/common/Exceptions.h"
#include "engine/log/Log.h"
#include "foundation/json/JsonManager.h"
#include "tests/support/TempDir.h"

using namespace YarvGame::Json;
using engine::LogLevel;

namespace demo {
struct Inner {
    int level = 0;
};
// The listed member names are also the JSON keys, so renaming a member changes the format read and
// written.
YARV_JSON_RECORD(Inner, level)

struct Notice {
    // These defaults differ from zero and empty where it matters, so a test can tell a member left
    // alone from one that was overwritten.
    std::string title = "untitled";
    int version = 1;
    double weight = 0.5;
    bool shown = false;
    std::vector<std::string> tags;
    Inner inner;
};
YARV_JSON_RECORD(Notice, title, version, weight, shown, tags, inner)

struct Maybe {
    std::optional<std::string> text;
    std::optional<int> count;
    std::optional<Inner> inner;
};
// Optional members can tell an absent or null key from an empty text or a zero, which the plain
// members above cannot.
YARV_JSON_RECORD(Maybe, text, count, inner)
}  // namespace demo

namespace {

TEST(JsonManager, RecordsRoundTripByMemberName) {
    demo::Notice n;
    n.title = "维护公告";
    n.version = 3;
    n.tags = {"a", "b"};
    n.inner.level = 9;
    const std::string text = JsonManager::Serialize(n);
    EXPECT_NE(text.find("\n  \"title\": \"维护公告\""), std::string::npos) << text;
    demo::Notice back = JsonManager::Deserialize<demo::Notice>(text);
    EXPECT_EQ(back.title, "维护公告");
    EXPECT_EQ(back.version, 3);
    EXPECT_EQ(back.tags, n.tags);
    EXPECT_EQ(back.inner.level, 9);
}

TEST(JsonManager, UnknownKeysAreIgnoredAndMissingMembersKeepDefaults) {
    // The text starts with a UTF-8 byte order mark, which must be skipped. A null title counts as
    // missing, so the default stays.
    auto n = JsonManager::Deserialize<demo::Notice>("\xEF\xBB\xBF{\"version\":4,\"other\":[1,2],\"title\":null}");
    EXPECT_EQ(n.version, 4);
    EXPECT_EQ(n.title, "untitled");
    EXPECT_EQ(n.weight, 0.5);
}

TEST(JsonManager, OptionalMembersTellAbsentFromEmptyAndKeepTheirChecks) {
    auto absent = JsonManager::Deserialize<demo::Maybe>(R"({"text": null})");
    EXPECT_FALSE(absent.text);
    EXPECT_FALSE(absent.count);
    EXPECT_FALSE(absent.inner);
    auto present = JsonManager::Deserialize<demo::Maybe>(R"({"text": "", "count": 7, "inner": {"level": 2}})");
    EXPECT_EQ(present.text, std::optional<std::string>(""));
    EXPECT_EQ(present.count, 7);
    ASSERT_TRUE(present.inner);
    EXPECT_EQ(present.inner->level, 2);
    // The value inside is checked as a plain member's would be.
    EXPECT_THROW(JsonManager::Deserialize<demo::Maybe>(R"({"count": 1e12})"), JsonException);
    // 99999999999 is written as an integer but exceeds the 32-bit range; 1e12 above is too large
    // in floating-point form.
    EXPECT_THROW(JsonManager::Deserialize<demo::Maybe>(R"({"count": 99999999999})"), JsonException);
    // No value writes null, and reads back as none.
    auto back = JsonManager::Deserialize<demo::Maybe>(JsonManager::Serialize(absent));
    EXPECT_FALSE(back.text);
    EXPECT_NE(JsonManager::Serialize(absent).find("\"text\": null"), std::string::npos);
}

TEST(JsonManager, NullOrEmptyDocumentsAndReaderErrors) {
    // An empty text, blanks alone or a lone byte order mark count as null and give the same
    // message. A null document is an error here, while a null member only keeps its default.
    for (const char* doc : {"null", "", "  \n", "\xEF\xBB\xBF"}) {
        try {
            JsonManager::Deserialize<std::vector<std::string>>(doc);
            FAIL() << doc;
        } catch (const engine::Exception& e) {
            EXPECT_STREQ(e.what(), "Json.Deserialize出错，得到null，请检查配置格式！！");
        }
    }
    EXPECT_THROW(JsonManager::Deserialize<demo::Notice>("{"), JsonException);
    EXPECT_THROW(JsonManager::Deserialize<demo::Notice>("[1]"), JsonException);
    EXPECT_THROW(JsonManager::Deserialize<demo::Notice>("{\"version\":\"x\"}"), JsonException);
    EXPECT_THROW(JsonManager::Deserialize<std::vector<std::string>>("[1]"), JsonException);
    // Numbers that do not fit their member are errors, not silent conversions.
    for (const char* doc : {"{\"version\":1e20}", "{\"version\":1.5}", "{\"version\":4294967296}",
                            "{\"version\":18446744073709551615}"}) {
        // Cut to 32 bits, 4294967296 (2^32) would become 0 and 18446744073709551615 (2^64 - 1)
        // would become -1, so a narrowing cast would hide both.
        EXPECT_THROW(JsonManager::Deserialize<demo::Notice>(doc), JsonException) << doc;
    }
    // An integer is accepted for a double member; the reverse, 1.5 for an int, was refused above.
    EXPECT_EQ(JsonManager::Deserialize<demo::Notice>("{\"weight\":2}").weight, 2.0);
    EXPECT_EQ(JsonManager::Deserialize<demo::Notice>("{\"version\":-7}").version, -7);
    EXPECT_EQ(JsonManager::Deserialize<std::vector<std::string>>("[]"), std::vector<std::string>{});
}

TEST(JsonManager, DocumentsNestedBeyondTheBoundAreRefusedBeforeAnyCopy) {
    // Builds depth opening marks, the inner text and as many closing marks: depth 2 with brackets
    // gives [[]].
    auto nested = [](size_t depth, char open, char close, const std::string& inner) {
        return std::string(depth, open) + inner + std::string(depth, close);
    };
    const size_t max = JsonManager::kMaxDepth;
    // At the bound a document is read and copied as usual.
    EXPECT_EQ(JsonManager::Deserialize<std::vector<JsonNode>>(nested(max, '[', ']', "")).size(), 1u);
    // The object inside counts as a level too: max - 1 arrays and one object reach the bound
    // exactly.
    EXPECT_NO_THROW(JsonManager::ParseNode(nested(max - 1, '[', ']', "{\"a\":1}")));
    // One level more, or a server's hundred thousand, is an error (a copy of such a node recurses per level).
    EXPECT_THROW(JsonManager::Deserialize<std::vector<JsonNode>>(nested(max + 1, '[', ']', "")), JsonException);
    EXPECT_THROW(JsonManager::Deserialize<std::vector<JsonNode>>(nested(110000, '[', ']', "")), JsonException);
    std::string objects;
    // The loop includes i == max, so it opens max + 1 objects, one over the bound; the next line
    // closes the same number.
    for (size_t i = 0; i <= max; ++i) objects += "{\"k\":";
    objects += "1" + std::string(max + 1, '}');
    EXPECT_THROW(JsonManager::ParseNode(objects), JsonException);
    // Brackets inside texts, escaped quotes among them, are no nesting.
    const std::string text = "[\"" + std::string(2000, '[') + "\\\"" + std::string(2000, '{') + "\"]";
    // 2000 brackets, one quote and 2000 braces make 4001 characters. Taking the escaped quote for
    // the end of the text would make the braces count as nesting.
    EXPECT_EQ(JsonManager::Deserialize<std::vector<std::string>>(text).at(0).size(), 4001u);
}

TEST(JsonManager, DeserializeFileLogsThePathThenTheError) {
    testsupport::TempDir dir;
    dir.Write("ok.json", "{\"version\":8}");
    dir.Write("bad.json", "{oops");
    EXPECT_EQ(JsonManager::DeserializeFile<demo::Notice>((dir / "ok.json").string()).version, 8);
    for (const char* name : {"bad.json", "missing.json"}) {
        engine::ScopedLogCapture cap;
        const std::string path = (dir / name).string();
        EXPECT_THROW(JsonManager::DeserializeFile<demo::Notice>(path), engine::Exception);
        auto texts = cap->Texts(LogLevel::Error);
        // The path comes first, so the log names the file before its error, whether the file is
        // malformed or absent. The exception still reaches the caller.
        ASSERT_EQ(texts.size(), 2u);
        EXPECT_EQ(texts[0], path);
    }
    engine::ScopedLogCapture cap;
    EXPECT_THROW(JsonManager::DeserializeFile<demo::Notice>((dir / "missing.json").string()),
                 engine::FileNotFoundException);
}

TEST(JsonManager, Parse2TableGivesNullForEveryBadDocument) {
    // The list mixes broken syntax with valid JSON of the wrong shape, such as an empty outer
    // array, an object, or a row that is a plain number.
    const char* bad[] = {"[]", "null", "", "{\"a\":1}", "[1,2]", "[[\"id\"],5]", "[[\"id\"],[1]", "not json", "7"};
    for (const char* doc : bad) {
        engine::ScopedLogCapture cap;
        EXPECT_EQ(JsonManager::Parse2Table(doc), nullptr) << doc;
        EXPECT_GE(cap->Count(LogLevel::Error), 1u) << doc;
    }
    engine::ScopedLogCapture cap;
    JsonManager::Parse2Table("null");
    EXPECT_TRUE(cap->Contains(LogLevel::Error, "Json.Deserialize出错，得到null，请检查配置格式！！"));
}

TEST(JsonManager, Parse2TableCellKinds) {
    auto t = JsonManager::Parse2Table(
        "\xEF\xBB\xBF[[\"id\",\"i\",\"d\",\"e\",\"s\",\"b\",\"n\",\"a\",\"o\",\"big\"],"
        "[1,-9007199254740993,1.25,1e2,\"中\",true,null,[1],{\"x\":[]},18446744073709551615]]");
    ASSERT_NE(t, nullptr);
    ConfigRow& r = t->UseRowByIndex(0);
    using K = CellValue::Kind;
    // A fraction or an exponent makes a number a double, so 1e2 is one although it is whole.
    // 18446744073709551615 does not fit a signed 64-bit integer and becomes a double as well. The
    // null cell "n" is checked separately, since Item gives null for it.
    const std::pair<const char*, K> kinds[] = {{"i", K::Int64}, {"d", K::Double}, {"e", K::Double}, {"s", K::Text},
                                               {"b", K::Bool},  {"a", K::Array},  {"o", K::Object}, {"big", K::Double}};
    for (const auto& [key, kind] : kinds) {
        ASSERT_TRUE(r.Contains(key)) << key;
        EXPECT_EQ(r.Item(key)->kind(), kind) << key;
    }
    // The magnitude is 2^53 + 1, which a double cannot hold exactly; equality shows the value
    // never passed through one.
    EXPECT_EQ(r.Get<int64_t>("i"), -9007199254740993);
    EXPECT_EQ(r.Item("n"), nullptr);
    EXPECT_EQ(r.GetString("e"), "100");
}

TEST(JsonManager, ParseConfigRowsIsLazyAndSharesOneRow) {
    auto seq = JsonManager::ParseConfigRows(R"([["id","v"],[1,"a"],[2,"b"]])");
    // Leaves the shared table with a title row and no data, so the two rows counted after the loop
    // come from parsing done while stepping.
    JsonManager::SharedTable().ResetData(Rows{{CellValue("id")}});
    EXPECT_EQ(JsonManager::SharedTable().Count(), 0);  // nothing parsed yet
    std::vector<std::string> seen;
    for (ConfigRow& row : seq) {
        // The row belongs to the shared table and is refilled at each step, so the loop copies the
        // text out.
        EXPECT_EQ(&row, &JsonManager::SharedTable().SharedRow());
        seen.push_back(row.GetString("v"));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(JsonManager::SharedTable().Count(), 2);

    // A second enumerator parses again and is independent of the first.
    auto a = seq.GetEnumerator();
    ASSERT_TRUE(a->MoveNext());
    EXPECT_THROW(a->Reset(), engine::NotSupportedException);
    auto b = seq.GetEnumerator();
    ASSERT_TRUE(b->MoveNext());
    // The first enumerator has already taken a row, yet b still gets both of its own before it
    // ends.
    ASSERT_TRUE(b->MoveNext());
    EXPECT_FALSE(b->MoveNext());
}

TEST(JsonManager, ParseConfigRowsErrorsReachTheStepper) {
    auto none = JsonManager::ParseConfigRows(R"([["key","value"],[1,2]])");
    {
        engine::ScopedLogCapture cap;
        auto e = none.GetEnumerator();
        // A missing id column is logged and ends the sequence at once, so its data row is not
        // handed out. Parse2Table, by contrast, still gives a usable table for such input.
        EXPECT_FALSE(e->MoveNext());
        EXPECT_TRUE(cap->Contains(LogLevel::Error, "数据表中没有id列！！"));
    }
    for (const char* doc : {"[]", "null", "{", "[[\"id\"],3]"}) {
        auto seq = JsonManager::ParseConfigRows(doc);
        auto e = seq.GetEnumerator();  // creating it reads nothing
        // The exception reaches whoever takes the first step, so a caller must guard the loop and
        // not just the call that creates the sequence.
        EXPECT_THROW(e->MoveNext(), engine::Exception) << doc;
    }
}

}  // namespace
