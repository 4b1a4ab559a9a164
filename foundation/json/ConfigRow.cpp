/*
 * Looks up the cells of one row by title and converts them for callers. A row is either bound,
 * with index_ and cells_ pointing into a table's storage, or owning, with its cells in _dict. Find
 * hides the difference, and the readers reach their cells through it. ConfigTable binds rows,
 * while Add first turns a bound row into an owning one. The typed reads log a mismatch of kind and
 * give a default, whereas GetInt converts and lets conversion errors out.
 */
#include "foundation/json/ConfigRow.h"

#include "engine/common/Convert.h"
#include "engine/common/Exceptions.h"
#include "engine/common/Format.h"
#include "engine/log/Log.h"
#include "foundation/json/ConfigRowSequence.h"
#include "foundation/json/ConfigTable.h"

namespace YarvGame::Json {
namespace {

// Forming the text of a nested node may parse or dump JSON and throw; the message then goes out
// with an empty text instead of the log call failing.
std::string textForMessage(const CellValue& cell) {
    try {
        return cell.ToText();
    } catch (const std::exception&) {
        return {};
    }
}

void logCast(const CellValue& cell, const char* target) {
    engine::Log::Error(engine::Format("Cast {0} to {1} : {2}", cell.TypeName(), target, textForMessage(cell)));
}

}  // namespace

void ConfigRowEnumerator::Reset() {
    throw engine::NotSupportedException("Restarting a row sequence is not supported.");
}

// ConfigTable uses this for ids too, so a null id cell counts as id 0 and a nested array or object
// in the id column throws.
int CellToInt32(const CellValue& cell) {
    switch (cell.kind()) {
        case CellValue::Kind::Null: return 0;
        case CellValue::Kind::Int64: return engine::ToInt32(*cell.Int64());
        case CellValue::Kind::Double: return engine::ToInt32(*cell.Double());
        case CellValue::Kind::Text: return engine::ToInt32(*cell.Text());
        case CellValue::Kind::Bool: return *cell.Bool() ? 1 : 0;
        default:
            throw engine::InvalidCastException(std::string("Unable to convert a ") + cell.TypeName() + " to Int32.");
    }
}

ConfigRow::ConfigRow() = default;
ConfigRow::~ConfigRow() = default;

// No cell count is stored: later reads go up to index->keys.size(), so `cells` must hold at least
// that many.
void ConfigRow::Bind(const TitleIndex* index, const CellValue* cells) {
    _dict.clear();
    index_ = index;
    cells_ = cells;
}

// The copied cells hold their own block references and the titles become strings, so the row no
// longer depends on the table. The pointers are reset after the copying, so a failure midway
// leaves the row bound as before.
void ConfigRow::Materialize() {
    if (!index_) return;
    ConfigRowMap owned;
    for (size_t j = 0; j < index_->keys.size(); ++j) owned.emplace(std::string(index_->keys[j]), cells_[j]);
    index_ = nullptr;
    cells_ = nullptr;
    _dict = std::move(owned);
}

// Null means the title is absent; a null cell still yields a pointer. Contains is therefore true
// for a null cell, while Item gives nullptr for it.
const CellValue* ConfigRow::Find(std::string_view key) const {
    if (index_) {
        auto it = index_->columns.find(key);
        return it == index_->columns.end() ? nullptr : &cells_[it->second];
    }
    auto it = _dict.find(key);
    return it == _dict.end() ? nullptr : &it->second;
}

const CellValue* ConfigRow::Item(std::string_view key) const {
    const CellValue* c = Find(key);
    return c && !c->IsNull() ? c : nullptr;
}

void ConfigRow::Add(const std::string& key, CellValue value) {
    // Must precede the duplicate check, which looks just in _dict and would miss the titles of a
    // bound row.
    Materialize();
    if (_dict.find(key) != _dict.end()) {
        throw engine::DuplicateKeyException("An item with the same key has already been added. Key: " + key);
    }
    _dict.emplace(key, std::move(value));
}

bool ConfigRow::Contains(std::string_view key) const { return Find(key) != nullptr; }

void ConfigRow::Clear() {
    index_ = nullptr;
    cells_ = nullptr;
    _dict.clear();
}

size_t ConfigRow::Count() const { return index_ ? index_->keys.size() : _dict.size(); }

std::vector<std::pair<std::string, const CellValue*>> ConfigRow::Entries() const {
    std::vector<std::pair<std::string, const CellValue*>> out;
    if (index_) {
        for (size_t j = 0; j < index_->keys.size(); ++j) out.emplace_back(std::string(index_->keys[j]), &cells_[j]);
    } else {
        for (const auto& [k, v] : _dict) out.emplace_back(k, &v);
    }
    return out;
}

// No conversion happens here: a Double 5.0 logs the cast message and gives 0, where GetInt would
// convert it.
int64_t ConfigRow::GetInt64(std::string_view key) const {
    const CellValue* c = Find(key);
    if (!c || c->IsNull()) return 0;
    if (const int64_t* v = c->Int64()) return *v;
    logCast(*c, "Int64");
    return 0;
}

std::optional<std::string_view> ConfigRow::GetTextPtr(std::string_view key) const {
    const CellValue* c = Find(key);
    if (!c || c->IsNull()) return std::nullopt;
    if (auto v = c->Text()) return v;
    logCast(*c, "String");
    return std::nullopt;
}

const JsonNode* ConfigRow::GetNodePtr(std::string_view key, bool array) const {
    const CellValue* c = Find(key);
    if (!c || c->IsNull()) return nullptr;
    if (c->kind() == (array ? CellValue::Kind::Array : CellValue::Kind::Object)) return c->Node();
    logCast(*c, array ? "JsonArray" : "JsonObject");
    return nullptr;
}

int ConfigRow::GetInt(std::string_view key) const {
    const CellValue* c = Item(key);
    return c ? CellToInt32(*c) : 0;
}

// Accepts other kinds as well, unlike Get<std::string>: an Int64 7 gives "7" here, but a cast
// message and nothing there.
std::string ConfigRow::GetString(std::string_view key) const {
    const CellValue* c = Item(key);
    if (!c) return {};
    try {
        return c->ToText();
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("GetString Error:") + e.what());
        return {};
    }
}

std::optional<std::vector<CellValue>> ConfigRow::GetList(std::string_view key) const {
    const JsonNode* node = GetNodePtr(key, true);
    if (!node) {
        // A cell of the wrong kind has already logged its cast message in GetNodePtr, so it
        // produces two log lines; an absent or null cell produces this one alone.
        engine::Log::Error(std::string(key) + " Can't convert to array.");
        return std::nullopt;
    }
    std::vector<CellValue> out;
    out.reserve(node->size());
    // FromJson copies nested elements into blocks of their own, so the list stays usable after the
    // row or table is gone.
    for (const auto& element : *node) out.push_back(CellValue::FromJson(element));
    return out;
}

}  // namespace YarvGame::Json
