/*
 * Checks how JSON text made of a title row and data rows becomes a table, and how its cells are
 * then read by title. Parsing finds the id column and reports rows of the wrong length, while
 * faults in titles or short rows may surface only when a row is read. Reading through UseRow,
 * UseRowByIndex or Iterate refills one shared row, so an earlier reference shows the latest data;
 * GetRow and GetRowByIndex give separate maps. Typed reads differ in strictness: Get wants the
 * stored kind, GetInt and GetString convert. The last tests cover cell lifetime, copying and use
 * from several threads.
 */
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/common/Exceptions.h"
#include "engine/log/Log.h"
#include "foundation/json/JsonManager.h"

using namespace YarvGame::Json;
using engine::LogLevel;

namespace {

// A null result is recorded as a failure but does not stop the test, so callers should pass text
// that parses.
std::unique_ptr<ConfigTable> table(const char* json) {
    auto t = JsonManager::Parse2Table(json);
    EXPECT_NE(t, nullptr) << json;
    return t;
}

TEST(ConfigTable, TitleRowOnly) {
    auto t = table(R"([["id","name"]])");
    EXPECT_EQ(t->Count(), 0);
    // An index without a data row gives 0 and no exception, so 0 alone does not prove that a row
    // exists.
    EXPECT_EQ(t->GetId(0), 0);
    EXPECT_FALSE(t->GetRow(1).has_value());
    int steps = 0;
    for (ConfigRow& r : t->Iterate()) {
        (void)r;
        ++steps;
    }
    EXPECT_EQ(steps, 0);
}

// Both rows have id 5. Lookup by id gives index 1, the later row, while GetId(0) still shows that
// the earlier one is kept.
TEST(ConfigTable, IdColumnAnywhereAndTheLastMatchWins) {
    auto t = table(R"([["name","id"],["a",5],["b",5]])");
    EXPECT_EQ(t->IdIndex(), 1);
    EXPECT_EQ(t->IndexOf(5), 1);
    // An unknown id gives -2, not the usual -1; UseRow turns that into a null pointer.
    EXPECT_EQ(t->IndexOf(6), -2);
    EXPECT_EQ(t->UseRow(6), nullptr);
    auto row = t->GetRow(5);
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(*row->at("name").Text(), "b");
    EXPECT_EQ(t->GetId(0), 5);
    EXPECT_EQ(t->GetId(-1), 0);
    EXPECT_EQ(t->GetId(2), 0);
}

// The ids convert as GetInt does: 2.5 rounds to the even 2, the text "7" gives 7, null gives 0 and
// true gives 1.
TEST(ConfigTable, IdsConvertLikeGetInt) {
    auto t = table(R"([["id"],[1],[2.5],["7"],[null],[true]])");
    EXPECT_EQ(t->GetId(0), 1);
    EXPECT_EQ(t->GetId(1), 2);  // half to even
    EXPECT_EQ(t->GetId(2), 7);
    EXPECT_EQ(t->GetId(3), 0);
    EXPECT_EQ(t->GetId(4), 1);
    // The null id of the fourth row counts as 0, so a search for 0 finds that row at index 3.
    EXPECT_EQ(t->IndexOf(0), 3);
}

// Row numbers in the messages start at 1 for the first data row, while row indexes start at 0:
// message row 1 is index 0 here.
TEST(ConfigTable, ShortRowIsReportedKeptAndFailsWhenRead) {
    engine::ScopedLogCapture cap;
    auto t = table(R"([["id","a","b"],[1,2],[2,3,4],[3,4,5,6]])");
    EXPECT_TRUE(cap->Contains(LogLevel::Error, "表格第1行数据出错，标题数：3，列数：2"));
    EXPECT_TRUE(cap->Contains(LogLevel::Error, "表格第3行数据出错，标题数：3，列数：4"));
    EXPECT_EQ(cap->Count(LogLevel::Error), 2u);
    EXPECT_EQ(t->Count(), 3);
    // Three titles but two cells: filling the row reaches for a third cell and throws, though the
    // table itself loaded and counts the row.
    EXPECT_THROW(t->UseRowByIndex(0), engine::ArgumentOutOfRangeException);
    EXPECT_THROW(t->GetRowByIndex(0), engine::ArgumentOutOfRangeException);
    EXPECT_EQ(t->UseRowByIndex(1).GetInt("b"), 4);
    // The extra cell of a longer row is never read.
    EXPECT_EQ(t->UseRowByIndex(2).Count(), 3u);
    EXPECT_EQ(t->GetRowByIndex(2).size(), 3u);
}

// A small download of countless short rows: the first ten named as before, then one line with the count.
TEST(ConfigTable, ManyShortRowsLogTheFirstTenAndACount) {
    std::string json = R"([["id","a"])";
    // Rows with i divisible by 4 lack their second cell: 1000 of the 4000.
    for (int i = 0; i < 4000; ++i) json += i % 4 ? ",[1,2]" : ",[1]";
    json += "]";
    engine::ScopedLogCapture cap;
    auto t = JsonManager::Parse2Table(json);
    ASSERT_NE(t, nullptr);
    const auto errors = cap->Texts(LogLevel::Error);
    ASSERT_EQ(errors.size(), 11u) << (errors.empty() ? "" : errors[0]);
    EXPECT_EQ(errors[0], "表格第1行数据出错，标题数：2，列数：1");
    // Short rows are numbers 1, 5, 9 and so on, so the tenth is 1 + 9 * 4 = 37.
    EXPECT_EQ(errors[9], "表格第37行数据出错，标题数：2，列数：1");
    EXPECT_EQ(errors[10], "表格共1000行数据出错，只列出前10行");
    EXPECT_EQ(t->Count(), 4000);
}

TEST(ConfigTable, RowIndexOutsideTheRangeFails) {
    auto t = table(R"([["id"],[1]])");
    // With one data row only index 0 is valid; 1 is the first index past the end.
    for (int idx : {-1, 1, 100}) {
        EXPECT_THROW(t->UseRowByIndex(idx), engine::ArgumentOutOfRangeException) << idx;
        EXPECT_THROW(t->GetRowByIndex(idx), engine::ArgumentOutOfRangeException) << idx;
    }
}

TEST(ConfigTable, MissingIdColumn) {
    engine::ScopedLogCapture cap;
    auto t = table(R"([["key","value"],[1,2]])");
    EXPECT_TRUE(cap->Contains(LogLevel::Error, "数据表中没有id列！！"));
    // Without an id title the index falls back to column 0, so the "key" cell 1 serves as the id.
    // The table stays usable and the fault is only logged.
    EXPECT_EQ(t->IdIndex(), 0);
    EXPECT_EQ(t->GetId(0), 1);
    EXPECT_EQ(t->UseRowByIndex(0).GetInt("value"), 2);
}

// Ids are read by column position, so they work despite the repeated title. Building a row keyed
// by title meets "x" twice and throws.
TEST(ConfigTable, DuplicateTitlesFailOnlyWhenARowIsRead) {
    auto t = table(R"([["id","x","x"],[4,1,2]])");
    EXPECT_EQ(t->Count(), 1);
    EXPECT_EQ(t->GetId(0), 4);
    EXPECT_EQ(t->IndexOf(4), 0);
    EXPECT_THROW(t->UseRowByIndex(0), engine::DuplicateKeyException);
    EXPECT_THROW(t->GetRow(4), engine::DuplicateKeyException);
}

TEST(ConfigTable, BadTitles) {
    engine::ScopedLogCapture cap;
    // A non-text title before "id" fails the whole table.
    EXPECT_EQ(JsonManager::Parse2Table(R"([[1,"id"],[1,2]])"), nullptr);
    EXPECT_TRUE(cap->Contains(LogLevel::Error, "InvalidCastException"));
    // After "id" it is only met when a row is read; a null title is no key either.
    auto t = table(R"([["id",3],[1,2]])");
    EXPECT_EQ(t->GetId(0), 1);
    EXPECT_THROW(t->UseRowByIndex(0), engine::InvalidCastException);
    auto n = table(R"([[null,"id"],[1,2]])");
    // The search for "id" passes over a null title, unlike the number above, and finds column 1.
    EXPECT_EQ(n->IdIndex(), 1);
    EXPECT_THROW(n->UseRowByIndex(0), engine::ArgumentNullException);
}

TEST(ConfigTable, SharedRowIsOneObjectRefilledByEveryCall) {
    auto t = table(R"([["id","name"],[1,"a"],[2,"b"]])");
    ConfigRow& first = t->UseRowByIndex(0);
    ConfigRow& second = t->UseRowByIndex(1);
    // The second call refilled the object that first refers to, so first now reads "b". Copy
    // values out before asking for another row.
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(first.GetString("name"), "b");
    std::vector<std::string> names;
    ConfigRow* seen = nullptr;
    for (ConfigRow& r : t->Iterate()) {
        // On the second step the address must equal the one from the first step.
        if (seen) {
            EXPECT_EQ(seen, &r);
        }
        seen = &r;
        names.push_back(r.GetString("name"));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b"}));
    // A map from GetRowByIndex is the caller's own.
    auto map = t->GetRowByIndex(0);
    t->UseRowByIndex(1);
    EXPECT_EQ(*map.at("name").Text(), "a");
}

// An enumerator keeps its own position, but the row it hands out belongs to the table. Current is
// null once the rows have run out.
TEST(ConfigTable, IterateCountsAtTheFirstStepAndCannotRestart) {
    auto t = table(R"([["id"],[1],[2]])");
    auto seq = t->Iterate();
    auto e = seq.GetEnumerator();
    ASSERT_TRUE(e->MoveNext());
    EXPECT_EQ(e->Current()->GetInt("id"), 1);
    EXPECT_THROW(e->Reset(), engine::NotSupportedException);
    auto other = seq.GetEnumerator();  // independent, but it refills the same shared row
    ASSERT_TRUE(other->MoveNext());
    // The other enumerator has just put row 1 back into the shared row. This step moves e to its
    // own second row and refills it with id 2.
    EXPECT_TRUE(e->MoveNext());
    EXPECT_EQ(e->Current()->GetInt("id"), 2);
    EXPECT_FALSE(e->MoveNext());
    EXPECT_EQ(e->Current(), nullptr);
}

TEST(ConfigRow, TypedReadsOfAnInteger) {
    engine::ScopedLogCapture cap;
    auto t = table(R"([["id","v"],[1,7]])");
    ConfigRow& r = t->UseRowByIndex(0);
    EXPECT_EQ(r.Get<int64_t>("v"), 7);
    EXPECT_EQ(r.GetInt("v"), 7);
    EXPECT_EQ(r.GetString("v"), "7");
    EXPECT_EQ(cap->Count(LogLevel::Error), 0u);
    // Get does not convert: an integer asked for as text gives no value and logs the cast, whereas
    // GetString above gave "7" without logging.
    EXPECT_FALSE(r.Get<std::string>("v").has_value());
    EXPECT_TRUE(cap->Contains(LogLevel::Error, "Cast Int64 to String : 7"));
}

TEST(ConfigRow, TypedReadsOfADouble) {
    engine::ScopedLogCapture cap;
    auto t = table(R"([["id","v","w"],[1,7.0,2.5]])");
    ConfigRow& r = t->UseRowByIndex(0);
    // The literal 7.0 is stored as a double, so Get for an integer logs and gives 0 even though
    // the value is whole. GetInt converts it.
    EXPECT_EQ(r.Get<int64_t>("v"), 0);
    EXPECT_TRUE(cap->Contains(LogLevel::Error, "Cast Double to Int64 : 7"));
    EXPECT_EQ(r.GetInt("v"), 7);
    EXPECT_EQ(r.GetInt("w"), 2);
    EXPECT_EQ(r.GetString("w"), "2.5");
}

TEST(ConfigRow, ConversionsAndTheirErrors) {
    // One row holds a cell of each kind, so the conversions can be compared side by side. Null and
    // absent cells read as 0, while text that is no number, and arrays, throw.
    auto t = table(R"([["id","t","big","bad","yes","no","nul","arr","obj"],
                       [1,"12",3000000000,"x1",true,false,null,[1,"a",[2]],{"k":1}]])");
    ConfigRow& r = t->UseRowByIndex(0);
    EXPECT_EQ(r.GetInt("t"), 12);
    // 3000000000 is above 2147483647, the largest 32-bit int, and throws instead of wrapping.
    EXPECT_THROW(r.GetInt("big"), engine::OverflowException);
    EXPECT_THROW(r.GetInt("bad"), engine::FormatException);
    EXPECT_THROW(r.GetInt("arr"), engine::InvalidCastException);
    EXPECT_EQ(r.GetInt("yes"), 1);
    EXPECT_EQ(r.GetInt("no"), 0);
    EXPECT_EQ(r.GetInt("nul"), 0);
    EXPECT_EQ(r.GetInt("absent"), 0);
    EXPECT_EQ(r.GetString("yes"), "True");
    EXPECT_EQ(r.GetString("no"), "False");
    EXPECT_EQ(r.GetString("nul"), "");
    EXPECT_EQ(r.GetString("obj"), "{\n  \"k\": 1\n}");
    // Item gives null for a null cell although the key exists; Contains tells such a cell from an
    // absent one.
    EXPECT_EQ(r.Item("nul"), nullptr);
    EXPECT_TRUE(r.Contains("nul"));
    EXPECT_FALSE(r.Contains("absent"));
    ASSERT_NE(r.Get<JsonObject>("obj"), nullptr);
    EXPECT_EQ(r.Get<JsonArray>("arr")->size(), 3u);
}

// GetList keeps each element's own kind, nulls and nested arrays included, so a mixed list is no
// error.
TEST(ConfigRow, GetListAndItsMessages) {
    auto t = table(R"([["id","arr","num"],[1,[1,2.5,"a",null,[3]],4]])");
    ConfigRow& r = t->UseRowByIndex(0);
    {
        engine::ScopedLogCapture cap;
        auto list = r.GetList("arr");
        ASSERT_TRUE(list.has_value());
        ASSERT_EQ(list->size(), 5u);
        EXPECT_EQ(*(*list)[0].Int64(), 1);
        EXPECT_EQ(*(*list)[1].Double(), 2.5);
        EXPECT_EQ(*(*list)[2].Text(), "a");
        EXPECT_TRUE((*list)[3].IsNull());
        EXPECT_EQ((*list)[4].kind(), CellValue::Kind::Array);
        EXPECT_EQ(cap->Count(LogLevel::Error), 0u);
    }
    {
        engine::ScopedLogCapture cap;
        EXPECT_FALSE(r.GetList("missing").has_value());
        // A missing key logs one line. A cell of the wrong kind, tested below, logs the failed
        // cast first and then this same message.
        EXPECT_EQ(cap->Texts(LogLevel::Error), std::vector<std::string>{"missing Can't convert to array."});
        EXPECT_EQ(r.GetString("missing"), "");
        // Still 1: GetString on a missing key gives an empty text without logging.
        EXPECT_EQ(cap->Count(LogLevel::Error), 1u);
    }
    {
        engine::ScopedLogCapture cap;
        EXPECT_FALSE(r.GetList("num").has_value());
        auto texts = cap->Texts(LogLevel::Error);
        ASSERT_EQ(texts.size(), 2u);
        EXPECT_EQ(texts[0], "Cast Int64 to JsonArray : 4");
        EXPECT_EQ(texts[1], "num Can't convert to array.");
    }
}

TEST(ConfigRow, OwnRowsAddAndRefuseDuplicates) {
    ConfigRow row;
    row.Add("a", CellValue(int64_t{1}));
    row.Add("b", CellValue("x"));
    EXPECT_THROW(row.Add("a", CellValue()), engine::DuplicateKeyException);
    EXPECT_EQ(row.Count(), 2u);
    EXPECT_EQ(row.GetString("b"), "x");
    row.Clear();
    EXPECT_FALSE(row.Contains("a"));

    // Adding to a row filled by a table copies its cells first.
    auto t = table(R"([["id","n"],[1,"v"]])");
    ConfigRow& shared = t->UseRowByIndex(0);
    // The table's cells must survive the first Add, and their titles must still count as taken, as
    // the refused "n" shows.
    shared.Add("extra", CellValue(true));
    EXPECT_EQ(shared.GetString("n"), "v");
    EXPECT_EQ(shared.GetString("extra"), "True");
    EXPECT_THROW(shared.Add("n", CellValue()), engine::DuplicateKeyException);
}

}  // namespace

