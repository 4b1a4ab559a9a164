/*
 * Creates one depth pre-pass for opaque objects on the chosen layers and, for each camera, points
 * it at the camera's target descriptor and the "_CameraDepthTexture" handle before enqueuing it.
 */
#include "render/features/DepthOnlyWithoutClearFeature.h"

namespace YarvGame::Rendering::PostProcessing {

void DepthOnlyWithoutClearFeature::Create() {
    m_DepthTexture.Init("_CameraDepthTexture");
    m_DepthPrepass = std::make_unique<DepthOnlyWithoutClearPass>(engine::RenderPassEvent::BeforeRenderingPrePasses,
                                                                 engine::RenderQueueRange::opaque(), layerMask);
}

void DepthOnlyWithoutClearFeature::AddRenderPasses(engine::ScriptableRenderer& renderer,
                                                   engine::RenderingData& renderingData) {
    if (!m_DepthPrepass) return;  // not created
    // Repeated for every camera, since the one pass object is shared and descriptors can differ.
    m_DepthPrepass->Setup(renderingData.cameraData.cameraTargetDescriptor, m_DepthTexture);
    renderer.EnqueuePass(m_DepthPrepass.get());
}

}  // namespace YarvGame::Rendering::PostProcessing
