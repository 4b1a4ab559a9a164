#include "foundation/json/JsonManager.h"

#include <algorithm>
#include <limits>

#include <simdjson.h>

#include "engine/common/Format.h"
#include "engine/log/Log.h"
#include "foundation/json/CellBlock.h"

namespace YarvGame::Json {
namespace {

std::string_view withoutBom(std::string_view data) {
    if (data.size() >= 3 && static_cast<unsigned char>(data[0]) == 0xEF &&
        static_cast<unsigned char>(data[1]) == 0xBB && static_cast<unsigned char>(data[2]) == 0xBF) {
        data.remove_prefix(3);
    }
    return data;
}

bool blank(std::string_view data) {
    for (char c : data) {
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
    }
    return true;
}

// Whether arrays and objects nest deeper than `limit`, counted outside texts. Only a document that parses
// matters, so brackets need not match.
bool nestsDeeperThan(std::string_view data, size_t limit) {
    size_t depth = 0;
    bool inText = false;
    for (size_t i = 0; i < data.size(); ++i) {
        const char c = data[i];
        if (inText) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inText = false;
            }
        } else if (c == '"') {
            inText = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit) return true;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return false;
}

[[noreturn]] void nullResult() { throw engine::Exception(JsonManager::kNullResultMessage); }

const char* typeName(simdjson::dom::element_type t) {
    using T = simdjson::dom::element_type;
    switch (t) {
        case T::ARRAY: return "array";
        case T::OBJECT: return "object";
        case T::INT64:
        case T::UINT64:
        case T::DOUBLE: return "number";
        case T::STRING: return "string";
        case T::BOOL: return "boolean";
        case T::NULL_VALUE: return "null";
    }
    return "value";
}

// Builds the cells of one document; texts and nested nodes go into one shared block.
class CellBuilder {
public:
    CellBlock* block() const { return block_.get(); }

    CellValue Cell(simdjson::dom::element e) {
        using T = simdjson::dom::element_type;
        switch (e.type()) {
            case T::INT64: return CellValue(int64_t(e));
            case T::UINT64:
                // Beyond the signed range a JSON integer can only be held approximately.
                return CellValue(static_cast<double>(uint64_t(e)));
            case T::DOUBLE: return CellValue(double(e));
            case T::STRING: return Text(std::string_view(e));
            case T::BOOL: return CellValue(bool(e));
            case T::NULL_VALUE: return CellValue();
            case T::ARRAY:
            case T::OBJECT: {
                // Kept as compact JSON text; the tree is built when the cell is first read.
                text_.clear();
                text_.append(e);
                return CellValue::In(block_.get(), block_->Append(text_.str()),
                                     e.type() == T::ARRAY ? CellValue::Kind::Array : CellValue::Kind::Object);
            }
        }
        return CellValue();
    }

private:
    CellValue Text(std::string_view text) {
        return CellValue::In(block_.get(), block_->Append(text), CellValue::Kind::Text);
    }

    CellBlockRef block_;
    simdjson::internal::string_builder<> text_;
};

simdjson::dom::parser& parser() {
    // One reader per thread: the reader keeps its buffers between documents.
    thread_local simdjson::dom::parser p;
    return p;
}

class ParseEnumerator final : public ConfigRowEnumerator {
public:
    explicit ParseEnumerator(std::shared_ptr<const std::string> data) : data_(std::move(data)) {}
    bool MoveNext() override {
        if (!started_) {
            started_ = true;
            ConfigTable& table = JsonManager::SharedTable();
            if (!table.ResetData(JsonManager::ParseRows(*data_))) {
                done_ = true;
            } else {
                inner_ = table.Iterate().GetEnumerator();
            }
        }
        if (done_) {
            current_ = nullptr;
            return false;
        }
        if (inner_->MoveNext()) {
            current_ = inner_->Current();
            return true;
        }
        inner_.reset();
        done_ = true;
        current_ = nullptr;
        return false;
    }

private:
    std::shared_ptr<const std::string> data_;
    bool started_ = false;
    bool done_ = false;
    std::unique_ptr<ConfigRowEnumerator> inner_;
};

}  // namespace

