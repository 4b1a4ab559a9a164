// The table reader against a plain JSON tree of the same bytes: every cell has the kind and value the
// tree gives, nested nodes included, and whatever is not JSON anywhere in the document (deep inside
// a nested node too) is refused.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/log/Log.h"
#include "foundation/json/JsonManager.h"

using namespace YarvGame::Json;

namespace {

// The cell the reader is expected to give for one element of the plain tree.
void expectCellMatches(const CellValue& cell, const nlohmann::ordered_json& want, const std::string& where) {
    using V = nlohmann::json::value_t;
    // The tree picks the branch, so the cell must have the exact kind the tree implies, not merely
    // an equal value. A failed ASSERT in this helper returns from the helper only: it keeps a null
    // pointer from being dereferenced, while the calling loop goes on to the next cell.
    switch (want.type()) {
        case V::null: EXPECT_TRUE(cell.IsNull()) << where; break;
        case V::boolean:
            ASSERT_NE(cell.Bool(), nullptr) << where;
            EXPECT_EQ(*cell.Bool(), want.get<bool>()) << where;
            break;
        case V::number_integer:
            ASSERT_NE(cell.Int64(), nullptr) << where;
            EXPECT_EQ(*cell.Int64(), want.get<int64_t>()) << where;
            break;
        case V::number_unsigned:
            // The tree stores every integer written without a minus sign as unsigned, so plain
            // values such as 1 arrive here too. Up to 9223372036854775807 the cell must hold an
            // Int64. One more, 9223372036854775808, no longer fits and is expected as the nearest
            // double.
            if (want.get<uint64_t>() <= static_cast<uint64_t>(INT64_MAX)) {
                ASSERT_NE(cell.Int64(), nullptr) << where;
                EXPECT_EQ(*cell.Int64(), want.get<int64_t>()) << where;
            } else {
                ASSERT_NE(cell.Double(), nullptr) << where;
                EXPECT_EQ(*cell.Double(), static_cast<double>(want.get<uint64_t>())) << where;
            }
            break;
        case V::number_float:
            ASSERT_NE(cell.Double(), nullptr) << where;
            EXPECT_EQ(*cell.Double(), want.get<double>()) << where;
            break;
        case V::string:
            ASSERT_TRUE(cell.Text().has_value()) << where;
            EXPECT_EQ(*cell.Text(), want.get<std::string>()) << where;
            break;
        case V::array:
        case V::object:
            ASSERT_EQ(cell.kind(), want.is_array() ? CellValue::Kind::Array : CellValue::Kind::Object) << where;
            ASSERT_NE(cell.Node(), nullptr) << where;
            // One comparison covers the whole subtree, so a wrong kind or value at any depth shows
            // up here.
            EXPECT_EQ(*cell.Node(), want) << where;
            break;
        default: FAIL() << where;
    }
}

TEST(TableReader, CellsMatchAPlainTreeOfTheSameBytes) {
    // The rows stress different things: integer limits, exponents, escapes and surrogate pairs,
    // deep nesting, a repeated key, whitespace between tokens and a leading byte order mark. The
    // last document has rows of 1, 3, 0 and 2 cells, so ParseRows must keep each row's own length
    // and not the header's.
    const std::vector<std::string> docs = {
        R"([["id","a","b","c"],[1,-0,9223372036854775807,-9223372036854775808],[2,9223372036854775808,18446744073709551615,0.5]])",
        R"([["id","d"],[1,1e2],[2,-1.25E-3],[3,1.0]])",
        R"([["id","t"],[1,""],[2,"a\"b\\c\/d\n\t\u00e9\u4e00\ud83d\ude00"],[3,"一只怪物"],[4,"\u0000x"]])",
        R"([["id","b","n"],[1,true,null],[2,false,null]])",
        R"([["id","x"],[1,[]],[2,{}],[3,[1,[2,[3,{"k":[4.5,"s",null,true]}]]]],[4,{"a":1,"a":2,"b":{"c":"\u00e9"}}]])",
        " \r\n[ [ \"id\" , \"x\" ] ,\n\t[ 1 , [ 1 ,\n 2 , { \"k\" : \"v w\" , \"e\" : [ ] } ] ] ]\n",
        "\xEF\xBB\xBF[[\"id\"],[7]]",
        R"([["id"],[1,2,3],[],[[1],{"z":[]}]])",
    };
    for (const std::string& doc : docs) {
        SCOPED_TRACE(doc);
        Rows rows = JsonManager::ParseRows(doc);
        std::string_view plain = doc;
        // ParseRows gets the document with its three-byte mark, the tree only what follows it.
        // Both must then yield the rows ["id"] and [7]. Searching backwards from position 0 can
        // match only at the very start.
        if (plain.rfind("\xEF\xBB\xBF", 0) == 0) plain.remove_prefix(3);
        const auto tree = nlohmann::ordered_json::parse(plain);
        // Row and cell counts are asserted before indexing, since a shorter result would otherwise
        // be read past its end.
        ASSERT_EQ(rows.size(), tree.size());
        for (size_t p = 0; p < tree.size(); ++p) {
            ASSERT_EQ(rows[p].size(), tree[p].size()) << "row " << p;
            for (size_t j = 0; j < tree[p].size(); ++j) {
                expectCellMatches(rows[p][j], tree[p][j], "row " + std::to_string(p) + " cell " + std::to_string(j));
            }
        }
    }
}

