#pragma once
// The one JSON facade of the client: typed records in and out (nlohmann), and the tabular
// configuration files read into ConfigTable objects (simdjson, where parse speed matters).
//
// A record type is made readable and writable by member name with YARV_JSON_RECORD at namespace
// scope next to it:
//     struct Notice { std::string title; int version = 0; };
//     YARV_JSON_RECORD(Notice, title, version)
// Reading ignores keys that match no member; a member whose key is missing or null keeps its
// default value. A std::optional member tells a value that is absent (or null) from an empty one.

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/common/Exceptions.h"
#include "engine/io/Files.h"
#include "foundation/json/ConfigRowSequence.h"
#include "foundation/json/ConfigTable.h"

// Absent and null read as no value; no value writes null.
NLOHMANN_JSON_NAMESPACE_BEGIN
template <typename T>
struct adl_serializer<std::optional<T>> {
    template <typename BasicJsonType>
    static void to_json(BasicJsonType& j, const std::optional<T>& value) {
        if (value)
            j = *value;
        else
            j = nullptr;
    }
    template <typename BasicJsonType>
    static void from_json(const BasicJsonType& j, std::optional<T>& value) {
        if (j.is_null())
            value.reset();
        else
            value = j.template get<T>();
    }
};
NLOHMANN_JSON_NAMESPACE_END

namespace YarvGame::Json {

// A JSON reader or writer error: text that is not JSON, or JSON of the wrong shape for the target.
class JsonException : public engine::Exception {
public:
    explicit JsonException(const std::string& message) : engine::Exception(message) {}
    const char* TypeName() const noexcept override { return "JsonException"; }
};

namespace detail {
[[noreturn]] void ThrowBadMember(const char* name, const char* why);

template <typename T>
struct IsOptional : std::false_type {};
template <typename T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <typename BasicJsonType, typename Member>
void ReadMember(const BasicJsonType& j, const char* name, Member& member) {
    auto it = j.find(name);
    if (it == j.end() || it->is_null()) return;
    if constexpr (IsOptional<Member>::value) {
        // The value inside is read with the same checks as a plain member.
        typename Member::value_type value{};
        ReadMember(j, name, value);
        member = std::move(value);
        return;
    }
    // Numbers are checked here: converting one that does not fit the member would be undefined.
    if constexpr (std::is_integral_v<Member> && !std::is_same_v<Member, bool>) {
        if (!it->is_number_integer()) ThrowBadMember(name, "an integer is expected");
        if (it->is_number_unsigned()) {
            const auto u = it->template get<uint64_t>();
            if (u > static_cast<uint64_t>(std::numeric_limits<Member>::max())) ThrowBadMember(name, "out of range");
            member = static_cast<Member>(u);
        } else {
            const auto v = it->template get<int64_t>();
            if constexpr (std::is_unsigned_v<Member>) {
                if (v < 0 || static_cast<uint64_t>(v) > static_cast<uint64_t>(std::numeric_limits<Member>::max())) {
                    ThrowBadMember(name, "out of range");
                }
            } else {
                if (v < static_cast<int64_t>(std::numeric_limits<Member>::min()) ||
                    v > static_cast<int64_t>(std::numeric_limits<Member>::max())) {
                    ThrowBadMember(name, "out of range");
                }
            }
            member = static_cast<Member>(v);
        }
    } else if constexpr (std::is_floating_point_v<Member>) {
        if (!it->is_number()) ThrowBadMember(name, "a number is expected");
        const double d = it->template get<double>();
        if (d > static_cast<double>(std::numeric_limits<Member>::max())) {
            member = std::numeric_limits<Member>::infinity();
        } else if (d < -static_cast<double>(std::numeric_limits<Member>::max())) {
            member = -std::numeric_limits<Member>::infinity();
        } else {
            member = static_cast<Member>(d);
        }
    } else {
        it->get_to(member);
    }
}
[[noreturn]] void ThrowNotAnObject(const char* typeName, const char* jsonType);
}  // namespace detail

class JsonManager {
public:
    static constexpr const char* kNullResultMessage = "Json.Deserialize出错，得到null，请检查配置格式！！";
    // Deepest nesting of arrays and objects a document may have. Copying or writing a node recurses once per
    // level, so a deeper document from a server would end the client with a stack overflow; the table
    // reader (simdjson) stops at the same depth.
    static constexpr size_t kMaxDepth = 1024;

