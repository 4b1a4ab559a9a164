#pragma once
// A configuration table: element 0 of the document is the title row, the rest are data rows whose
// cell j belongs to title j. One title must be "id"; ids are read as 32-bit integers, need not be
// unique (the last match wins) and are found by a linear scan.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "foundation/json/ConfigRow.h"
#include "foundation/json/ConfigRowSequence.h"

namespace YarvGame::Json {

// The titles of a table as keys, checked once per table.
struct TitleIndex {
    std::vector<std::string_view> keys;  // into the title cells
    std::unordered_map<std::string_view, size_t> columns;
    // The first title that cannot be a key: its position, and what is wrong with it.
    size_t problemAt = SIZE_MAX;
    enum class Problem { None, NotText, Null, Duplicate } problem = Problem::None;
    std::string problemText;
};

class ConfigTable {
public:
    static constexpr const char* IdKey = "id";

    ConfigTable();
    ~ConfigTable();
    ConfigTable(const ConfigTable&) = delete;
    ConfigTable& operator=(const ConfigTable&) = delete;

    // Keeps `rows`; returns whether the "id" column was found. An empty list throws
    // ArgumentOutOfRangeException, a non-text title at or before "id" InvalidCastException (the rows
    // stay stored either way).
    bool ResetData(Rows rows);

    int Count() const;
    int IndexOf(int id) const;
    std::optional<ConfigRowMap> GetRow(int id) const;
    // ArgumentOutOfRangeException outside 0..Count-1; DuplicateKeyException for repeated titles.
    ConfigRowMap GetRowByIndex(int idx) const;
    ConfigRow* UseRow(int id);
    ConfigRow& UseRowByIndex(int idx);
    int GetId(int idx) const;
    // The data rows in order through the shared row; the count is taken at the first step.
    ConfigRowSequence Iterate();

    const std::optional<Rows>& Datas() const { return _datas; }
    // The title row; empty before ResetData.
    RowView Title() const { return _title; }
    int IdIndex() const { return _idIndex; }
    ConfigRow& SharedRow() { return *_row; }

private:
    void _CheckColCount() const;
    const TitleIndex& Index() const;
    // Throws what reading data row `idx` into a map would throw, in title order.
    void CheckRowReadable(const TitleIndex& index, RowView row) const;
    void CheckIndex(int idx) const;

    std::optional<Rows> _datas;
    RowView _title;
    bool _hasTitle = false;
    int _idIndex = 0;
    std::unique_ptr<ConfigRow> _row;
    mutable std::unique_ptr<TitleIndex> index_;
};

}  // namespace YarvGame::Json
