#include "engine/ui/ShaderGlobals.h"

#include <map>

#include "engine/core/World.h"

namespace engine {

namespace {

struct Globals {
    std::map<std::string, glm::mat4, std::less<>> matrices;
    std::map<std::string, std::vector<float>, std::less<>> floatArrays;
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
    State().matrices[std::string(name)] = value;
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

void ShaderGlobals::Reset() { State() = Globals{}; }

glm::mat4 GpuProjectionMatrix(const glm::mat4& projection, bool renderIntoTexture) {
    if (!renderIntoTexture) return projection;
    glm::mat4 flipped = projection;
    for (int c = 0; c < 4; ++c) flipped[c][1] = -flipped[c][1];
    return flipped;
}

}  // namespace engine
