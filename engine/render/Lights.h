#pragma once
// The lights a camera sees, as the pipeline hands them to passes: culled once per camera, directional
// lights first, each with its final colour and matrix. Passes may reorder the list for the frame (the
// index map then says where each slot's light stood as culled). The standard per-light attenuation and
// spot direction that the pipeline's shaders take are computed here.

#include <cstdint>
#include <optional>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include "engine/render/CameraRig.h"

namespace engine {

struct VisibleLight {
    LightType lightType = LightType::Directional;
    // Colour x intensity, linear.
    glm::vec4 finalColor{0.0f};
    glm::mat4 localToWorldMatrix{1.0f};
    float range = 0.0f;
    float spotAngle = 0.0f;
    LightShadows shadows = LightShadows::None;
    // The component it came from; none for lights made by hand.
    Light* light = nullptr;
};

struct LightData {
    // The slot of the main light in visibleLights, -1 when the camera has none.
    int32_t mainLightIndex = -1;
    int32_t additionalLightsCount = 0;
    std::vector<VisibleLight>* visibleLights = nullptr;
    // Per slot of visibleLights, the slot its light had as culled.
    std::vector<int32_t>* lightIndexMap = nullptr;
};

// The camera's lights: of the lights enabled on active objects, those on a layer of the culling mask,
// directional ones first, each group in the order the lights were enabled. The main light is the most
// intense directional light (the first of equals); -1 without one. The storage of both lists is kept.
int32_t CullLights(uint32_t cameraCullingMask, std::vector<VisibleLight>& visible, std::vector<int32_t>& indexMap);

// The attenuation and spot direction our shaders light an additional light with:
//   attenuation.x = 1 / max(range^2, 0.0001): the shader fades by distance^2 x attenuation.x towards 1;
//   attenuation.y = 0 (unused);
//   spot lights: z = 1 / max(cos(inner / 2) - cos(outer / 2), 0.001), w = -cos(outer / 2) x z, so that the
//   cone factor is saturate(dot(spotDirection, toLight) x z + w); other lights z = 0, w = 1 (always lit);
//   spotDirection = the negated forward axis (third column) for spot lights, (0, 0, 1, 0) for the others.
// Without an inner angle the inner cone is taken as the outer one's with a 1/4 softer edge.
void GetLightAttenuationAndSpotDirection(LightType type, float range, const glm::mat4& localToWorld, float spotAngle,
                                         std::optional<float> innerSpotAngle, glm::vec4& attenuation,
                                         glm::vec4& spotDirection);

}  // namespace engine
