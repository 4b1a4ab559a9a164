#pragma once
// The depth of opaque objects on chosen layers, drawn into the camera depth texture before the
// pipeline's pre-passes, without clearing it first. The texture is a temporary of the camera.

#include <cstdint>

#include "engine/render/RenderPipeline.h"
#include "engine/render/RenderTypes.h"

namespace YarvGame::Rendering::PostProcessing {

class DepthOnlyWithoutClearPass : public engine::ScriptableRenderPass {
public:
    static constexpr int32_t kDepthBufferBits = 32;

    DepthOnlyWithoutClearPass(int32_t renderPassEvent, engine::RenderQueueRange renderQueueRange, int32_t layerMask);

    // The texture to draw into and the camera target's description, made a depth format of one sample.
    void Setup(engine::RenderTextureDescriptor baseDescriptor, engine::RenderTargetHandle depthAttachmentHandle);
    engine::RenderTargetHandle depthAttachmentHandle() const { return depthAttachmentHandle_; }
    const engine::RenderTextureDescriptor& descriptor() const { return descriptor_; }

    void OnCameraSetup(engine::CommandBuffer& cmd, engine::RenderingData& renderingData) override;
    void Execute(engine::ScriptableRenderContext& context, engine::RenderingData& renderingData) override;
    void OnCameraCleanup(engine::CommandBuffer* cmd) override;

    engine::FilteringSettings m_FilteringSettings;
    engine::ShaderTagId m_ShaderTagId{"DepthOnly"};

private:
    engine::RenderTargetHandle depthAttachmentHandle_;
    engine::RenderTextureDescriptor descriptor_;
};

}  // namespace YarvGame::Rendering::PostProcessing
