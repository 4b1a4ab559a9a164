/*
 * Serves the rows of a table document by position or by id. Row 0 of _datas holds the titles, so
 * the public index idx means _datas row idx + 1. ResetData installs the rows and finds the id
 * column; until it has run, Count is 0 and id lookups find nothing. The title index is built on
 * the first row read and kept until the next ResetData. GetRow and GetRowByIndex copy cells into a
 * separate map, while UseRow, UseRowByIndex and Iterate rebind one shared row, so a later call
 * replaces what an earlier one returned.
 */
#include "foundation/json/ConfigTable.h"

#include "engine/common/Exceptions.h"
#include "engine/common/Format.h"
#include "engine/log/Log.h"

namespace YarvGame::Json {
namespace {

[[noreturn]] void outOfRange() {
    throw engine::ArgumentOutOfRangeException(
        "Index was out of range. Must be non-negative and less than the size of the collection.");
}

// The view's own operator[] does not check bounds, and a row may be shorter than the title row.
const CellValue& cellAt(RowView row, size_t j) {
    if (j >= row.size()) outOfRange();
    return row[j];
}

// The count is taken on the first step and then kept, so resetting the table to fewer rows during
// a loop makes a later step throw. Enumerators of one table share its single row: a nested loop
// over the same table overwrites the outer loop's row.
class TableEnumerator final : public ConfigRowEnumerator {
public:
    explicit TableEnumerator(ConfigTable* table) : table_(table) {}
    bool MoveNext() override {
        if (count_ < 0) count_ = table_->Count();
        if (next_ >= count_) {
            current_ = nullptr;
            return false;
        }
        current_ = &table_->UseRowByIndex(next_++);
        return true;
    }

private:
    ConfigTable* table_;
    int count_ = -1;
    int next_ = 0;
};

}  // namespace

ConfigTable::ConfigTable() : _row(std::make_unique<ConfigRow>()) {}
ConfigTable::~ConfigTable() = default;

bool ConfigTable::ResetData(Rows rows) {
    // The shared row and the title index refer to the rows being replaced.
    _row->Clear();
    index_.reset();
    _title = RowView();
    _hasTitle = false;
    _datas = std::move(rows);
    // The old rows are already gone here, so an empty document throws and leaves a table whose
    // Count is 0.
    if (_datas->empty()) outOfRange();
    _title = (*_datas)[0];
    _hasTitle = true;
    _CheckColCount();
    for (size_t p = 0; p < _title.size(); ++p) {
        const CellValue& t = _title[p];
        // The loop stops at the first id title, so titles to its right are not checked here. With
        // an integer title after it, ResetData still returns true, and the cast error appears when
        // a row is read.
        if (!t.IsNull() && !t.Text()) {
            throw engine::InvalidCastException(
                engine::Format("Unable to cast object of type '{0}' to type 'String'.", t.TypeName()));
        }
        if (t.Text() && *t.Text() == IdKey) {
            _idIndex = static_cast<int>(p);
            return true;
        }
    }
    engine::Log::Error("数据表中没有id列！！");
    return false;
}

// Reports mismatched rows without rejecting them. A short row throws once it is read by title; in
// a longer one the extra cells are ignored.
void ConfigTable::_CheckColCount() const {
    if (!_datas || !_hasTitle) return;
    const size_t titles = _title.size();
    // A table of millions of short rows must not become millions of lines: the first few say where, a count
    // says how many.
    constexpr size_t kRowsNamed = 10;
    size_t bad = 0;
    for (size_t p = 1; p < _datas->size(); ++p) {
        const size_t cells = (*_datas)[p].size();
        // The increment sits before the limit test, so bad rows past the tenth are still counted:
        // 25 of them give ten lines and a closing line with 25.
        if (cells != titles && ++bad <= kRowsNamed) {
            engine::Log::Error(engine::Format("表格第{0}行数据出错，标题数：{1}，列数：{2}", p, titles, cells));
        }
    }
    if (bad > kRowsNamed) engine::Log::Error(engine::Format("表格共{0}行数据出错，只列出前{1}行", bad, kRowsNamed));
}

int ConfigTable::Count() const {
    if (!_datas || _datas->empty()) return 0;
    return static_cast<int>(_datas->size() - 1);
}

// The scan does not stop at a match, so the last duplicate wins: ids 7, 9, 7 give index 2 for 7.
// No match gives -1 - 1 = -2, the same as having no data, so callers test for a negative result.
// An id cell that cannot be converted throws even if a match came earlier.
int ConfigTable::IndexOf(int id) const {
    int match = -1;
    if (!_datas) return -2;
    for (size_t p = 1; p < _datas->size(); ++p) {
        if (CellToInt32(cellAt((*_datas)[p], static_cast<size_t>(_idIndex))) == id) match = static_cast<int>(p);
    }
    return match - 1;
}

// The keys are views into the title cells, so the index must be dropped whenever the rows are
// replaced. Bad titles are recorded here and thrown by CheckRowReadable.
const TitleIndex& ConfigTable::Index() const {
    if (index_) return *index_;
    auto index = std::make_unique<TitleIndex>();
    const RowView titles = _title;
    index->keys.resize(titles.size());
    index->columns.reserve(titles.size());
    for (size_t j = 0; j < titles.size(); ++j) {
        const CellValue& t = titles[j];
        TitleIndex::Problem problem = TitleIndex::Problem::None;
        std::string text;
        if (t.IsNull()) {
            problem = TitleIndex::Problem::Null;
        } else if (!t.Text()) {
            problem = TitleIndex::Problem::NotText;
            text = t.TypeName();
        } else {
            std::string_view key = *t.Text();
            index->keys[j] = key;
            // A repeated title keeps its first column; emplace leaves the existing entry alone and
            // reports the duplicate.
            if (!index->columns.emplace(key, j).second) {
                problem = TitleIndex::Problem::Duplicate;
                text = std::string(key);
            }
        }
        // The leftmost problem is kept, being the one a left-to-right read would meet first.
        if (problem != TitleIndex::Problem::None && index->problemAt == SIZE_MAX) {
            index->problemAt = j;
            index->problem = problem;
            index->problemText = std::move(text);
        }
    }
    index_ = std::move(index);
    return *index_;
}

// Picks the error that reading the row from left to right would hit first. With 3 titles and 2
// cells, shortAt is 2. A duplicate title at 1 is reported as a duplicate; at 2 the missing cell is
// reported, since a key is added after its cell is read. A non-text title at 2 still gives the
// cast error.
void ConfigTable::CheckRowReadable(const TitleIndex& index, RowView row) const {
    const size_t titles = index.keys.size();
    const size_t shortAt = row.size() < titles ? row.size() : SIZE_MAX;
    const size_t problemAt = index.problemAt;
    if (shortAt == SIZE_MAX && problemAt == SIZE_MAX) return;
    // Titles are read before their cell, keys are added after it.
    const bool titleFirst =
        problemAt < shortAt || (problemAt == shortAt && index.problem == TitleIndex::Problem::NotText);
    // Also covers a short row under good titles: problemAt is then SIZE_MAX, so the switch below
    // is not reached without a problem.
    if (!titleFirst) outOfRange();
    switch (index.problem) {
        case TitleIndex::Problem::NotText:
            throw engine::InvalidCastException("Unable to cast object of type '" + index.problemText +
                                               "' to type 'String'.");
        case TitleIndex::Problem::Null: throw engine::ArgumentNullException("Value cannot be null. (Parameter 'key')");
        case TitleIndex::Problem::Duplicate:
            throw engine::DuplicateKeyException("An item with the same key has already been added. Key: " +
                                                index.problemText);
        case TitleIndex::Problem::None: break;
    }
}

void ConfigTable::CheckIndex(int idx) const {
    if (idx < 0 || idx >= Count()) outOfRange();
}

std::optional<ConfigRowMap> ConfigTable::GetRow(int id) const {
    int idx = IndexOf(id);
    if (idx < 0) return std::nullopt;
    return GetRowByIndex(idx);
}

// The copied cells hold their own block references, so the map stays valid after ResetData.
ConfigRowMap ConfigTable::GetRowByIndex(int idx) const {
    CheckIndex(idx);
    const RowView row = (*_datas)[static_cast<size_t>(idx) + 1];
    const TitleIndex& index = Index();
    CheckRowReadable(index, row);
    ConfigRowMap map;
    map.reserve(index.keys.size());
    for (size_t j = 0; j < index.keys.size(); ++j) map.emplace(std::string(index.keys[j]), row[j]);
    return map;
}

ConfigRow* ConfigTable::UseRow(int id) {
    int idx = IndexOf(id);
    if (idx < 0) return nullptr;
    return &UseRowByIndex(idx);
}

ConfigRow& ConfigTable::UseRowByIndex(int idx) {
    CheckIndex(idx);
    // Clearing before the row check means that an unreadable row leaves the shared row empty
    // instead of showing the previous one. An index out of range throws earlier and leaves it as
    // it was.
    _row->Clear();
    const RowView row = (*_datas)[static_cast<size_t>(idx) + 1];
    const TitleIndex& index = Index();
    CheckRowReadable(index, row);
    _row->Bind(&index, row.data());
    return *_row;
}

// An index out of range gives 0, which a null id cell also gives. A row too short to reach the id
// column still throws.
int ConfigTable::GetId(int idx) const {
    if (idx < 0 || idx >= Count()) return 0;
    return CellToInt32(cellAt((*_datas)[static_cast<size_t>(idx) + 1], static_cast<size_t>(_idIndex)));
}

ConfigRowSequence ConfigTable::Iterate() {
    // The sequence keeps a plain pointer to the table, so the table must outlive it and its
    // enumerators.
    return ConfigRowSequence([this] { return std::make_unique<TableEnumerator>(this); });
}

}  // namespace YarvGame::Json
