#pragma once
// A bag of named material values, one map per kind, each made when its first value is stored.

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include <glm/vec4.hpp>

#include "engine/assets/AssetTypes.h"
#include "engine/common/Color.h"
#include "engine/core/Object.h"

namespace YarvGame::Actor {

class MatValues {
public:
    void Set(const std::string& name, float value) { Put(_floats, name, value); }
    void Set(const std::string& name, const engine::Color& value) { Put(_colors, name, value); }
    void Set(const std::string& name, const glm::vec4& value) { Put(_vectors, name, value); }
    void Set(const std::string& name, engine::Texture* value) {
        Put(_textures, name, engine::Handle<engine::Texture>(value));
    }

    // Before any value of the kind is stored: 0, (0, 0, 0, 1), the zero vector, no texture. Afterwards a name
    // not stored answers the kind's zero value, for a colour (0, 0, 0, 0).
    float GetFloat(std::string_view name) const { return Get(_floats, name, 0.0f, 0.0f); }
    engine::Color GetColor(std::string_view name) const {
        return Get(_colors, name, engine::Color(0, 0, 0, 1), engine::Color());
    }
    glm::vec4 GetVector(std::string_view name) const { return Get(_vectors, name, glm::vec4(0.0f), glm::vec4(0.0f)); }
    engine::Texture* GetTexture(std::string_view name) const {
        return Get(_textures, name, engine::Handle<engine::Texture>(), engine::Handle<engine::Texture>()).Get();
    }
    bool HasValue(std::string_view name) const {
        return Has(_floats, name) || Has(_colors, name) || Has(_vectors, name) || Has(_textures, name);
    }

private:
    template <typename V>
    using Map = std::unique_ptr<std::map<std::string, V, std::less<>>>;

    template <typename V>
    static void Put(Map<V>& map, const std::string& name, const V& value) {
        if (!map) map = std::make_unique<std::map<std::string, V, std::less<>>>();
        (*map)[name] = value;
    }
    template <typename V>
    static V Get(const Map<V>& map, std::string_view name, const V& neverStored, const V& missing) {
        if (!map) return neverStored;
        auto it = map->find(name);
        return it == map->end() ? missing : it->second;
    }
    template <typename V>
    static bool Has(const Map<V>& map, std::string_view name) {
        return map && map->find(name) != map->end();
    }

    Map<float> _floats;
    Map<engine::Color> _colors;
    Map<glm::vec4> _vectors;
    Map<engine::Handle<engine::Texture>> _textures;
};

}  // namespace YarvGame::Actor
