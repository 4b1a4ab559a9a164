#pragma once
// Reading members of the web configuration files: a missing or null key keeps the default, and an
// optional member becomes set only when its key holds a value.

#include <optional>
#include <utility>

#include "foundation/json/JsonManager.h"

namespace YarvGame::StartUp::ConfigJson {

template <typename T>
void Read(const Json::JsonNode& j, const char* name, T& member) {
    Json::detail::ReadMember(j, name, member);
}

template <typename T>
void Read(const Json::JsonNode& j, const char* name, std::optional<T>& member) {
    auto it = j.find(name);
    if (it == j.end() || it->is_null()) return;
    T value{};
    Json::detail::ReadMember(j, name, value);
    member = std::move(value);
}

inline void RequireObject(const Json::JsonNode& j, const char* typeName) {
    if (!j.is_object()) Json::detail::ThrowNotAnObject(typeName, j.type_name());
}

}  // namespace YarvGame::StartUp::ConfigJson

#define YARV_CONFIG_READ(v1) ::YarvGame::StartUp::ConfigJson::Read(nlohmann_json_j, #v1, nlohmann_json_t.v1);

// The reader of a record whose members are read as they are named, by the rules above; `Name` names the
// record in the error for a value that is no object. Defines the `from_json` its header declares.
#define YARV_CONFIG_RECORD(Type, Name, ...)                                                    \
    void from_json(const ::YarvGame::Json::JsonNode& nlohmann_json_j, Type& nlohmann_json_t) { \
        ::YarvGame::StartUp::ConfigJson::RequireObject(nlohmann_json_j, Name);                 \
        NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(YARV_CONFIG_READ, __VA_ARGS__))               \
    }
