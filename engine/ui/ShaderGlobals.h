#pragma once
// Global shader values that every material sees, kept so that tests can read what was published.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/mat4x4.hpp>

namespace engine {

class ShaderGlobals {
public:
    static void SetGlobalMatrix(std::string_view name, const glm::mat4& value);
    static std::optional<glm::mat4> GetGlobalMatrix(std::string_view name);
    static void SetGlobalFloatArray(std::string_view name, std::vector<float> values);
    static std::vector<float> GetGlobalFloatArray(std::string_view name);
    static void Reset();
};

// A projection in the form the graphics API takes. Our pipeline uses the clip space of the projection
// functions as it is when drawing to the screen; drawing into a texture flips y.
glm::mat4 GpuProjectionMatrix(const glm::mat4& projection, bool renderIntoTexture);

}  // namespace engine
