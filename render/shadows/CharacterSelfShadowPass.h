#pragma once
// The characters' own shadow map: drawn from the shadow light around the registered characters the
// camera sees, sampled by the character shaders and the scene decal of the same camera.

#include <cstdint>

#include <glm/mat4x4.hpp>

#include "engine/render/RenderPipeline.h"
#include "render/volumes/EnvironmentParameter.h"

namespace YarvGame::Rendering {

class CharacterSelfShadowPass : public engine::ScriptableRenderPass {
public:
    static int32_t _GlobalShaderNormalBiasMultiplier_SID();
    static const engine::ProfilingSampler& _ProfilingRenderCharacterSelfShadow();

    CharacterSelfShadowPass();

    // Fits the light around the characters on `layerMask`; false (nothing to draw) when it cannot.
    bool Setup(const EnvironmentCustomShadowParam& block, const engine::RenderingData& renderingData,
               int32_t layerMask);
    void Configure(engine::CommandBuffer& cmd, const engine::RenderTextureDescriptor& cameraTextureDescriptor) override;
    void Execute(engine::ScriptableRenderContext& context, engine::RenderingData& renderingData) override;
    // The map is given back once every pass of the camera that samples it has run.
    void OnCameraCleanup(engine::CommandBuffer* cmd) override;

    const glm::mat4& GetVMatrix() const { return viewMatrix; }
    const glm::mat4& GetPMatrix() const { return projectionMatrix; }

    int32_t shadowMapSize = 0;
    engine::RenderTargetHandle shadowMapRTH;
    int32_t layer = 0;
    glm::mat4 viewMatrix{1.0f};
    glm::mat4 projectionMatrix{0.0f};
    int32_t lightIndex = -1;
    int32_t isAdditionalLight = 1;

private:
    bool holdsMap_ = false;
};

}  // namespace YarvGame::Rendering
