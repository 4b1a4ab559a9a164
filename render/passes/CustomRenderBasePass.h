#pragma once
// The configurable draw pass: the visible objects carrying the given light-mode tags, inside a queue
// range and a layer mask, into the camera's targets or into targets of its own. Several features build
// their passes from it.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/render/RenderPipeline.h"
#include "engine/render/RenderTypes.h"

namespace YarvGame::Rendering {

class CustomRenderBasePass : public engine::ScriptableRenderPass {
public:
    // Without tags the pass draws "UniversalForward".
    CustomRenderBasePass(const std::string& profilerTag, int32_t renderPassEvent,
                         const std::vector<std::string>& lightModeTags, int32_t renderQueueType, int32_t layerMask);

    void ConfigureCameraTarget(engine::RenderTargetIdentifier colorTarget, engine::RenderTargetIdentifier depthTarget);
    void ConfigureCameraColorTarget(engine::RenderTargetIdentifier colorTarget);
    void ConfigureCameraDepthTarget(engine::RenderTargetIdentifier depthTarget);
    void SetLayerMask(int32_t layerMask);
    void SetLightModel(const std::vector<std::string>& lightModeTags);

    void Configure(engine::CommandBuffer& cmd, const engine::RenderTextureDescriptor& cameraTextureDescriptor) override;
    void Execute(engine::ScriptableRenderContext& context, engine::RenderingData& renderingData) override;

    engine::RenderTargetIdentifier m_CameraColorTarget{-1};
    engine::RenderTargetIdentifier m_CameraDepthTarget{-1};
    engine::FilteringSettings m_FilteringSettings;
    engine::FilteringSettings m_PreviewFilteringSettings;
    std::vector<engine::ShaderTagId> m_ShaderTagIdList;
    int32_t m_renderQueueType = 0;
    bool m_NeedColor = false;
    bool m_NeedDepth = false;
};

}  // namespace YarvGame::Rendering
