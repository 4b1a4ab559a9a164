/*
 * Lets interface shaders sample the camera's picture under one global texture name, and mirrors
 * the whole picture when a flip is asked for. UIEffectPostPass works out the texture description
 * in OnCameraSetup, then Execute copies the colour target, binds the picture to sample and draws
 * the renderers whose shader has the glitch tag. UIFlipPass allocates its copy in OnCameraSetup,
 * draws over the original in Execute and frees the copy in OnCameraCleanup, so its three calls
 * belong together. UIEffectPostManager holds the counters that tell whether a glitch pass is
 * wanted.
 */
#include "render/ui/UIPasses.h"

#include "engine/common/Exceptions.h"
#include "engine/core/World.h"
#include "engine/render/CoreUtils.h"

namespace YarvGame::Rendering {

namespace {

constexpr const char* kLastCameraColorTexture = "_LastCameraColorTexture";

engine::ScriptableRenderer& RendererOf(const engine::RenderingData& renderingData) {
    if (!renderingData.cameraData.renderer) throw engine::ArgumentNullException("renderer");
    return *renderingData.cameraData.renderer;
}

}  // namespace

UIEffectPostManager& UIEffectPostManager::Instance() {
    static UIEffectPostManager manager;
    static bool registered = [] {
        // The reset assigns a fresh value into the same static object, so both counters return to
        // zero while references from Instance stay valid.
        engine::World::RegisterReset("YarvGame::Rendering::UIEffectPostManager",
                                     [] { manager = UIEffectPostManager{}; });
        return true;
    }();
    (void)registered;
    return manager;
}

// Layer mask -1 and the full rendering-layer mask have all bits set, so neither narrows the draw;
// the choice is left to the transparent queue and the UIEffectPost tag.
UIEffectPostPass::UIEffectPostPass(int32_t renderPassEvent, bool is3DUI)
    : filteringSettings(engine::RenderQueueRange::transparent(), -1, 0xFFFFFFFFu),
      shaderTagIdList{engine::ShaderTagId("UIEffectPost")},
      cameraCacheRT(engine::ShaderIds::PropertyToID(kLastCameraColorTexture)),
      is3DUI(is3DUI) {
    this->renderPassEvent = renderPassEvent;
    profilingSampler = engine::ProfilingSampler(is3DUI ? "UIEffectPostPass 3DUI" : "UIEffectPostPass");
}

void UIEffectPostPass::OnCameraSetup(engine::CommandBuffer&, engine::RenderingData& renderingData) {
    const engine::CameraData& camera = renderingData.cameraData;
    rtDescriptor = camera.cameraTargetDescriptor.WithoutDepth();
    // The flat interface is drawn at the camera's own size, whatever scale the scene is drawn at.
    if (!is3DUI) {
        rtDescriptor.width = camera.pixelWidth;
        rtDescriptor.height = camera.pixelHeight;
    }
}

void UIEffectPostPass::Execute(engine::ScriptableRenderContext& context, engine::RenderingData& renderingData) {
    const engine::CameraType type = renderingData.cameraData.cameraType;
    if (type != engine::CameraType::Game && type != engine::CameraType::SceneView) return;
    engine::ScriptableRenderer& renderer = RendererOf(renderingData);
    if (!renderingData.cullResults) throw engine::ArgumentNullException("cullingResults");
    engine::CommandBuffer* cmd = engine::CommandBufferPool::Get("UI Glitch Pass");
    // Taken before the swap below, so in the 3D case it still names the picture drawn so far.
    cameraRT = renderer.cameraColorTarget();
    const engine::RenderTargetIdentifier cache(cameraCacheRT);
    if (is3DUI) {
        // The copy becomes the target the glitch renderers draw into while they sample the old one.
        cmd->Blit(cameraRT, renderer.GetCameraColorFrontBuffer());
        renderer.SwapColorBuffer();
        cmd->SetGlobalTexture(cameraCacheRT, cameraRT);
    } else {
        cmd->GetTemporaryRT(cameraCacheRT, rtDescriptor);
        cmd->Blit(cameraRT, cache);
        cmd->SetRenderTarget(cameraRT);
        cmd->SetGlobalTexture(cameraCacheRT, cache);
    }
    // The copy and the bindings go to the context before DrawRenderers, since the glitch renderers
    // sample them; clearing the buffer keeps the second submission from repeating the blit.
    context.ExecuteCommandBuffer(*cmd);
    cmd->Clear();
    const engine::DrawingSettings drawing =
        engine::CreateDrawingSettings(shaderTagIdList, renderingData, engine::SortingCriteria::CommonTransparent);
    context.DrawRenderers(*renderingData.cullResults, drawing, filteringSettings);
    // The temporary texture is given back after the draw that samples it; the 3D case allocated
    // none.
    if (!is3DUI) cmd->ReleaseTemporaryRT(cameraCacheRT);
    context.ExecuteCommandBuffer(*cmd);
    engine::CommandBufferPool::Release(cmd);
}

UIFlipPass::UIFlipPass(int32_t renderPassEvent, const engine::Material* material)
    : material(material), cameraCacheRT(engine::ShaderIds::PropertyToID(kLastCameraColorTexture)) {
    this->renderPassEvent = renderPassEvent;
    profilingSampler = engine::ProfilingSampler("UIFlipPass");
}

void UIFlipPass::OnCameraSetup(engine::CommandBuffer& cmd, engine::RenderingData& renderingData) {
    rtDescriptor = renderingData.cameraData.cameraTargetDescriptor.WithoutDepth();
    cmd.GetTemporaryRT(cameraCacheRT, rtDescriptor, engine::FilterMode::Bilinear);
}

void UIFlipPass::Execute(engine::ScriptableRenderContext& context, engine::RenderingData& renderingData) {
    engine::ScriptableRenderer& renderer = RendererOf(renderingData);
    engine::CommandBuffer* cmd = engine::CommandBufferPool::Get("UI Flip Pass");
    const engine::RenderTargetIdentifier color = renderer.cameraColorTarget();
    const engine::RenderTargetIdentifier depth = renderer.cameraDepthTarget();
    const engine::RenderTargetIdentifier cache(cameraCacheRT);
    cmd->Blit(color, cache);
    // One target named twice is bound by the single-argument call; otherwise the separate depth
    // target is bound with the colour.
    if (color == depth)
        cmd->SetRenderTarget(color);
    else
        cmd->SetRenderTarget(color, depth);
    cmd->SetGlobalTexture(cameraCacheRT, cache);
    context.ExecuteCommandBuffer(*cmd);
    cmd->Clear();
    cmd->DrawMesh(engine::RenderingUtils::fullscreenMesh(), glm::mat4(1.0f), material, 0);
    context.ExecuteCommandBuffer(*cmd);
    engine::CommandBufferPool::Release(cmd);
}

void UIFlipPass::OnCameraCleanup(engine::CommandBuffer* cmd) {
    if (cmd) cmd->ReleaseTemporaryRT(cameraCacheRT);
}

}  // namespace YarvGame::Rendering