namespace {

// The table is destroyed at the end of the inner block, so map, name and nested must keep their
// data alive themselves, including the nested nodes that are read only afterwards.
TEST(CellValue, CopiesOutliveTheirTable) {
    ConfigRowMap map;
    CellValue name, nested;
    {
        auto t = table(R"([["id","name","nested"],[1,"第一",{"a":[1,2]}],[2,"b",[3]]])");
        map = t->GetRowByIndex(0);
        ConfigRow& row = t->UseRowByIndex(1);
        name = *row.Item("name");
        nested = *row.Item("nested");
    }
    EXPECT_EQ(*map.at("name").Text(), "第一");
    EXPECT_EQ(map.at("nested").Node()->at("a").size(), 2u);
    EXPECT_EQ(*name.Text(), "b");
    EXPECT_EQ(nested.ToText(), "[\n  3\n]");
    CellValue again = nested;
    // Clearing one copy must leave the other intact, so again still holds the array.
    nested = CellValue();
    EXPECT_EQ(again.kind(), CellValue::Kind::Array);
}

// The copy is taken before the move and must not depend on either a or moved. Replacing the moved
// rows drops the old ones, yet the copy still reads "x" and can fill a table.
TEST(CellValue, RowsCopyAndMoveKeepTheirCells) {
    Rows a = JsonManager::ParseRows(R"([["id","t"],[1,"x"]])");
    Rows copy = a;
    Rows moved = std::move(a);
    moved = Rows{{CellValue("id")}, {CellValue(int64_t{5})}};
    EXPECT_EQ(*copy[1][1].Text(), "x");
    EXPECT_EQ(moved.size(), 2u);
    // Two rows have indexes 0 and 1, so 2 is one past the end.
    EXPECT_THROW(moved.at(2), engine::ArgumentOutOfRangeException);
    ConfigTable t;
    EXPECT_TRUE(t.ResetData(std::move(copy)));
    EXPECT_EQ(t.UseRowByIndex(0).GetString("t"), "x");
}

TEST(CellValue, NodesAreBuiltOnceEvenFromSeveralThreads) {
    auto t = table(R"([["id","n"],[1,{"deep":{"list":[1,2,3]}}]])");
    const CellValue* cell = t->UseRowByIndex(0).Item("n");
    std::vector<const JsonNode*> seen(4, nullptr);
    std::vector<std::thread> threads;
    // Each thread writes only its own slot, and the joins come before the slots are read. Equal
    // pointers show that the calls got the same node, not one per thread.
    for (int i = 0; i < 4; ++i) threads.emplace_back([&, i] { seen[i] = cell->Node(); });
    for (auto& th : threads) th.join();
    for (const JsonNode* n : seen) EXPECT_EQ(n, seen[0]);
    EXPECT_EQ(seen[0]->at("deep").at("list").size(), 3u);
}

}  // namespace

namespace {

TEST(ConfigRow, GetStringLogsWhenTheTextCannotBeFormed) {
    ConfigRow row;
    // The byte FF never occurs in valid UTF-8, so the array cannot be written as text. GetString
    // must log that and give an empty text instead of throwing.
    row.Add("bad", CellValue::FromNode(std::make_shared<const JsonNode>(JsonNode::array({std::string("\xff")}))));
    engine::ScopedLogCapture cap;
    EXPECT_EQ(row.GetString("bad"), "");
    auto texts = cap->Texts(LogLevel::Error);
    ASSERT_EQ(texts.size(), 1u);
    // rfind with position 0 matches only at the start, so this tests the prefix and leaves the
    // rest of the message open.
    EXPECT_EQ(texts[0].rfind("GetString Error:", 0), 0u) << texts[0];
}

}  // namespace