namespace detail {
void ThrowBadMember(const char* name, const char* why) {
    throw JsonException(std::string("Member '") + name + "': " + why);
}

void ThrowNotAnObject(const char* typeName, const char* jsonType) {
    throw JsonException(std::string("Cannot read a ") + typeName + " from a JSON " + jsonType +
                        ": an object is expected");
}
}  // namespace detail

JsonNode JsonManager::ParseNode(std::string_view data) {
    data = withoutBom(data);
    if (blank(data)) nullResult();
    if (nestsDeeperThan(data, kMaxDepth))
        throw JsonException("JSON nested deeper than " + std::to_string(kMaxDepth) + " levels");
    JsonNode node;
    try {
        node = JsonNode::parse(data.begin(), data.end());
    } catch (const nlohmann::json::exception& e) {
        throw JsonException(e.what());
    }
    if (node.is_null()) nullResult();
    return node;
}

Rows JsonManager::ParseRows(std::string_view data) {
    data = withoutBom(data);
    if (blank(data)) nullResult();
    // The reader copies the bytes into its own padded buffer, which it keeps between documents.
    simdjson::dom::element root;
    if (auto err = parser().parse(data.data(), data.size(), true).get(root)) {
        throw JsonException(std::string("Invalid JSON: ") + simdjson::error_message(err));
    }
    CellBuilder builder;
    // Texts and nested nodes take no more room than their JSON text, apart from the length in front
    // of each entry; what is reserved and never written costs no memory until it is trimmed.
    builder.block()->Reserve(data.size() + data.size() / 4 + 64);
    if (root.is_null()) nullResult();
    if (!root.is_array()) {
        throw JsonException(std::string("Cannot read a table from a JSON ") + typeName(root.type()) +
                            ": a table is an array of rows");
    }
    simdjson::dom::array doc(root);
    Rows rows;
    rows.Keep(builder.block());
    rows.Reserve(doc.size(), 0);
    size_t p = 0;
    for (simdjson::dom::element rowElement : doc) {
        if (!rowElement.is_array()) {
            throw JsonException(
                engine::Format("Row {0} of the table is a JSON {1}, not an array", p, typeName(rowElement.type())));
        }
        simdjson::dom::array cells(rowElement);
        // The title row's width is a good guess for every row; every cell takes two bytes or more of
        // the document, which bounds the guess for odd input.
        if (p == 0) rows.Reserve(doc.size(), std::min(doc.size() * cells.size(), data.size() / 2 + 1));
        rows.BeginRow();
        for (simdjson::dom::element cell : cells) rows.Push(builder.Cell(cell));
        rows.EndRow();
        ++p;
    }
    // Give back what a table of few texts did not use.
    builder.block()->Trim();
    return rows;
}

std::unique_ptr<ConfigTable> JsonManager::Parse2Table(std::string_view data) {
    try {
        auto table = std::make_unique<ConfigTable>();
        table->ResetData(ParseRows(data));
        return table;
    } catch (const std::exception& e) {
        engine::Log::Error(engine::DescribeException(e));
        return nullptr;
    }
}

ConfigRowSequence JsonManager::ParseConfigRows(std::string data) {
    auto shared = std::make_shared<const std::string>(std::move(data));
    return ConfigRowSequence([shared] { return std::make_unique<ParseEnumerator>(shared); });
}

ConfigTable& JsonManager::SharedTable() {
    static ConfigTable table;
    return table;
}

void JsonManager::LogFileError(const std::string& filepath, const std::exception& e) {
    engine::Log::Error(filepath);
    engine::Log::Error(engine::DescribeException(e));
}

}  // namespace YarvGame::Json
