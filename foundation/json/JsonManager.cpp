#include "foundation/json/JsonManager.h"

#include <limits>

#include <simdjson.h>

#include "engine/common/Format.h"
#include "engine/log/Log.h"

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

[[noreturn]] void nullResult() { throw engine::Exception(JsonManager::kNullResultMessage); }

const char* typeName(simdjson::dom::element_type t) {
    using T = simdjson::dom::element_type;
    switch (t) {
        case T::ARRAY:
            return "array";
        case T::OBJECT:
            return "object";
        case T::INT64:
        case T::UINT64:
        case T::DOUBLE:
            return "number";
        case T::STRING:
            return "string";
        case T::BOOL:
            return "boolean";
        case T::NULL_VALUE:
            return "null";
    }
    return "value";
}

JsonNode toNode(simdjson::dom::element e) {
    using T = simdjson::dom::element_type;
    switch (e.type()) {
        case T::ARRAY: {
            JsonNode a = JsonNode::array();
            for (simdjson::dom::element c : simdjson::dom::array(e)) a.push_back(toNode(c));
            return a;
        }
        case T::OBJECT: {
            JsonNode o = JsonNode::object();
            for (simdjson::dom::key_value_pair kv : simdjson::dom::object(e)) {
                o[std::string(kv.key)] = toNode(kv.value);
            }
            return o;
        }
        case T::INT64:
            return int64_t(e);
        case T::UINT64:
            return uint64_t(e);
        case T::DOUBLE:
            return double(e);
        case T::STRING:
            return std::string(std::string_view(e));
        case T::BOOL:
            return bool(e);
        case T::NULL_VALUE:
            return nullptr;
    }
    return nullptr;
}

CellValue toCell(simdjson::dom::element e) {
    using T = simdjson::dom::element_type;
    switch (e.type()) {
        case T::INT64:
            return CellValue(int64_t(e));
        case T::UINT64: {
            uint64_t u = uint64_t(e);
            // Beyond the signed range a JSON integer can only be held approximately.
            return CellValue(static_cast<double>(u));
        }
        case T::DOUBLE:
            return CellValue(double(e));
        case T::STRING:
            return CellValue(std::string(std::string_view(e)));
        case T::BOOL:
            return CellValue(bool(e));
        case T::NULL_VALUE:
            return CellValue();
        case T::ARRAY:
        case T::OBJECT:
            return CellValue::FromNode(std::make_shared<const JsonNode>(toNode(e)));
    }
    return CellValue();
}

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
void ThrowNotAnObject(const char* typeName, const char* jsonType) {
    throw JsonException(std::string("Cannot read a ") + typeName + " from a JSON " + jsonType +
                        ": an object is expected");
}
}  // namespace detail

JsonNode JsonManager::ParseNode(std::string_view data) {
    data = withoutBom(data);
    if (blank(data)) nullResult();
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
    simdjson::dom::element root;
    if (auto err = parser().parse(data.data(), data.size()).get(root)) {
        throw JsonException(std::string("Invalid JSON: ") + simdjson::error_message(err));
    }
    if (root.is_null()) nullResult();
    if (!root.is_array()) {
        throw JsonException(std::string("Cannot read a table from a JSON ") + typeName(root.type()) +
                            ": a table is an array of rows");
    }
    simdjson::dom::array doc(root);
    Rows rows;
    rows.reserve(doc.size());
    size_t p = 0;
    for (simdjson::dom::element rowElement : doc) {
        if (!rowElement.is_array()) {
            throw JsonException(engine::Format("Row {0} of the table is a JSON {1}, not an array", p,
                                               typeName(rowElement.type())));
        }
        simdjson::dom::array cells(rowElement);
        std::vector<CellValue>& row = rows.emplace_back();
        row.reserve(cells.size());
        for (simdjson::dom::element cell : cells) row.push_back(toCell(cell));
        ++p;
    }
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
