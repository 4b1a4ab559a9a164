/*
 * Turns a visible light into the vectors the shaders read, and writes the main light straight to
 * shader globals. Both routes take their position from LightPositionVector.
 */
#include "render/forward_plus/ForwardPlusLights.h"

#include <bit>

#include <glm/geometric.hpp>

#include "engine/ui/ShaderGlobals.h"

namespace YarvGame::Rendering {

glm::vec4 LightPositionVector(const engine::VisibleLight& light) {
    const glm::mat4& m = light.localToWorldMatrix;
    if (light.lightType == engine::LightType::Directional) return {-m[2].x, -m[2].y, -m[2].z, 0.0f};
    return {m[3].x, m[3].y, m[3].z, 1.0f};
}

int32_t LightCullingMask(const engine::VisibleLight& light) { return light.light ? light.light->cullingMask : -1; }

LightVectors MakeLightVectors(const engine::VisibleLight& light) {
    LightVectors v;
    v.position = LightPositionVector(light);
    // The mask's 32 bits are carried in the float unchanged, not converted to a number, so a
    // reader must reinterpret them; many masks, such as -1, are NaN as floats.
    v.colorLayer = {light.finalColor.r, light.finalColor.g, light.finalColor.b,
                    std::bit_cast<float>(LightCullingMask(light))};
    std::optional<float> inner;
    if (light.light) inner = light.light->innerSpotAngle;
    engine::GetLightAttenuationAndSpotDirection(light.lightType, light.range, light.localToWorldMatrix, light.spotAngle,
                                                inner, v.attenuation, v.spotDirection);
    return v;
}

void SetMainLightGlobals(const engine::VisibleLight& light) {
    const glm::vec4 p = LightPositionVector(light);
    const float length = glm::length(p);
    engine::ShaderGlobals::SetGlobalVector("_MainLightColor", light.finalColor);
    // The fourth component is scaled too: position (2, 2, 0, 1) has length 3 and becomes about
    // (0.67, 0.67, 0, 0.33).
    engine::ShaderGlobals::SetGlobalVector("_MainLightPosition", length > 0.00001f ? p / length : glm::vec4(0.0f));
}

}  // namespace YarvGame::Rendering
