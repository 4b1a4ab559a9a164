/*
 * Builds, copies, compares and converts table cells, and manages the row storage that holds them.
 * A cell is two words: a plain value or an entry offset, and a tag packing block pointer, borrowed
 * bit and kind. A cell made alone holds a reference on its block; one made by In borrows, relying
 * on the reference that Rows takes in Keep. Copying a cell yields one with its own reference,
 * while moving carries the borrowed bit along. Texts are read straight from the block, and nested
 * trees come from the block's cache, filled on first read.
 */
#include "foundation/json/CellValue.h"

#include <limits>

#include "engine/common/Exceptions.h"
#include "engine/common/Format.h"
#include "foundation/json/CellBlock.h"

namespace YarvGame::Json {

static_assert(sizeof(CellValue) == 16, "cells stay two words");

// Reserving the exact entry size avoids the larger first growth step: "abc" takes 4 + 3 = 7 bytes.
// The count goes 1, 2, 1: the local holder's reference, then the cell's own, then the holder's is
// dropped on return.
CellValue::CellValue(std::string_view v) {
    CellBlockRef block;
    block->Reserve(sizeof(uint32_t) + v.size());
    u_.off = block->Append(v);
    block->AddRef();
    tag_ = reinterpret_cast<uintptr_t>(block.get()) | static_cast<uintptr_t>(Kind::Text);
}

CellValue CellValue::In(CellBlock* block, uint64_t offset, Kind kind) {
    CellValue c;
    c.u_.off = offset;
    c.tag_ = reinterpret_cast<uintptr_t>(block) | kBorrowed | static_cast<uintptr_t>(kind);
    return c;
}

// Meant for a cell fresh from In. On a cell that already owns its block it would add a reference
// that no destructor gives back.
void CellValue::Own() noexcept {
    if (CellBlock* b = block()) b->AddRef();
    tag_ &= ~kBorrowed;
}

CellValue CellValue::FromJson(const JsonNode& node) {
    switch (node.type()) {
        case nlohmann::json::value_t::boolean: return CellValue(node.get<bool>());
        case nlohmann::json::value_t::number_integer: return CellValue(node.get<int64_t>());
        // The JSON parser stores non-negative integers as unsigned, so a plain 5 arrives here and
        // becomes Int64. Above 9223372036854775807 the value becomes a double and may lose its low
        // digits.
        case nlohmann::json::value_t::number_unsigned: {
            uint64_t u = node.get<uint64_t>();
            if (u <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
                return CellValue(static_cast<int64_t>(u));
            return CellValue(static_cast<double>(u));
        }
        case nlohmann::json::value_t::number_float: return CellValue(node.get<double>());
        case nlohmann::json::value_t::string: return CellValue(std::string_view(node.get_ref<const std::string&>()));
        case nlohmann::json::value_t::array:
        case nlohmann::json::value_t::object: return FromNode(std::make_shared<const JsonNode>(node));
        default: return CellValue();
    }
}

CellValue CellValue::FromNode(std::shared_ptr<const JsonNode> node) {
    if (!node) return CellValue();
    // FromJson comes back here just for arrays and objects, so the two functions cannot call each
    // other endlessly.
    if (!node->is_array() && !node->is_object()) return FromJson(*node);
    CellBlockRef block;
    const Kind kind = node->is_array() ? Kind::Array : Kind::Object;
    // The entry supplies the offset under which Node() looks for the tree. As the tree is stored
    // before a cell exists, Node() finds it and does not parse the entry.
    const uint64_t off = block->Append({});  // the tree is there already; no text needed
    block->trees.emplace(off, std::move(node));
    CellValue c = In(block.get(), off, kind);
    // Without this the cell would still be borrowing when the local holder drops the last
    // reference and frees the block.
    c.Own();
    return c;
}

// A copy always holds its own reference, even when the original borrows its block.
CellValue::CellValue(const CellValue& other) noexcept : u_(other.u_), tag_(other.tag_ & ~kBorrowed) {
    if (CellBlock* b = block()) b->AddRef();
}

CellValue& CellValue::operator=(const CellValue& other) noexcept {
    if (this != &other) {
        // The new reference comes before the old one is dropped, so a block shared by both cells
        // cannot reach zero in between.
        if (CellBlock* b = other.block()) b->AddRef();
        Release();
        u_ = other.u_;
        tag_ = other.tag_ & ~kBorrowed;
    }
    return *this;
}

CellValue& CellValue::operator=(CellValue&& other) noexcept {
    if (this != &other) {
        Release();
        u_ = other.u_;
        tag_ = other.tag_;
        // The source becomes a null cell without a block, so its destructor has nothing to
        // release.
        other.tag_ = 0;
    }
    return *this;
}

// Kept out of the header because CellBlock is an incomplete type there. The caller must have
// checked that the cell has a block and owns it.
void CellValue::ReleaseBlock() noexcept { block()->Release(); }

void CellValue::Release() noexcept {
    if (!(tag_ & kBorrowed)) {
        if (CellBlock* b = block()) b->Release();
    }
    tag_ = 0;
}

// The view points into the block's buffer, so appending to that block afterwards may leave it
// dangling.
std::optional<std::string_view> CellValue::Text() const {
    if (kind() != Kind::Text) return std::nullopt;
    return block()->Entry(u_.off);
}

const JsonNode* CellValue::Node() const {
    if (!IsNode()) return nullptr;
    CellBlock* b = block();
    // The lock covers both lookup and parsing, so threads racing on a first read share one tree.
    // The returned pointer outlives the lock because the map holds trees by shared_ptr, and
    // rehashing does not move them. If parsing throws, nothing is stored and the next read tries
    // again.
    std::lock_guard lock(b->treesMutex);
    auto it = b->trees.find(u_.off);
    if (it == b->trees.end()) {
        std::string_view json = b->Entry(u_.off);
        it =
            b->trees.emplace(u_.off, std::make_shared<const JsonNode>(JsonNode::parse(json.begin(), json.end()))).first;
    }
    return it->second.get();
}

const char* CellValue::TypeName() const {
    switch (kind()) {
        case Kind::Null: return "null";
        case Kind::Int64: return "Int64";
        case Kind::Double: return "Double";
        case Kind::Text: return "String";
        case Kind::Bool: return "Boolean";
        case Kind::Array: return "JsonArray";
        case Kind::Object: return "JsonObject";
    }
    return "?";
}

std::string CellValue::ToText() const {
    switch (kind()) {
        case Kind::Null: return {};
        case Kind::Int64: return std::to_string(u_.i);
        case Kind::Double: return engine::ToText(u_.d);
        case Kind::Text: return std::string(*Text());
        case Kind::Bool: return engine::ToText(u_.b);
        case Kind::Array:
        case Kind::Object: return Node()->dump(2);
    }
    return {};
}

JsonNode CellValue::ToJson() const {
    switch (kind()) {
        case Kind::Null: return nullptr;
        case Kind::Int64: return u_.i;
        case Kind::Double: return u_.d;
        case Kind::Text: return std::string(*Text());
        case Kind::Bool: return u_.b;
        default: return *Node();
    }
}

// Kinds must match before values are compared, so Int64 1 differs from Double 1.0. Objects with
// the same members in a different order are also unequal, since JsonNode keeps insertion order.
bool CellValue::operator==(const CellValue& other) const {
    if (kind() != other.kind()) return false;
    switch (kind()) {
        case Kind::Null: return true;
        case Kind::Int64: return u_.i == other.u_.i;
        case Kind::Double: return u_.d == other.u_.d;
        case Kind::Bool: return u_.b == other.u_.b;
        case Kind::Text: return *Text() == *other.Text();
        default: return *Node() == *other.Node();
    }
}

Rows::Rows(std::initializer_list<std::initializer_list<CellValue>> rows) {
    for (const auto& row : rows) AddRow(row);
}

// The copied cells take their own references, so blocks_ stays empty in the copy.
Rows::Rows(const Rows& other) : cells_(other.cells_), starts_(other.starts_) {}

Rows& Rows::operator=(const Rows& other) {
    if (this != &other) {
        // Copying first means that a failed allocation leaves this table unchanged.
        Rows copy(other);
        *this = std::move(copy);
    }
    return *this;
}

Rows::Rows(Rows&& other) noexcept
    : cells_(std::move(other.cells_)), starts_(std::move(other.starts_)), blocks_(std::move(other.blocks_)) {
    other.Clear();
}

Rows& Rows::operator=(Rows&& other) noexcept {
    if (this != &other) {
        // blocks_ holds raw pointers; overwriting it without this call would leak the references
        // of the old rows.
        Clear();
        cells_ = std::move(other.cells_);
        starts_ = std::move(other.starts_);
        blocks_ = std::move(other.blocks_);
        other.Clear();
    }
    return *this;
}

Rows::~Rows() { Clear(); }

void Rows::Clear() noexcept {
    // Borrowing cells first, then the blocks they borrow from.
    cells_.clear();
    starts_.clear();
    for (CellBlock* b : blocks_) b->Release();
    blocks_.clear();
}

RowView Rows::at(size_t p) const {
    if (p >= size()) throw engine::ArgumentOutOfRangeException();
    return (*this)[p];
}

// The leading 0 gives starts_ one element more than there are rows. Rows of 2 and 3 cells give 0,
// 2, 5: size() is 2 and row 1 covers cells 2 to 4.
void Rows::BeginRow() {
    if (starts_.empty()) starts_.push_back(0);
}

void Rows::AddRow(std::initializer_list<CellValue> cells) {
    BeginRow();
    for (const CellValue& c : cells) cells_.push_back(c);
    EndRow();
}

void Rows::AddRow(const std::vector<CellValue>& cells) {
    BeginRow();
    cells_.insert(cells_.end(), cells.begin(), cells.end());
    EndRow();
}

void Rows::Reserve(size_t rows, size_t cells) {
    starts_.reserve(rows + 1);
    cells_.reserve(cells);
}

// This one reference stands for the borrowed cells of the block; Clear gives it back after
// destroying them.
void Rows::Keep(CellBlock* block) {
    block->AddRef();
    blocks_.push_back(block);
}

}  // namespace YarvGame::Json
