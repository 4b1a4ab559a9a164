#pragma once
// One cell of a configuration table, as the JSON reader gives it for an untyped target: a JSON
// integer is a signed 64-bit integer, a number with a fraction or exponent a double, then text,
// boolean, null, or a nested array or object kept as a JSON tree node.
//
// Cells are small (16 bytes) and cheap to copy: the texts and nested nodes of a parsed table live
// in one shared, reference-counted block, and a nested node is turned into a tree only when it is
// first read.

#include <cstdint>
#include <memory>
#include <initializer_list>
#include <optional>
#include <span>
#include <vector>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/common/OrderedMap.h"

namespace YarvGame::Json {

using JsonNode = nlohmann::ordered_json;

struct CellBlock;

class CellValue {
public:
    enum class Kind : uint8_t { Null, Int64, Double, Text, Bool, Array, Object };

    CellValue() noexcept { u_.i = 0; }
    CellValue(std::nullptr_t) noexcept : CellValue() {}
    CellValue(int64_t v) noexcept : tag_(static_cast<uintptr_t>(Kind::Int64)) { u_.i = v; }
    CellValue(int v) noexcept : CellValue(static_cast<int64_t>(v)) {}
    CellValue(double v) noexcept : tag_(static_cast<uintptr_t>(Kind::Double)) { u_.d = v; }
    CellValue(bool v) noexcept : tag_(static_cast<uintptr_t>(Kind::Bool)) {
        u_.i = 0;
        u_.b = v;
    }
    CellValue(std::string_view v);
    CellValue(const std::string& v) : CellValue(std::string_view(v)) {}
    CellValue(const char* v) : CellValue(std::string_view(v)) {}
    // Plain JSON values become the matching plain kinds; arrays and objects stay nodes.
    static CellValue FromJson(const JsonNode& node);
    static CellValue FromNode(std::shared_ptr<const JsonNode> node);

    CellValue(const CellValue& other) noexcept;
    // A move keeps the borrowing: borrowed cells move only inside the storage that holds the block.
    CellValue(CellValue&& other) noexcept : u_(other.u_), tag_(other.tag_) { other.tag_ = 0; }
    CellValue& operator=(const CellValue& other) noexcept;
    CellValue& operator=(CellValue&& other) noexcept;
    ~CellValue() {
        if ((tag_ & kPointerMask) != 0 && !(tag_ & kBorrowed)) ReleaseBlock();
    }

    Kind kind() const { return static_cast<Kind>(tag_ & kKindMask); }
    bool IsNull() const { return kind() == Kind::Null; }
    bool IsNode() const { return kind() == Kind::Array || kind() == Kind::Object; }

    const int64_t* Int64() const { return kind() == Kind::Int64 ? &u_.i : nullptr; }
    const double* Double() const { return kind() == Kind::Double ? &u_.d : nullptr; }
    const bool* Bool() const { return kind() == Kind::Bool ? &u_.b : nullptr; }
    // The text of a text cell; valid while any copy of this cell (or its table) lives.
    std::optional<std::string_view> Text() const;
    // The tree of an array or object cell, else null. Built on first use; safe from any thread.
    const JsonNode* Node() const;

    // The full type name used in messages: "Int64", "Double", "String", "Boolean", "JsonArray",
    // "JsonObject" ("null" for a null cell).
    const char* TypeName() const;
    // The standard text form: integers in decimal, doubles in their shortest form, booleans as
    // "True"/"False", nodes as indented JSON text, null as the empty text.
    std::string ToText() const;
    JsonNode ToJson() const;

    bool operator==(const CellValue& other) const;

    // For the table reader: a text or node cell over the entry at `offset` of `block`. It borrows the
    // block: only storage that itself holds a reference to the block (Rows) may keep such cells;
    // copies take their own reference.
    static CellValue In(CellBlock* block, uint64_t offset, Kind kind);

private:
    // tag_ = block pointer (16-byte aligned) | borrowed bit | kind.
    static constexpr uintptr_t kKindMask = 0x7;
    static constexpr uintptr_t kBorrowed = 0x8;
    static constexpr uintptr_t kPointerMask = ~uintptr_t{0xF};

    CellBlock* block() const { return reinterpret_cast<CellBlock*>(tag_ & kPointerMask); }
    bool borrowed() const { return (tag_ & kBorrowed) != 0; }
    void Release() noexcept;
    void ReleaseBlock() noexcept;
    void Own() noexcept;

    union {
        int64_t i;
        double d;
        bool b;
        uint64_t off;
    } u_;
    uintptr_t tag_ = 0;
};

// A row read into a map of its own: title -> cell, in title order.
using ConfigRowMap = engine::OrderedStringMap<CellValue>;

using RowView = std::span<const CellValue>;

// The rows of a table document, element 0 being the title row. All cells sit in one array, so a
// parsed document costs a handful of allocations however many rows it has.
class Rows {
public:
    Rows() = default;
    Rows(std::initializer_list<std::initializer_list<CellValue>> rows);
    Rows(Rows&& other) noexcept;
    Rows& operator=(Rows&& other) noexcept;
    Rows(const Rows& other);
    Rows& operator=(const Rows& other);
    ~Rows();

    size_t size() const { return starts_.empty() ? 0 : starts_.size() - 1; }
    bool empty() const { return size() == 0; }
    RowView operator[](size_t p) const { return RowView(cells_.data() + starts_[p], starts_[p + 1] - starts_[p]); }
    // ArgumentOutOfRangeException past the end.
    RowView at(size_t p) const;

    void AddRow(std::initializer_list<CellValue> cells);
    void AddRow(const std::vector<CellValue>& cells);

    // For the reader: rows are built cell by cell; the rows keep `block` alive.
    void Reserve(size_t rows, size_t cells);
    void BeginRow();
    void Push(CellValue&& cell) { cells_.push_back(std::move(cell)); }
    void EndRow() { starts_.push_back(cells_.size()); }
    void Keep(CellBlock* block);

private:
    void Clear() noexcept;

    std::vector<CellValue> cells_;
    std::vector<size_t> starts_;  // row p is cells_[starts_[p], starts_[p + 1])
    std::vector<CellBlock*> blocks_;
};

}  // namespace YarvGame::Json
