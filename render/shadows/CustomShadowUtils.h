#pragma once
// The shadow light's matrices fitted around the registered characters, and the helpers they need.

#include <cstdint>

#include <glm/mat4x4.hpp>

#include "engine/core/Transform.h"
#include "engine/render/Culling.h"
#include "engine/render/RenderContext.h"
#include "engine/render/RenderPipeline.h"
#include "render/volumes/EnvironmentParameter.h"

namespace YarvGame::Rendering {

class CustomShadowUtils {
public:
    // Set by every camera whose shadow block applies: true when no character shadow was drawn onto
    // the scene. The actors read it when they set up their circle shadows; off until a camera sets it.
    static inline bool useCharacterShadowToScene = false;
    static inline engine::FrustumPlanes cameraPlanes{};

    // The block that applies to the camera, through its volume mask; none when no volume gives one.
    static EnvironmentCustomShadowParam* GetShadowParam(const engine::Camera* camera);

    // Fits the light's view and projection around the characters of the registry on the layers of
    // `layerMask` that lie within the block's range and the camera's frustum. False when none does, or
    // the light is not among the frame's visible lights.
    static bool CalculateShadowMatrices(const EnvironmentCustomShadowParam& block,
                                        const engine::RenderingData& renderingData, int32_t layerMask, glm::mat4& view,
                                        glm::mat4& projection, int32_t& lightIndex, int32_t& isAdditionalLight,
                                        bool& isOrthogonal);

    // The camera's objects seen from the light: culled again when the block asks for exact casters,
    // else the camera's own results.
    static const engine::CullingResults& Cull(engine::ScriptableRenderContext& context,
                                              const engine::RenderingData& renderingData, const glm::mat4& view,
                                              const glm::mat4& projection, const EnvironmentCustomShadowParam& block);

    // An orthographic clip-space matrix turned into one that yields 0..1 on x, y and z (the depth
    // running 1..0 on a reversed depth buffer).
    static glm::mat4 ConvertToGPUOrthogonalMatrix(glm::mat4 m);

    // The inverse of the transform's rotation and position; its scale is left out.
    static glm::mat4 WorldToLocalWithoutScaleMatrix(const engine::Transform& transform);
};

}  // namespace YarvGame::Rendering
