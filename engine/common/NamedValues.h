#pragma once
// Values kept by name in maps with transparent comparison: found before made, so that callers which set the
// same few names every frame make no new key once the name exists.

#include <optional>
#include <string>
#include <string_view>

namespace engine {

template <class Map, class V>
void PutNamed(Map& m, std::string_view name, const V& value) {
    auto it = m.find(name);
    if (it != m.end())
        it->second = value;
    else
        m.emplace(std::string(name), value);
}

template <class Map>
auto FindNamed(const Map& m, std::string_view name) -> std::optional<typename Map::mapped_type> {
    auto it = m.find(name);
    if (it == m.end()) return std::nullopt;
    return it->second;
}

}  // namespace engine
