/*
 * Draws the same kind of objects once for each of several views, every one with its own camera
 * matrices and culling results. The caller sets the views, an optional override material and the
 * depth or stencil state beforehand; Execute combines them with the tags and filter chosen at
 * construction. Afterwards the matrices of the camera being rendered are put back, so later passes
 * are not left with those of the last view.
 */
#include "render/passes/CustomRenderObjectsPass.h"

#include "engine/common/Exceptions.h"
#include "engine/log/Log.h"
#include "render/passes/RenderQueueType.h"

namespace YarvGame::Rendering {

namespace {

// Built on first use and kept for the program's life, so the constructor can pick it by reference
// beside the caller's list.
const std::vector<std::string>& DefaultTags() {
    static const std::vector<std::string> tags{"SRPDefaultUnlit", "UniversalForward", "UniversalForwardOnly",
                                               "LightweightForward"};
    return tags;
}

}  // namespace

CustomRenderObjectsPass::CustomRenderObjectsPass(const std::string& profilerTag, int32_t renderPassEvent,
                                                 const std::vector<std::string>& lightModeTags, int32_t renderQueueType,
                                                 int32_t layerMask)
    : renderQueueType(renderQueueType),
      m_FilteringSettings(QueueRangeOf(renderQueueType), layerMask),
      m_ProfilerTag(profilerTag),
      m_ProfilingSampler(profilerTag),
      m_ShaderTagIdList(ToShaderTags(lightModeTags.empty() ? DefaultTags() : lightModeTags)) {
    profilingSampler = engine::ProfilingSampler(profilerTag);
    this->renderPassEvent = renderPassEvent;
}

void CustomRenderObjectsPass::SetSceneRenderingDatas(std::vector<SceneRenderingData> datas) {
    sceneRenderingDatas = std::move(datas);
}

// The mask tells the pipeline which parts of the block to apply. Or-ing the bit in keeps a stencil
// override set earlier.
void CustomRenderObjectsPass::SetDetphState(bool writeEnabled, engine::CompareFunction function) {
    m_RenderStateBlock.mask = m_RenderStateBlock.mask | engine::RenderStateMask::Depth;
    m_RenderStateBlock.depthState = {writeEnabled, function};
}

void CustomRenderObjectsPass::SetStencilState(int32_t reference, engine::CompareFunction compareFunction,
                                              engine::StencilOp passOp, engine::StencilOp failOp,
                                              engine::StencilOp zFailOp) {
    m_RenderStateBlock.mask = m_RenderStateBlock.mask | engine::RenderStateMask::Stencil;
    engine::StencilState& s = m_RenderStateBlock.stencilState;
    s.enabled = true;
    s.compareFunction = compareFunction;
    s.passOperation = passOp;
    s.failOperation = failOp;
    s.zFailOperation = zFailOp;
    m_RenderStateBlock.stencilReference = reference;
}

void CustomRenderObjectsPass::Execute(engine::ScriptableRenderContext& context, engine::RenderingData& renderingData) {
    engine::DrawingSettings drawing =
        engine::CreateDrawingSettings(m_ShaderTagIdList, renderingData, SortingOf(renderQueueType, renderingData));
    drawing.overrideMaterial = overrideMaterial_;
    drawing.overrideMaterialPassIndex = overrideMaterialPassIndex_;

    engine::CommandBuffer* cmd = engine::CommandBufferPool::Get();
    {
        engine::ProfilingScope scope(cmd, m_ProfilingSampler);
        for (const SceneRenderingData& view : sceneRenderingDatas) {
            // One view failing (its culling gone, a draw refused) must not cost the others theirs.
            try {
                cmd->SetViewProjectionMatrices(view.cameraData.GetViewMatrix(),
                                               view.cameraData.GetGPUProjectionMatrix(), true);
                // The matrices have to reach the context before DrawRenderers is queued; the clear
                // keeps them from being sent again with the next view.
                context.ExecuteCommandBuffer(*cmd);
                cmd->Clear();
                // Thrown inside the try, so a view without culling results is logged under the
                // profiler tag and the loop moves on to the next.
                if (!view.cullResults) throw engine::ArgumentNullException("cullingResults");
                context.DrawRenderers(*view.cullResults, drawing, m_FilteringSettings, m_RenderStateBlock);
            } catch (const std::exception& e) {
                engine::Log::Exception("[" + m_ProfilerTag + "] " + engine::DescribeException(e));
            }
        }
        const engine::CameraData& camera = renderingData.cameraData;
        // Still recorded when there are no views or some failed, and sent by the execute below
        // together with the end of the scope.
        cmd->SetViewProjectionMatrices(camera.GetViewMatrix(), camera.GetGPUProjectionMatrix(), false);
    }
    context.ExecuteCommandBuffer(*cmd);
    engine::CommandBufferPool::Release(cmd);
}

}  // namespace YarvGame::Rendering
