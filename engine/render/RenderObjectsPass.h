#pragma once
// The pipeline's standard object-drawing pass: the visible objects of a queue kind and a layer mask that
// carry one of the shader tags, with the camera's own view.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/render/RenderPipeline.h"
#include "engine/render/RenderTypes.h"

namespace engine {

enum class RenderQueueType : int32_t { Opaque = 0, Transparent = 1 };

class RenderObjectsPass : public ScriptableRenderPass {
public:
    // Without tags the pass draws the pipeline's default light modes.
    RenderObjectsPass(const std::string& profilerTag, int32_t renderPassEvent,
                      const std::vector<std::string>& shaderTags, RenderQueueType renderQueueType, int32_t layerMask);

    void Execute(ScriptableRenderContext& context, RenderingData& renderingData) override;

    RenderQueueType renderQueueType;
    FilteringSettings filteringSettings;
    std::vector<ShaderTagId> shaderTagIdList;
    RenderStateBlock renderStateBlock;
};

}  // namespace engine
