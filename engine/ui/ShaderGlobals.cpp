/*
 * Keeps the values published to shaders in one process-wide set of maps, one map per kind of
 * value, and gives them back by name or, for textures, by integer id. The setters and getters
 * reach the maps through State(), which creates them on first use and registers a World reset that
 * empties them. Because the kinds are kept apart, a name written as a colour is not found when
 * read as a vector. GpuProjectionMatrix stands alone and touches none of this state.
 */
#include "engine/ui/ShaderGlobals.h"

#include <map>

#include "engine/common/NamedValues.h"
#include "engine/core/World.h"

namespace engine {

namespace {

struct Globals {
    // The transparent std::less<> lets find take a string_view without building a std::string for
    // the lookup.
    std::map<std::string, glm::mat4, std::less<>> matrices;
    std::map<std::string, std::vector<float>, std::less<>> floatArrays;
    std::map<std::string, float, std::less<>> floats;
    std::map<std::string, glm::vec4, std::less<>> colors;
    std::map<std::string, int32_t, std::less<>> ints;
    std::map<std::string, glm::vec4, std::less<>> vectors;
    std::map<std::string, std::vector<glm::vec4>, std::less<>> vectorArrays;
    struct Keyword {
        bool enabled = false;
        // Counts real switches only: enable, enable, disable leaves it at 2.
        int32_t changes = 0;
    };
    std::map<std::string, Keyword, std::less<>> keywords;
    std::map<int32_t, int32_t> textures;
};

// The reset is registered once, by the initialiser of a static on the first call; its lambda can
// name globals without a capture because that is static too. References into the maps must not be
// kept across a reset.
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

void ShaderGlobals::SetGlobalFloat(std::string_view name, float value) { PutNamed(State().floats, name, value); }
std::optional<float> ShaderGlobals::GetGlobalFloat(std::string_view name) { return FindNamed(State().floats, name); }
void ShaderGlobals::SetGlobalColor(std::string_view name, const glm::vec4& color) {
    PutNamed(State().colors, name, color);
}
std::optional<glm::vec4> ShaderGlobals::GetGlobalColor(std::string_view name) {
    return FindNamed(State().colors, name);
}

void ShaderGlobals::SetGlobalMatrix(std::string_view name, const glm::mat4& value) {
    PutNamed(State().matrices, name, value);
}

std::optional<glm::mat4> ShaderGlobals::GetGlobalMatrix(std::string_view name) {
    return FindNamed(State().matrices, name);
}

void ShaderGlobals::SetGlobalFloatArray(std::string_view name, std::vector<float> values) {
    State().floatArrays[std::string(name)] = std::move(values);
}

std::vector<float> ShaderGlobals::GetGlobalFloatArray(std::string_view name) {
    auto& m = State().floatArrays;
    auto it = m.find(name);
    return it == m.end() ? std::vector<float>{} : it->second;
}

void ShaderGlobals::SetGlobalInt(std::string_view name, int32_t value) { PutNamed(State().ints, name, value); }
std::optional<int32_t> ShaderGlobals::GetGlobalInt(std::string_view name) { return FindNamed(State().ints, name); }
void ShaderGlobals::SetGlobalVector(std::string_view name, const glm::vec4& value) {
    PutNamed(State().vectors, name, value);
}
std::optional<glm::vec4> ShaderGlobals::GetGlobalVector(std::string_view name) {
    return FindNamed(State().vectors, name);
}

void ShaderGlobals::SetGlobalVectorArray(std::string_view name, const glm::vec4* values, size_t count) {
    auto& m = State().vectorArrays;
    auto it = m.find(name);
    // The key string is built only for a new name. A count of zero stores an empty array, which
    // reads the same as a name never set.
    if (it == m.end()) it = m.emplace(std::string(name), std::vector<glm::vec4>{}).first;
    it->second.assign(values, values + count);
}

std::vector<glm::vec4> ShaderGlobals::GetGlobalVectorArray(std::string_view name) {
    return FindNamed(State().vectorArrays, name).value_or(std::vector<glm::vec4>{});
}

void ShaderGlobals::SetKeyword(std::string_view name, bool enabled) {
    auto& k = State().keywords;
    auto it = k.find(name);
    if (it == k.end()) {
        // A keyword never seen is off already, so disabling it adds no entry and counts no change.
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

// Clears the keyword change counts as well; the callback registered with World stays in place.
void ShaderGlobals::Reset() { State() = Globals{}; }

glm::mat4 GpuProjectionMatrix(const glm::mat4& projection, bool renderIntoTexture) {
    if (!renderIntoTexture) return projection;
    glm::mat4 flipped = projection;
    // glm indexes by column first, so [c][1] walks the y row. Negating that row turns a clip-space
    // y of 0.5 into -0.5 and leaves x, z and w as they were.
    for (int c = 0; c < 4; ++c) flipped[c][1] = -flipped[c][1];
    return flipped;
}

}  // namespace engine
