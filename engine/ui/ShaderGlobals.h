#pragma once
// Global shader values that every material sees, kept so that tests can read what was published.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

namespace engine {

// A global shader keyword, made once by its owner and switched through ShaderGlobals.
class GlobalKeyword {
public:
    static GlobalKeyword Create(std::string name) { return GlobalKeyword(std::move(name)); }
    const std::string& name() const { return name_; }

private:
    explicit GlobalKeyword(std::string name) : name_(std::move(name)) {}
    std::string name_;
};

class ShaderGlobals {
public:
    static void SetGlobalMatrix(std::string_view name, const glm::mat4& value);
    static std::optional<glm::mat4> GetGlobalMatrix(std::string_view name);
    // Global floats and colours (colours as r, g, b, a); a name never set reads none.
    static void SetGlobalFloat(std::string_view name, float value);
    static std::optional<float> GetGlobalFloat(std::string_view name);
    static void SetGlobalColor(std::string_view name, const glm::vec4& color);
    static std::optional<glm::vec4> GetGlobalColor(std::string_view name);
    static void SetGlobalFloatArray(std::string_view name, std::vector<float> values);
    static std::vector<float> GetGlobalFloatArray(std::string_view name);
    static void SetGlobalInt(std::string_view name, int32_t value);
    static std::optional<int32_t> GetGlobalInt(std::string_view name);
    static void SetGlobalVector(std::string_view name, const glm::vec4& value);
    static std::optional<glm::vec4> GetGlobalVector(std::string_view name);
    // Global float4 arrays; setting one of the length it has reuses its storage.
    static void SetGlobalVectorArray(std::string_view name, const glm::vec4* values, size_t count);
    static std::vector<glm::vec4> GetGlobalVectorArray(std::string_view name);
    // Global keywords: off until enabled; switching one to the state it has changes nothing.
    static void SetKeyword(std::string_view name, bool enabled);
    static void EnableKeyword(const GlobalKeyword& keyword) { SetKeyword(keyword.name(), true); }
    static void DisableKeyword(const GlobalKeyword& keyword) { SetKeyword(keyword.name(), false); }
    static bool IsKeywordEnabled(std::string_view name);
    // How many times a keyword's state was changed, for callers that must not touch it needlessly.
    static int32_t KeywordChanges(std::string_view name);
    // Global textures by property id: the render target (as its property id, -2 for the camera's own)
    // last bound under that id, or none.
    static void SetGlobalTexture(int32_t nameId, int32_t targetId);
    static std::optional<int32_t> GetGlobalTexture(int32_t nameId);
    static void Reset();
};

// A projection in the form the graphics API takes. Our pipeline uses the clip space of the projection
// functions as it is when drawing to the screen; drawing into a texture flips y.
glm::mat4 GpuProjectionMatrix(const glm::mat4& projection, bool renderIntoTexture);

}  // namespace engine
