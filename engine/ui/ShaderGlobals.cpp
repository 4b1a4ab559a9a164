#include "engine/ui/ShaderGlobals.h"

#include <map>

#include "engine/core/World.h"

namespace engine {

namespace {

struct Globals {
    std::map<std::string, glm::mat4, std::less<>> matrices;
    std::map<std::string, std::vector<float>, std::less<>> floatArrays;
    struct Keyword {
        bool enabled = false;
        int32_t changes = 0;
    };
    std::map<std::string, Keyword, std::less<>> keywords;
    std::map<int32_t, int32_t> textures;
};

Globals& State() {
    static Globals globals;
    static bool registered = [] {
        World::RegisterReset("engine::ShaderGlobals", [] { globals = Globals{}; });
        return true;
    }();
    (void)registered;
    return globals;
}

}  // namespace

void ShaderGlobals::SetGlobalMatrix(std::string_view name, const glm::mat4& value) {
    // Found before made: the render passes set the same few names every frame.
    auto& m = State().matrices;
    auto it = m.find(name);
    if (it != m.end())
        it->second = value;
    else
        m.emplace(std::string(name), value);
}

std::optional<glm::mat4> ShaderGlobals::GetGlobalMatrix(std::string_view name) {
    auto& m = State().matrices;
    auto it = m.find(name);
    if (it == m.end()) return std::nullopt;
    return it->second;
}

void ShaderGlobals::SetGlobalFloatArray(std::string_view name, std::vector<float> values) {
    State().floatArrays[std::string(name)] = std::move(values);
}

std::vector<float> ShaderGlobals::GetGlobalFloatArray(std::string_view name) {
    auto& m = State().floatArrays;
    auto it = m.find(name);
    return it == m.end() ? std::vector<float>{} : it->second;
}

void ShaderGlobals::SetKeyword(std::string_view name, bool enabled) {
    auto& k = State().keywords;
    auto it = k.find(name);
    if (it == k.end()) {
        if (!enabled) return;
        it = k.emplace(std::string(name), Globals::Keyword{}).first;
    }
    if (it->second.enabled == enabled) return;
    it->second.enabled = enabled;
    ++it->second.changes;
}

bool ShaderGlobals::IsKeywordEnabled(std::string_view name) {
    auto& k = State().keywords;
    auto it = k.find(name);
    return it != k.end() && it->second.enabled;
}

int32_t ShaderGlobals::KeywordChanges(std::string_view name) {
    auto& k = State().keywords;
    auto it = k.find(name);
    return it == k.end() ? 0 : it->second.changes;
}

void ShaderGlobals::SetGlobalTexture(int32_t nameId, int32_t targetId) { State().textures[nameId] = targetId; }

std::optional<int32_t> ShaderGlobals::GetGlobalTexture(int32_t nameId) {
    auto& t = State().textures;
    auto it = t.find(nameId);
    if (it == t.end()) return std::nullopt;
    return it->second;
}

void ShaderGlobals::Reset() { State() = Globals{}; }

glm::mat4 GpuProjectionMatrix(const glm::mat4& projection, bool renderIntoTexture) {
    if (!renderIntoTexture) return projection;
    glm::mat4 flipped = projection;
    for (int c = 0; c < 4; ++c) flipped[c][1] = -flipped[c][1];
    return flipped;
}

}  // namespace engine