    // Indented (two spaces) JSON text of `value`.
    template <typename T>
    static std::string Serialize(const T& value) {
        try {
            JsonNode node = value;
            return node.dump(2, ' ', false, JsonNode::error_handler_t::replace);
        } catch (const nlohmann::json::exception& e) {
            throw JsonException(e.what());
        }
    }

    // Text or bytes (UTF-8, a leading byte-order mark is skipped). A document that is null or has
    // no content throws engine::Exception with kNullResultMessage; a reader error throws
    // JsonException.
    template <typename T>
    static T Deserialize(std::string_view data) {
        JsonNode node = ParseNode(data);
        try {
            return node.template get<T>();
        } catch (const nlohmann::json::exception& e) {
            throw JsonException(e.what());
        }
    }

    // Logs the path and then the error at error level before passing the error on.
    template <typename T>
    static T DeserializeFile(const std::string& filepath) {
        try {
            return Deserialize<T>(engine::Files::ReadAllBytes(filepath));
        } catch (const std::exception& e) {
            LogFileError(filepath, e);
            throw;
        }
    }

    // A new table, or null (with the error logged) when the bytes are no table document. A table
    // without an "id" column is returned as well.
    static std::unique_ptr<ConfigTable> Parse2Table(std::string_view data);

    // Lazy: the first step parses the bytes into the shared table and every step refills its shared
    // row. Parse errors reach whoever steps the sequence; no "id" column gives no rows.
    static ConfigRowSequence ParseConfigRows(std::string data);

    // The table document reader: a JSON array of arrays of cells. Throws like Deserialize.
    static Rows ParseRows(std::string_view data);
    // The whole document as a node; throws like Deserialize, and JsonException for a document nested deeper
    // than kMaxDepth.
    static JsonNode ParseNode(std::string_view data);

    // The table every ParseConfigRows sequence fills.
    static ConfigTable& SharedTable();

private:
    static void LogFileError(const std::string& filepath, const std::exception& e);
};

}  // namespace YarvGame::Json

#define YARV_JSON_RECORD_TO(v1) nlohmann_json_j[#v1] = nlohmann_json_t.v1;
#define YARV_JSON_RECORD_FROM(v1) ::YarvGame::Json::detail::ReadMember(nlohmann_json_j, #v1, nlohmann_json_t.v1);

#define YARV_JSON_RECORD(Type, ...)                                                               \
    template <typename BasicJsonType,                                                             \
              std::enable_if_t<::nlohmann::detail::is_basic_json<BasicJsonType>::value, int> = 0> \
    void to_json(BasicJsonType& nlohmann_json_j, const Type& nlohmann_json_t) {                   \
        nlohmann_json_j = BasicJsonType::object();                                                \
        NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(YARV_JSON_RECORD_TO, __VA_ARGS__))               \
    }                                                                                             \
    template <typename BasicJsonType,                                                             \
              std::enable_if_t<::nlohmann::detail::is_basic_json<BasicJsonType>::value, int> = 0> \
    void from_json(const BasicJsonType& nlohmann_json_j, Type& nlohmann_json_t) {                 \
        if (!nlohmann_json_j.is_object())                                                         \
            ::YarvGame::Json::detail::ThrowNotAnObject(#Type, nlohmann_json_j.type_name());       \
        NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(YARV_JSON_RECORD_FROM, __VA_ARGS__))             \
    }
