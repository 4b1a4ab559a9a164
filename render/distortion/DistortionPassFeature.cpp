/*
 * Copies the camera's colour target, publishes the copy as a global texture and then draws
 * distortion renderers over the picture. The feature builds two passes in Create and enqueues them
 * from AddRenderPasses according to the static counters. Both passes go through CopyAndBind; the
 * distortion pass then draws the culled renderers that match its queue, layers and shader tags,
 * while the refraction pass stops after the copy. DistortionController components drive one of the
 * counters by being enabled and disabled.
 */
#include "render/distortion/DistortionPassFeature.h"

#include "engine/assets/FieldSetters.h"
#include "engine/render/CommandBuffer.h"
#include "render/distortion/ZqRenderingUtils.h"

namespace YarvGame::Rendering {

using engine::RenderTargetIdentifier;

DistortionCopyPass::DistortionCopyPass(const std::string& passName, const std::string& colorAttachment,
                                       const std::string& depthAttachment)
    : cameraRT(std::string_view(colorAttachment)),
      depthRT(std::string_view(depthAttachment)),
      passName(passName),
      lastColorId_(engine::ShaderIds::PropertyToID(kLastCameraColorTexture)) {
    profilingSampler = engine::ProfilingSampler(passName);
}

// The order matters: blit first, then publish the copy, then bind the camera's attachments,
// because the blit changes the render target and drawing must end up back on the camera's own.
engine::ScriptableRenderer* DistortionCopyPass::CopyAndBind(engine::ScriptableRenderContext& context,
                                                            engine::RenderingData& renderingData,
                                                            engine::CommandBuffer& cmd) {
    const engine::CameraType type = renderingData.cameraData.cameraType;
    engine::ScriptableRenderer* renderer = renderingData.cameraData.renderer;
    if ((type != engine::CameraType::Game && type != engine::CameraType::SceneView) || !renderer) return nullptr;
    // The front buffer is the attachment the camera is not drawing into, so the copy never reads what it writes.
    const RenderTargetIdentifier front = renderer->GetCameraColorFrontBuffer();
    cmd.Blit(renderer->cameraColorTarget(), front);
    cmd.SetGlobalTexture(lastColorId_, front);
    // A renderer that draws depth into the camera's own target has no separate depth attachment to bind.
    if (renderer->cameraDepthTarget() == RenderTargetIdentifier::CameraTarget())
        cmd.SetRenderTarget(cameraRT);
    else
        cmd.SetRenderTarget(cameraRT, depthRT);
    // Submitted here rather than at the end of the pass, because DistortionPass issues its draw on
    // the context and not on this buffer: the copy and the binding have to come before it. The
    // clear leaves nothing recorded for the caller to submit twice.
    context.ExecuteCommandBuffer(cmd);
    cmd.Clear();
    return renderer;
}

DistortionPass::DistortionPass(int32_t renderPassEvent, int32_t renderQueue, const FilterSettings& filters,
                               const std::string& colorAttachment, const std::string& depthAttachment,
                               const std::string& passName)
    : DistortionCopyPass(passName, colorAttachment, depthAttachment),
      renderQueueType(renderQueue),
      filteringSettings(QueueRangeOf(renderQueue), filters.LayerMask),
      shaderTagIdList(ToShaderTags(filters.LightModeTags)) {
    // The parameter hides the inherited member of the same name, so "this->" is needed for the
    // assignment to reach the member.
    this->renderPassEvent = renderPassEvent;
}

void DistortionPass::Execute(engine::ScriptableRenderContext& context, engine::RenderingData& renderingData) {
    engine::CommandBuffer* cmd = engine::CommandBufferPool::Get(passName);
    // A skipped camera yields null and ends the work here; without cull results the copy is still
    // made and published, but nothing is drawn.
    if (CopyAndBind(context, renderingData, *cmd) && renderingData.cullResults) {
        const engine::DrawingSettings drawing =
            engine::CreateDrawingSettings(shaderTagIdList, renderingData, SortingOf(renderQueueType, renderingData));
        context.DrawRenderers(*renderingData.cullResults, drawing, filteringSettings);
    }
    // Reached on every path, so the pooled buffer goes back even when the camera was skipped.
    engine::CommandBufferPool::Release(cmd);
}

RefractionPass::RefractionPass(const std::string& colorAttachment, const std::string& depthAttachment)
    : DistortionCopyPass("Refraction Pass", colorAttachment, depthAttachment) {
    renderPassEvent = kEvent;
}

void RefractionPass::Execute(engine::ScriptableRenderContext& context, engine::RenderingData& renderingData) {
    engine::CommandBuffer* cmd = engine::CommandBufferPool::Get(passName);
    CopyAndBind(context, renderingData, *cmd);
    engine::CommandBufferPool::Release(cmd);
}

void DistortionPassFeature::Create() {
    m_distortionPass = std::make_unique<DistortionPass>(m_event + m_eventOffset, m_renderQueue, m_filters,
                                                        kColorAttachment, kDepthAttachment, "Distortion Pass");
    m_refractionPass = std::make_unique<RefractionPass>(kColorAttachment, kDepthAttachment);
}

void DistortionPassFeature::AddRenderPasses(engine::ScriptableRenderer& renderer,
                                            engine::RenderingData& renderingData) {
    if (!ZqRenderingUtils::IsCameraRendering(renderingData)) return;
    // Create makes both passes together, so testing one of them also covers the refraction pass
    // used below.
    if (!m_distortionPass) Create();
    // The pass object is reused from call to call, so its input is set back before the counter
    // decides whether depth is needed.
    m_distortionPass->ConfigureInput(engine::ScriptableRenderPassInput::None);
    // An unmatched remove leaves the count below zero; it still counts as someone asking.
    if (count != 0) {
        m_distortionPass->ConfigureInput(engine::ScriptableRenderPassInput::Depth);
        renderer.EnqueuePass(m_distortionPass.get());
    }
    if (refractionCount > 0) renderer.EnqueuePass(m_refractionPass.get());
}

void RegisterDistortionComponents(engine::ComponentRegistry& registry) {
    engine::fields::Add<DistortionController>(registry, "DistortionController");
}

}  // namespace YarvGame::Rendering
