#pragma once
// Light shafts of the scene's sun: a scattering term rendered into a reduced sample map by a post-process
// material, then added over the camera picture tinted by the sun's colour. Only where a light-setting
// volume asks for it, with a sun that is on, and unless the device tool switches it off.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/render/CommandBuffer.h"
#include "engine/render/RenderPipeline.h"
#include "render/volumes/EnvironmentParameter.h"

namespace YarvGame::Rendering {

class VolumetricSampleMapPass : public engine::ScriptableRenderPass {
public:
    static constexpr const char* kAdditiveShader = "Hidden/Custom/VolumetricAdditivePass";
    static constexpr const char* kPostProcessShader = "Hidden/Custom/VolumetricPostProcess";

    VolumetricSampleMapPass(std::string profilerTag, int32_t renderPassEvent);

    // Returns whether the materials exist; without them the error is logged and nothing may be queued.
    bool Setup(engine::RenderTargetIdentifier source, engine::RenderTargetIdentifier destination);
    bool GetMaterial();
    static engine::RenderTextureFormat GetSupportRenderTextureFormat();
    void SetCurRenderTextureFormat() { m_renderTextureFormat = GetSupportRenderTextureFormat(); }

    void OnCameraSetup(engine::CommandBuffer& cmd, engine::RenderingData& renderingData) override;
    void Execute(engine::ScriptableRenderContext& context, engine::RenderingData& renderingData) override;
    // The pipeline takes back every temporary a camera still holds at its end, so both go here rather
    // than at frame clean-up.
    void OnCameraCleanup(engine::CommandBuffer* cmd) override;

    std::string profilerTag;
    engine::RenderTargetHandle sampleMap;
    engine::RenderTargetHandle tempRenderTex;
    engine::RenderTargetIdentifier m_Source;
    engine::RenderTargetIdentifier m_Destination;
    engine::RenderTextureDescriptor m_IntermediateDesc;
    std::unique_ptr<engine::Material> m_VolumetricAdditivePass;
    std::unique_ptr<engine::Material> m_VolumetricPostProcess;
    engine::RenderTextureFormat m_renderTextureFormat = engine::RenderTextureFormat::Default;

    // A downscale below 1 would divide by zero or flip the map; it is taken as full size.
    static int32_t Downscale(const EnvironmentVolumetricLightingParam& param);
    // Likewise no samples per pixel would divide by zero; at least one is taken, and never more than the
    // shader's integer holds.
    static int32_t PixelSamples(const EnvironmentVolumetricLightingParam& param);

private:
    bool allocated_ = false;
};

class VolumetricLightingRenderFeature : public engine::ScriptableRendererFeature {
public:
    static constexpr int32_t kEvent = 501;

    VolumetricLightingRenderFeature() { name = "VolumetricLightingRenderFeature"; }

    void Create() override;
    void AddRenderPasses(engine::ScriptableRenderer& renderer, engine::RenderingData& renderingData) override;

    VolumetricSampleMapPass* pass() const { return fillSampleMapPass.get(); }

private:
    std::unique_ptr<VolumetricSampleMapPass> fillSampleMapPass;
};

}  // namespace YarvGame::Rendering