TEST(TableReader, RefusesWhatIsNotJsonAnywhereInTheDocument) {
    // A fault inside a nested node counts as much as one in the outer table: bad literals,
    // escapes, separators and brackets, numbers too large for a double, and text after the closing
    // bracket. The last three documents are ordinary literals, not raw ones, so that \xff, \xc3
    // and \t become real bytes: two are invalid UTF-8, the third an unescaped control character.
    const char* docs[] = {
        R"([["id","n"],[1,[tru]]])",
        R"([["id","n"],[1,[1,2x]]])",
        R"([["id","n"],[1,{"a":nul}]])",
        R"([["id","n"],[1,{"a":"\q"}]])",
        R"([["id","n"],[1,{"a" 1}]])",
        R"([["id","n"],[1,{1:2}]])",
        R"([["id","n"],[1,[1 2]]])",
        R"([["id","n"],[1,[1,]]])",
        R"([["id","n"],[1,[1,2}]])",
        R"([["id","n"],[1,"x"]] [])",
        R"([["id","n"],[1,"x"]]])",
        R"([["id","n"],[1,"x"])",
        R"([["id","n"],[1,"x]])",
        R"([["id","n"],[1,01]])",
        R"([["id","n"],[1,1e999]])",
        R"([["id","n"],[1,[1e999]]])",
        // Integers beyond 64 bits are refused rather than silently rounded.
        R"([["id","n"],[1,12345678901234567890123]])",
        R"([["id","n"],[1,{"a":[12345678901234567890123]}]])",
        "[[\"id\",\"n\"],[1,\"\xff\"]]",
        "[[\"id\",\"n\"],[1,[\"\xc3\"]]]",
        "[[\"id\",\"n\"],[1,\"a\tb\"]]",
    };
    for (const char* doc : docs) {
        // A fresh capture for each document, so an error logged for an earlier one cannot satisfy
        // the check for this one.
        engine::ScopedLogCapture cap;
        EXPECT_EQ(JsonManager::Parse2Table(doc), nullptr) << doc;
        EXPECT_FALSE(cap->Texts(engine::LogLevel::Error).empty()) << doc;
    }
}

TEST(TableReader, ManyShortTextsOutgrowTheFirstGuessAndStayReadable) {
    // Empty texts take more room as entries than in the document.
    std::string doc = R"([["id","t"])";
    const int n = 20000;
    // Each row brings its own leading comma because the header is already in place. Row 0 becomes
    // ,[0,"0"] and row 1 becomes ,[1,""], so two rows in three hold an empty text.
    for (int i = 0; i < n; ++i)
        doc += ",[" + std::to_string(i) + (i % 3 == 0 ? ",\"" + std::to_string(i) + "\"]" : ",\"\"]");
    doc += "]";
    auto t = JsonManager::Parse2Table(doc);
    ASSERT_NE(t, nullptr);
    // The header is not counted, so row index i is also the row with id i, which the loop below
    // relies on.
    ASSERT_EQ(t->Count(), n);
    for (int i = 0; i < n; ++i) {
        ConfigRow& row = t->UseRowByIndex(i);
        // Every row is read only after the whole table is built, so texts stored early must
        // survive any later growth. ASSERT stops at the first bad row instead of reporting
        // thousands.
        ASSERT_EQ(row.GetString("t"), i % 3 == 0 ? std::to_string(i) : std::string()) << i;
    }
}

}  // namespace
