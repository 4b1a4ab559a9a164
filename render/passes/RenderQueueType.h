#pragma once
// What every object pass shares: the queue kinds it takes (the pipeline's opaque or transparent queue
// range), the sorting that follows, and the pooled, scoped draw of the culled objects.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/render/RenderPipeline.h"
#include "engine/render/RenderTypes.h"

namespace YarvGame::Rendering {

inline constexpr int32_t kRenderQueueOpaque = 0;
inline constexpr int32_t kRenderQueueTransparent = 1;

// Transparent for 1, opaque for anything else.
inline engine::RenderQueueRange QueueRangeOf(int32_t renderQueueType) {
    return renderQueueType == kRenderQueueTransparent ? engine::RenderQueueRange::transparent()
                                                      : engine::RenderQueueRange::opaque();
}

// Transparents back to front; opaques as the camera sorts them.
inline engine::SortingCriteria SortingOf(int32_t renderQueueType, const engine::RenderingData& data) {
    return renderQueueType == kRenderQueueTransparent ? engine::SortingCriteria::CommonTransparent
                                                      : data.cameraData.defaultOpaqueSortFlags;
}

// Each tag as a shader tag, in order.
std::vector<engine::ShaderTagId> ToShaderTags(const std::vector<std::string>& tags);

// Draws the camera's culled objects with the tags on a pooled list inside the sampler's scope. An
// exception out of the draw propagates once the scope is closed and the list given back.
void DrawObjects(engine::ScriptableRenderContext& context, engine::RenderingData& renderingData,
                 const engine::ProfilingSampler& sampler, const std::vector<engine::ShaderTagId>& tags,
                 int32_t renderQueueType, const engine::FilteringSettings& filtering);

}  // namespace YarvGame::Rendering
