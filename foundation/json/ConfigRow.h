#pragma once
// One row of a configuration table: title -> cell. A row filled by its table refers to the table's
// cells (no copy, nothing allocated per row) and is valid until the table refills it; a row built
// with Add owns its cells.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "foundation/json/CellValue.h"

namespace YarvGame::Json {

class ConfigTable;
struct TitleIndex;

// Type tags for Get<T>: a JSON array node, a JSON object node.
struct JsonArray {};
struct JsonObject {};

class ConfigRow {
public:
    ConfigRow();
    ~ConfigRow();
    ConfigRow(const ConfigRow&) = delete;
    ConfigRow& operator=(const ConfigRow&) = delete;

    // Get<CellValue>: the cell, or null when absent or null.
    const CellValue* Item(std::string_view key) const;
    const CellValue* operator[](std::string_view key) const { return Item(key); }

    // DuplicateKeyException when the title is present.
    void Add(const std::string& key, CellValue value);
    bool Contains(std::string_view key) const;
    void Clear();
    size_t Count() const;
    // Titles in order, with their cells.
    std::vector<std::pair<std::string, const CellValue*>> Entries() const;

    // The typed read. T = int64_t gives the integer (0 when absent; any other kind logs
    // "Cast {0} to {1} : {2}" and gives 0). T = std::string gives the text (as a view valid as long
    // as the row is), JsonArray / JsonObject / CellValue a pointer valid as long as the row is; each
    // gives nothing when absent or null, and a cell of another kind logs the cast message and gives
    // nothing.
    template <typename T>
    auto Get(std::string_view key) const {
        if constexpr (std::is_same_v<T, int64_t>) {
            return GetInt64(key);
        } else if constexpr (std::is_same_v<T, std::string>) {
            return GetTextPtr(key);
        } else if constexpr (std::is_same_v<T, JsonArray>) {
            return GetNodePtr(key, true);
        } else if constexpr (std::is_same_v<T, JsonObject>) {
            return GetNodePtr(key, false);
        } else {
            static_assert(std::is_same_v<T, CellValue>,
                          "Get<T> reads int64_t, std::string, JsonArray, JsonObject or CellValue");
            return Item(key);
        }
    }

    // 0 for an absent or null cell; otherwise the standard numeric conversion (OverflowException,
    // FormatException, InvalidCastException reach the caller).
    int GetInt(std::string_view key) const;
    // The empty text for an absent or null cell; logs "GetString Error:" and gives the empty text
    // when the text cannot be formed.
    std::string GetString(std::string_view key) const;
    // The array's elements as plain values; null (and " Can't convert to array." logged) otherwise.
    std::optional<std::vector<CellValue>> GetList(std::string_view key) const;

private:
    friend class ConfigTable;
    // Refers to `cells` under the titles of `index`; the caller checked the row against the titles.
    void Bind(const TitleIndex* index, const CellValue* cells);
    void Materialize();
    const CellValue* Find(std::string_view key) const;
    int64_t GetInt64(std::string_view key) const;
    std::optional<std::string_view> GetTextPtr(std::string_view key) const;
    const JsonNode* GetNodePtr(std::string_view key, bool array) const;

    ConfigRowMap _dict;
    const TitleIndex* index_ = nullptr;
    const CellValue* cells_ = nullptr;
};

// Converts a cell the way GetInt does (null -> 0).
int CellToInt32(const CellValue& cell);

}  // namespace YarvGame::Json
