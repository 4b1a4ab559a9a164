#pragma once
// The characters' shadow map projected onto the scene: one full-screen decal that reads the camera's
// depth and the map through the light's view and projection.

#include <memory>

#include <glm/mat4x4.hpp>

#include "engine/assets/AssetTypes.h"
#include "engine/render/RenderPipeline.h"

namespace YarvGame::Rendering {

class CharacterSceneShadowPass : public engine::ScriptableRenderPass {
public:
    static const engine::ProfilingSampler& _ProfilingRenderCharacterSceneShadow();

    CharacterSceneShadowPass();

    void Setup(const glm::mat4& view, const glm::mat4& projection);
    void OnCameraSetup(engine::CommandBuffer& cmd, engine::RenderingData& renderingData) override;
    void Execute(engine::ScriptableRenderContext& context, engine::RenderingData& renderingData) override;

    std::unique_ptr<engine::Material> shadowMaterial;
    glm::mat4 vpMatrix{1.0f};
};

}  // namespace YarvGame::Rendering
