#pragma once
// One cell of a configuration table, as the JSON reader gives it for an untyped target: a JSON
// integer is a signed 64-bit integer, a number with a fraction or exponent a double, then text,
// boolean, null, or a nested array or object kept as a JSON tree node.

#include <cstdint>
#include <memory>
#include <string>
#include <variant>

#include <nlohmann/json.hpp>

#include "engine/common/OrderedMap.h"

namespace YarvGame::Json {

using JsonNode = nlohmann::ordered_json;

class CellValue {
public:
    enum class Kind { Null, Int64, Double, Text, Bool, Array, Object };

    CellValue() = default;
    CellValue(std::nullptr_t) {}
    CellValue(int64_t v) : v_(v) {}
    CellValue(int v) : v_(static_cast<int64_t>(v)) {}
    CellValue(double v) : v_(v) {}
    CellValue(bool v) : v_(v) {}
    CellValue(std::string v) : v_(std::move(v)) {}
    CellValue(const char* v) : v_(std::string(v)) {}
    // A tree node; plain JSON values become the matching plain kinds.
    static CellValue FromJson(const JsonNode& node);
    static CellValue FromNode(std::shared_ptr<const JsonNode> node);

    Kind kind() const;
    bool IsNull() const { return std::holds_alternative<std::monostate>(v_); }
    bool IsNode() const { return std::holds_alternative<std::shared_ptr<const JsonNode>>(v_); }

    const int64_t* Int64() const { return std::get_if<int64_t>(&v_); }
    const double* Double() const { return std::get_if<double>(&v_); }
    const std::string* Text() const { return std::get_if<std::string>(&v_); }
    const bool* Bool() const { return std::get_if<bool>(&v_); }
    // The node of an array or object cell, else null.
    const JsonNode* Node() const;

    // The full type name used in messages: "Int64", "Double", "String", "Boolean", "JsonArray",
    // "JsonObject" ("null" for a null cell).
    const char* TypeName() const;
    // The standard text form: integers in decimal, doubles in their shortest form, booleans as
    // "True"/"False", nodes as indented JSON text, null as the empty text. Node text with bytes
    // that are not UTF-8 throws.
    std::string ToText() const;
    JsonNode ToJson() const;

    bool operator==(const CellValue& other) const;

private:
    std::variant<std::monostate, int64_t, double, bool, std::string, std::shared_ptr<const JsonNode>> v_;
};

// A row read into a map of its own: title -> cell, in title order.
using ConfigRowMap = engine::OrderedStringMap<CellValue>;

}  // namespace YarvGame::Json
