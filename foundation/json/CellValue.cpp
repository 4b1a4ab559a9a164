#include "foundation/json/CellValue.h"

#include <limits>

#include "engine/common/Format.h"

namespace YarvGame::Json {

CellValue CellValue::FromJson(const JsonNode& node) {
    switch (node.type()) {
        case nlohmann::json::value_t::null:
        case nlohmann::json::value_t::discarded:
            return CellValue();
        case nlohmann::json::value_t::boolean:
            return CellValue(node.get<bool>());
        case nlohmann::json::value_t::number_integer:
            return CellValue(node.get<int64_t>());
        case nlohmann::json::value_t::number_unsigned: {
            uint64_t u = node.get<uint64_t>();
            if (u <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return CellValue(static_cast<int64_t>(u));
            return CellValue(static_cast<double>(u));
        }
        case nlohmann::json::value_t::number_float:
            return CellValue(node.get<double>());
        case nlohmann::json::value_t::string:
            return CellValue(node.get<std::string>());
        default:
            return FromNode(std::make_shared<const JsonNode>(node));
    }
}

CellValue CellValue::FromNode(std::shared_ptr<const JsonNode> node) {
    CellValue c;
    if (node && (node->is_array() || node->is_object())) {
        c.v_ = std::move(node);
        return c;
    }
    return node ? FromJson(*node) : c;
}

CellValue::Kind CellValue::kind() const {
    switch (v_.index()) {
        case 0:
            return Kind::Null;
        case 1:
            return Kind::Int64;
        case 2:
            return Kind::Double;
        case 3:
            return Kind::Bool;
        case 4:
            return Kind::Text;
        default:
            return std::get<5>(v_)->is_array() ? Kind::Array : Kind::Object;
    }
}

const JsonNode* CellValue::Node() const {
    const auto* p = std::get_if<std::shared_ptr<const JsonNode>>(&v_);
    return p ? p->get() : nullptr;
}

const char* CellValue::TypeName() const {
    switch (kind()) {
        case Kind::Null:
            return "null";
        case Kind::Int64:
            return "Int64";
        case Kind::Double:
            return "Double";
        case Kind::Text:
            return "String";
        case Kind::Bool:
            return "Boolean";
        case Kind::Array:
            return "JsonArray";
        case Kind::Object:
            return "JsonObject";
    }
    return "?";
}

std::string CellValue::ToText() const {
    switch (kind()) {
        case Kind::Null:
            return {};
        case Kind::Int64:
            return std::to_string(std::get<int64_t>(v_));
        case Kind::Double:
            return engine::ToText(std::get<double>(v_));
        case Kind::Text:
            return std::get<std::string>(v_);
        case Kind::Bool:
            return engine::ToText(std::get<bool>(v_));
        case Kind::Array:
        case Kind::Object:
            return Node()->dump(2);
    }
    return {};
}

JsonNode CellValue::ToJson() const {
    switch (kind()) {
        case Kind::Null:
            return nullptr;
        case Kind::Int64:
            return std::get<int64_t>(v_);
        case Kind::Double:
            return std::get<double>(v_);
        case Kind::Text:
            return std::get<std::string>(v_);
        case Kind::Bool:
            return std::get<bool>(v_);
        default:
            return *Node();
    }
}

bool CellValue::operator==(const CellValue& other) const {
    if (IsNode() && other.IsNode()) return *Node() == *other.Node();
    return v_ == other.v_;
}

}  // namespace YarvGame::Json
