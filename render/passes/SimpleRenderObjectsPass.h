#pragma once
// A bare object pass set up from outside each time (event, queue, tags, layers); and its variant that
// draws into the camera's depth attachment.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/render/RenderPipeline.h"
#include "engine/render/RenderTypes.h"

namespace YarvGame::Rendering {

class SimpleRenderObjectsPass : public engine::ScriptableRenderPass {
public:
    explicit SimpleRenderObjectsPass(const std::string& profilerTag);

    // Without tags the pass draws nothing.
    void Setup(int32_t renderPassEvent, int32_t renderQueueType, const std::vector<std::string>& lightModeTags,
               int32_t layerMask);
    void Execute(engine::ScriptableRenderContext& context, engine::RenderingData& renderingData) override;

    engine::ProfilingSampler m_ProfilingSampler;
    int32_t renderQueueType = 0;
    std::vector<engine::ShaderTagId> shaderTagIdList;
    engine::FilteringSettings filteringSettings;
};

class SimpleRenderObjectsEffectDepthPass : public SimpleRenderObjectsPass {
public:
    explicit SimpleRenderObjectsEffectDepthPass(const std::string& profilerTag);
    void Execute(engine::ScriptableRenderContext& context, engine::RenderingData& renderingData) override;

    int32_t m_DepthId;
    int32_t m_DepthAttachmentId;
};

}  // namespace YarvGame::Rendering
