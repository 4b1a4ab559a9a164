#pragma once
// Darkens creases and contact areas of the opaque scene. All tuning comes from the environment volumes,
// so that every area of a scene sets its own strength; devices below the volume's level and the device
// tool's off switch skip it. The shader is an asset; only its five passes' order is fixed here.

#include <array>
#include <memory>

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include "engine/render/CommandBuffer.h"
#include "engine/render/RenderPipeline.h"
#include "render/volumes/EnvironmentParameter.h"

namespace YarvGame::Rendering {

class ScreenSpaceAmbientOcclusionPass : public engine::ScriptableRenderPass {
public:
    // Shader passes of the ambient-occlusion material.
    enum ShaderPass : int32_t { Occlusion = 0, BlurHorizontal = 1, BlurVertical = 2, BlurFinal = 3, AfterOpaque = 4 };

    ScreenSpaceAmbientOcclusionPass();

    // Whether the pass runs this frame.
    bool Setup(EnvironmentSSAOParam* settings, engine::ScriptableRenderer* renderer, engine::Material* material);
    void OnCameraSetup(engine::CommandBuffer& cmd, engine::RenderingData& renderingData) override;
    void Execute(engine::ScriptableRenderContext& context, engine::RenderingData& renderingData) override;
    // Throws ArgumentNullException ("cmd") without a list.
    void OnCameraCleanup(engine::CommandBuffer* cmd) override;

    void SetSourceSize(engine::CommandBuffer* cmd, const engine::RenderTextureDescriptor& desc);
    void Render(engine::CommandBuffer* cmd, engine::RenderTargetIdentifier target, int32_t pass);
    void RenderAndSetBaseMap(engine::CommandBuffer* cmd, engine::RenderTargetIdentifier source,
                             engine::RenderTargetIdentifier target, int32_t pass);

    bool supportsR8RenderTextureFormat() const { return m_SupportsR8RenderTextureFormat; }
    const EnvironmentSSAOParam* currentSettings() const { return m_CurrentSettings; }
    const engine::RenderTextureDescriptor& aoDescriptor() const { return m_AODescriptor; }
    const engine::RenderTextureDescriptor& blurDescriptor() const { return m_BlurDescriptor; }
    const engine::RenderTextureDescriptor& finalDescriptor() const { return m_FinalDescriptor; }
    const glm::mat4& cameraViewProjection() const { return m_CameraViewProjections[0]; }
    const glm::vec4& cameraTopLeftCorner() const { return m_CameraTopLeftCorner[0]; }
    const glm::vec4& cameraXExtent() const { return m_CameraXExtent[0]; }
    const glm::vec4& cameraYExtent() const { return m_CameraYExtent[0]; }
    const glm::vec4& cameraZExtent() const { return m_CameraZExtent[0]; }

    // 0 depth, 1 depth and normals; nothing sets it, so the depth source is the only one reached.
    int32_t depthSource = 0;

private:
    bool m_SupportsR8RenderTextureFormat = false;
    engine::Material* m_Material = nullptr;
    engine::ScriptableRenderer* m_Renderer = nullptr;
    EnvironmentSSAOParam m_DefaultSettings;
    const EnvironmentSSAOParam* m_CurrentSettings = &m_DefaultSettings;
    bool m_HasSettings = false;
    bool m_GameCameraOnBackBuffer = false;
    std::array<glm::mat4, 2> m_CameraViewProjections{glm::mat4(1.0f), glm::mat4(1.0f)};
    std::array<glm::vec4, 2> m_CameraTopLeftCorner{};
    std::array<glm::vec4, 2> m_CameraXExtent{};
    std::array<glm::vec4, 2> m_CameraYExtent{};
    std::array<glm::vec4, 2> m_CameraZExtent{};
    engine::RenderTextureDescriptor m_AODescriptor;
    engine::RenderTextureDescriptor m_BlurDescriptor;
    engine::RenderTextureDescriptor m_FinalDescriptor;
};

class CustomSSAOFeature : public engine::ScriptableRendererFeature {
public:
    CustomSSAOFeature() { name = "CustomSSAOFeature"; }

    // May be assigned in the editor; without one the pipeline's built-in hidden shader is used.
    engine::Handle<engine::Shader> m_Shader;

    void Create() override;
    void AddRenderPasses(engine::ScriptableRenderer& renderer, engine::RenderingData& renderingData) override;
    void Dispose() override { m_Material.reset(); }
    // True when a material exists or could be made.
    bool GetMaterial();

    engine::Material* material() const { return m_Material.get(); }
    ScreenSpaceAmbientOcclusionPass* pass() const { return m_SSAOPass.get(); }

private:
    std::unique_ptr<engine::Material> m_Material;
    std::unique_ptr<ScreenSpaceAmbientOcclusionPass> m_SSAOPass;
};

}  // namespace YarvGame::Rendering
