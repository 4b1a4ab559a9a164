/*
 * Draws the "DepthOnly" shader pass of the filtered objects into a temporary depth texture without
 * clearing it. Setup names the texture and shapes its descriptor, OnCameraSetup allocates and
 * binds it, Execute draws, and OnCameraCleanup gives it back. Setup must run before each
 * OnCameraSetup, because cleanup resets the handle.
 */
#include "render/passes/DepthOnlyWithoutClearPass.h"

#include "engine/common/Exceptions.h"

namespace YarvGame::Rendering::PostProcessing {

namespace {

const engine::ProfilingSampler& DepthPrePassSampler() {
    static const engine::ProfilingSampler sampler("DepthPrePass");
    return sampler;
}

}  // namespace

DepthOnlyWithoutClearPass::DepthOnlyWithoutClearPass(int32_t renderPassEvent, engine::RenderQueueRange renderQueueRange,
                                                     int32_t layerMask)
    : m_FilteringSettings(renderQueueRange, layerMask) {
    profilingSampler = engine::ProfilingSampler("DepthOnlyWithoutClearPass");
    this->renderPassEvent = renderPassEvent;
}

// The descriptor comes by value, so the caller's copy keeps its colour format and sample count.
void DepthOnlyWithoutClearPass::Setup(engine::RenderTextureDescriptor baseDescriptor,
                                      engine::RenderTargetHandle depthAttachmentHandle) {
    depthAttachmentHandle_ = depthAttachmentHandle;
    baseDescriptor.colorFormat = engine::GraphicsFormat::Depth;
    baseDescriptor.depthBufferBits = kDepthBufferBits;
    baseDescriptor.msaaSamples = 1;
    descriptor_ = baseDescriptor;
}

void DepthOnlyWithoutClearPass::OnCameraSetup(engine::CommandBuffer& cmd, engine::RenderingData&) {
    cmd.GetTemporaryRT(depthAttachmentHandle_.id, descriptor_, engine::FilterMode::Point);
    ConfigureTarget(depthAttachmentHandle_.Identifier());
    ConfigureClear(engine::ClearFlag::None, glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
}

void DepthOnlyWithoutClearPass::Execute(engine::ScriptableRenderContext& context,
                                        engine::RenderingData& renderingData) {
    engine::CommandBuffer* cmd = engine::CommandBufferPool::Get();
    {
        engine::ProfilingScope scope(cmd, DepthPrePassSampler());
        // Sends the scope's begin marker ahead of the draw, so the draw is counted inside it.
        context.ExecuteCommandBuffer(*cmd);
        cmd->Clear();
        engine::DrawingSettings drawing(m_ShaderTagId, renderingData.cameraData.defaultOpaqueSortFlags);
        // Depth needs no per-object lighting data, so none is asked for.
        drawing.perObjectData = engine::PerObjectData::None;
        // Missing culling results just skip the draw; the scope is still closed and the buffer
        // released.
        if (renderingData.cullResults) context.DrawRenderers(*renderingData.cullResults, drawing, m_FilteringSettings);
    }
    context.ExecuteCommandBuffer(*cmd);
    engine::CommandBufferPool::Release(cmd);
}

void DepthOnlyWithoutClearPass::OnCameraCleanup(engine::CommandBuffer* cmd) {
    if (!cmd) throw engine::ArgumentNullException("cmd");
    // The handle doubles as a marker: once it is reset to the camera target, a second cleanup
    // releases nothing.
    if (!(depthAttachmentHandle_ == engine::RenderTargetHandle::CameraTarget())) {
        cmd->ReleaseTemporaryRT(depthAttachmentHandle_.id);
        depthAttachmentHandle_ = engine::RenderTargetHandle::CameraTarget();
    }
}

}  // namespace YarvGame::Rendering::PostProcessing
