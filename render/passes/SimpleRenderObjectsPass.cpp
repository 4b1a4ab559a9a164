/*
 * Draws culled objects with the settings passed in through Setup; until that has run the tag list
 * is empty. The derived pass wraps the same draw: it first points rendering at the camera's depth
 * attachment and afterwards restores the renderer's colour and depth targets.
 */
#include "render/passes/SimpleRenderObjectsPass.h"

#include "render/passes/RenderQueueType.h"

namespace YarvGame::Rendering {

SimpleRenderObjectsPass::SimpleRenderObjectsPass(const std::string& profilerTag) : m_ProfilingSampler(profilerTag) {
    profilingSampler = engine::ProfilingSampler(profilerTag);
}

void SimpleRenderObjectsPass::Setup(int32_t renderPassEvent, int32_t renderQueueType,
                                    const std::vector<std::string>& lightModeTags, int32_t layerMask) {
    this->renderPassEvent = renderPassEvent;
    this->renderQueueType = renderQueueType;
    filteringSettings = engine::FilteringSettings(QueueRangeOf(renderQueueType), layerMask);
    shaderTagIdList = ToShaderTags(lightModeTags);
}

void SimpleRenderObjectsPass::Execute(engine::ScriptableRenderContext& context, engine::RenderingData& renderingData) {
    DrawObjects(context, renderingData, m_ProfilingSampler, shaderTagIdList, renderQueueType, filteringSettings);
}

// Turns the names into ids once, so Execute does no string lookup each frame.
SimpleRenderObjectsEffectDepthPass::SimpleRenderObjectsEffectDepthPass(const std::string& profilerTag)
    : SimpleRenderObjectsPass(profilerTag),
      m_DepthId(engine::ShaderIds::PropertyToID("_CameraDepthTexture")),
      m_DepthAttachmentId(engine::ShaderIds::PropertyToID("_CameraDepthAttachment")) {}

void SimpleRenderObjectsEffectDepthPass::Execute(engine::ScriptableRenderContext& context,
                                                 engine::RenderingData& renderingData) {
    engine::CommandBuffer* cmd = engine::CommandBufferPool::Get();
    cmd->SetRenderTarget(engine::RenderTargetIdentifier(m_DepthAttachmentId));
    // Sent before the base draw, which records on a pooled buffer of its own; otherwise the
    // objects would still go to the previous target.
    context.ExecuteCommandBuffer(*cmd);
    cmd->Clear();
    SimpleRenderObjectsPass::Execute(context, renderingData);
    const engine::ScriptableRenderer* renderer = renderingData.cameraData.renderer;
    // Without a renderer both identifiers are the camera target, so the comparison below takes the
    // single-target form.
    const engine::RenderTargetIdentifier color =
        renderer ? renderer->cameraColorTarget() : engine::RenderTargetIdentifier::CameraTarget();
    const engine::RenderTargetIdentifier depth =
        renderer ? renderer->cameraDepthTarget() : engine::RenderTargetIdentifier::CameraTarget();
    if (color == depth)
        cmd->SetRenderTarget(color);
    else
        cmd->SetRenderTarget(color, depth);
    context.ExecuteCommandBuffer(*cmd);
    engine::CommandBufferPool::Release(cmd);
}

}  // namespace YarvGame::Rendering
