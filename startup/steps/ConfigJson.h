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
