/*
 * Draws the camera's visible objects that match a set of shader tags, a queue range and a layer
 * mask. The constructor fixes the queue, while tags, layers and targets can be changed later
 * through the setters. Configure then binds the targets that were named, and Execute hands
 * everything to the shared DrawObjects.
 */
#include "render/passes/CustomRenderBasePass.h"

#include "render/passes/RenderQueueType.h"

namespace YarvGame::Rendering {

// The preview filter takes the layer mask -1, which has every bit set, so preview cameras draw
// objects of any layer.
CustomRenderBasePass::CustomRenderBasePass(const std::string& profilerTag, int32_t renderPassEvent,
                                           const std::vector<std::string>& lightModeTags, int32_t renderQueueType,
                                           int32_t layerMask)
    : m_FilteringSettings(QueueRangeOf(renderQueueType), layerMask),
      m_PreviewFilteringSettings(QueueRangeOf(renderQueueType), -1),
      m_renderQueueType(renderQueueType) {
    profilingSampler = engine::ProfilingSampler(profilerTag);
    this->renderPassEvent = renderPassEvent;
    SetLightModel(lightModeTags);
}

void CustomRenderBasePass::ConfigureCameraTarget(engine::RenderTargetIdentifier colorTarget,
                                                 engine::RenderTargetIdentifier depthTarget) {
    m_CameraColorTarget = colorTarget;
    m_CameraDepthTarget = depthTarget;
    m_NeedColor = true;
    m_NeedDepth = true;
}

void CustomRenderBasePass::ConfigureCameraColorTarget(engine::RenderTargetIdentifier colorTarget) {
    m_CameraColorTarget = colorTarget;
    m_NeedColor = true;
}

void CustomRenderBasePass::ConfigureCameraDepthTarget(engine::RenderTargetIdentifier depthTarget) {
    m_CameraDepthTarget = depthTarget;
    m_NeedDepth = true;
}

// Changes only the normal filter; preview cameras go on seeing every layer.
void CustomRenderBasePass::SetLayerMask(int32_t layerMask) { m_FilteringSettings.layerMask = layerMask; }

void CustomRenderBasePass::SetLightModel(const std::vector<std::string>& lightModeTags) {
    m_ShaderTagIdList.clear();
    if (lightModeTags.empty()) {
        m_ShaderTagIdList.emplace_back("UniversalForward");
        return;
    }
    for (const std::string& tag : lightModeTags) m_ShaderTagIdList.emplace_back(tag);
}

// With neither flag raised, no ConfigureTarget call is made here. The flags add up: a colour call
// followed by a depth call binds both targets.
void CustomRenderBasePass::Configure(engine::CommandBuffer&, const engine::RenderTextureDescriptor&) {
    if (m_NeedColor && m_NeedDepth)
        ConfigureTarget(m_CameraColorTarget, m_CameraDepthTarget);
    else if (m_NeedColor)
        ConfigureTarget(m_CameraColorTarget);
    else if (m_NeedDepth)
        ConfigureTarget(m_CameraDepthTarget);
}

void CustomRenderBasePass::Execute(engine::ScriptableRenderContext& context, engine::RenderingData& renderingData) {
    DrawObjects(context, renderingData, profilingSampler, m_ShaderTagIdList, m_renderQueueType,
                renderingData.cameraData.isPreviewCamera() ? m_PreviewFilteringSettings : m_FilteringSettings);
}

}  // namespace YarvGame::Rendering
