/*
 * Turns tag names into shader tags and carries out the one draw that object passes share. The draw
 * borrows a pooled command buffer, which goes back whether the draw succeeds or throws.
 */
#include "render/passes/RenderQueueType.h"

#include "engine/common/Exceptions.h"
#include "engine/common/ScopeGuard.h"

namespace YarvGame::Rendering {

std::vector<engine::ShaderTagId> ToShaderTags(const std::vector<std::string>& tags) {
    std::vector<engine::ShaderTagId> out;
    out.reserve(tags.size());
    for (const std::string& tag : tags) out.emplace_back(tag);
    return out;
}

void DrawObjects(engine::ScriptableRenderContext& context, engine::RenderingData& renderingData,
                 const engine::ProfilingSampler& sampler, const std::vector<engine::ShaderTagId>& tags,
                 int32_t renderQueueType, const engine::FilteringSettings& filtering) {
    const engine::DrawingSettings drawing =
        engine::CreateDrawingSettings(tags, renderingData, SortingOf(renderQueueType, renderingData));
    engine::CommandBuffer* cmd = engine::CommandBufferPool::Get();
    // Declared before the scope, so it is destroyed after it: the scope first records its end
    // marker, then this sends that marker and returns the buffer.
    engine::ScopeExit release{[&] {
        context.ExecuteCommandBuffer(*cmd);
        engine::CommandBufferPool::Release(cmd);
    }};
    engine::ProfilingScope scope(cmd, sampler);
    context.ExecuteCommandBuffer(*cmd);
    cmd->Clear();
    if (!renderingData.cullResults) throw engine::ArgumentNullException("cullingResults");
    context.DrawRenderers(*renderingData.cullResults, drawing, filtering);
}

}  // namespace YarvGame::Rendering
