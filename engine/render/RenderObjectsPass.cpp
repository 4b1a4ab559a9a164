/*
 * Draws the culled renderers that match one queue range, a layer mask and a list of shader tags.
 * The constructor fixes these filters, and Execute combines them with the camera's sorting and
 * culling results into one draw on the context. A pooled command buffer carries the profiling
 * scope around that draw.
 */
#include "engine/render/RenderObjectsPass.h"

#include "engine/common/Exceptions.h"
#include "engine/common/ScopeGuard.h"

namespace engine {

RenderObjectsPass::RenderObjectsPass(const std::string& profilerTag, int32_t renderPassEvent,
                                     const std::vector<std::string>& shaderTags, RenderQueueType renderQueueType,
                                     int32_t layerMask)
    : renderQueueType(renderQueueType),
      filteringSettings(renderQueueType == RenderQueueType::Transparent ? RenderQueueRange::transparent()
                                                                        : RenderQueueRange::opaque(),
                        layerMask) {
    profilingSampler = ProfilingSampler(profilerTag);
    this->renderPassEvent = renderPassEvent;
    if (shaderTags.empty()) {
        for (const char* tag : {"SRPDefaultUnlit", "UniversalForward", "UniversalForwardOnly"})
            shaderTagIdList.emplace_back(tag);
    } else {
        for (const std::string& tag : shaderTags) shaderTagIdList.emplace_back(tag);
    }
}

void RenderObjectsPass::Execute(ScriptableRenderContext& context, RenderingData& renderingData) {
    const SortingCriteria sorting = renderQueueType == RenderQueueType::Transparent
                                        ? SortingCriteria::CommonTransparent
                                        : renderingData.cameraData.defaultOpaqueSortFlags;
    const DrawingSettings drawing = CreateDrawingSettings(shaderTagIdList, renderingData, sorting);
    CommandBuffer* cmd = CommandBufferPool::Get();
    // Declared before the profiling scope and so destroyed after it: what the scope records on
    // closing is still executed before the buffer returns to the pool, even when the throw below
    // leaves early.
    ScopeExit release{[&] {
        context.ExecuteCommandBuffer(*cmd);
        CommandBufferPool::Release(cmd);
    }};
    ProfilingScope scope(cmd, profilingSampler);
    // Sends what the scope has recorded so far ahead of the draw; without the Clear the exit
    // handler would execute it a second time.
    context.ExecuteCommandBuffer(*cmd);
    cmd->Clear();
    if (!renderingData.cullResults) throw ArgumentNullException("cullingResults");
    context.DrawRenderers(*renderingData.cullResults, drawing, filteringSettings, renderStateBlock);
}

}  // namespace engine
