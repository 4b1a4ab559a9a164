/*
 * Two independent features that supply depth to effects. The first queues a pass over transparent
 * objects that writes into the named camera depth texture, and only while depth of field is
 * active; the second queues an empty pass whose input request carries the enable switch. Both
 * build their pass on demand if Create has not run.
 */
#include "render/distortion/DepthFeatures.h"

#include "engine/render/PostProcessing.h"
#include "platform/device/DeviceTool.h"

namespace YarvGame::Rendering {

void CustomTransparentDepthRenderFeature::Create() {
    m_depthOfFieldRenderPass =
        std::make_unique<CustomRenderBasePass>(kPassName, kEvent, m_depthTags, kRenderQueueTransparent, m_dofLayerMask);
    m_depthOfFieldRenderPass->ConfigureCameraDepthTarget(
        engine::RenderTargetIdentifier(std::string_view(kDepthTexture)));
}

void CustomTransparentDepthRenderFeature::AddRenderPasses(engine::ScriptableRenderer& renderer,
                                                          engine::RenderingData&) {
    if (!engine::DepthOfField::Current().IsActive(Device::DeviceTool::DOFFlag)) return;
    if (!m_depthOfFieldRenderPass) Create();
    renderer.EnqueuePass(m_depthOfFieldRenderPass.get());
}

EffectCopyDepthPass::EffectCopyDepthPass() {
    renderPassEvent = engine::RenderPassEvent::AfterRenderingOpaques;
    profilingSampler = engine::ProfilingSampler("EffectCopyDepthPass");
}

void EffectCopyDepthPass::Setup() {
    // None must be set explicitly, because the pass object is reused and would otherwise keep
    // asking for depth after the switch goes off.
    ConfigureInput(EffectCopyDepthFeature::enable ? engine::ScriptableRenderPassInput::Depth
                                                  : engine::ScriptableRenderPassInput::None);
}

void EffectCopyDepthFeature::Create() { m_copyDepthPass = std::make_unique<EffectCopyDepthPass>(); }

void EffectCopyDepthFeature::AddRenderPasses(engine::ScriptableRenderer& renderer, engine::RenderingData&) {
    if (!m_copyDepthPass) Create();
    // Called before each queueing, so a changed switch takes effect without a new pass.
    m_copyDepthPass->Setup();
    renderer.EnqueuePass(m_copyDepthPass.get());
}

}  // namespace YarvGame::Rendering
