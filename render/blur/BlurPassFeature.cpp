/*
 * Moves images between the camera's colour target, one held frame and the snapshot textures.
 * AddRenderPasses reads the requested time point and the manager's step and queues passes to
 * match: first the copy into the held frame, then, once the step has moved on, the blur if due and
 * the restore. Copy and restore share the static cacheRT, so the copy must come first; the
 * restore's clean-up returns the texture to the pool.
 */
#include "render/blur/BlurPassFeature.h"

#include <cmath>

#include "engine/common/Exceptions.h"
#include "engine/log/Log.h"
#include "engine/render/CoreUtils.h"
#include "engine/render/RenderTexture.h"

namespace YarvGame::Rendering {

namespace {

using YarvGame::UIWidgets::BlurShotManager;
using YarvGame::UIWidgets::BlurShotStep;

engine::RenderTargetIdentifier CameraColorOf(const engine::RenderingData& renderingData) {
    const engine::ScriptableRenderer* renderer = renderingData.cameraData.renderer;
    return renderer ? renderer->cameraColorTarget() : engine::RenderTargetIdentifier::CameraTarget();
}

// Clearing the handle matters as much as the release: the restore pass tests it, and a stale one
// would lead to a texture the pool has already taken back. Without a held frame this does nothing.
void ReleaseHeldFrame() {
    if (engine::RenderTexture* held = BlurPassFeature::cacheRT.Get()) engine::RenderTexturePool::ReleaseTemporary(held);
    BlurPassFeature::cacheRT = {};
}

}  // namespace

BlitPass::BlitPass(std::string passName, const engine::Material* blitMat)
    : m_passName(std::move(passName)), m_BlitMat(blitMat) {
    renderPassEvent = BlurPassFeature::kEvent;
    // Reads the member, because the parameter was moved from in the initialiser list.
    profilingSampler = engine::ProfilingSampler(m_passName);
}

void BlitPass::OnCameraSetup(engine::CommandBuffer&, engine::RenderingData& renderingData) {
    // A second request before the step advanced would otherwise leave the first held frame for ever.
    ReleaseHeldFrame();
    BlurPassFeature::cacheRT =
        engine::RenderTexturePool::GetTemporary(renderingData.cameraData.cameraTargetDescriptor.WithoutDepth());
}

void BlitPass::Execute(engine::ScriptableRenderContext& context, engine::RenderingData& renderingData) {
    engine::CommandBuffer* cmd = engine::CommandBufferPool::Get(m_passName);
    m_cameraRT = CameraColorOf(renderingData);
    cmd->Blit(m_cameraRT, engine::RenderTargetIdentifier(BlurPassFeature::cacheRT.Get()), m_BlitMat, 0);
    context.ExecuteCommandBuffer(*cmd);
    engine::CommandBufferPool::Release(cmd);
}

AfterBlitPass::AfterBlitPass(std::string passName, const engine::Material* blitMat)
    : m_passName(std::move(passName)), m_BlitMat(blitMat) {
    renderPassEvent = BlurPassFeature::kEvent;
    profilingSampler = engine::ProfilingSampler(m_passName);
}

void AfterBlitPass::Execute(engine::ScriptableRenderContext& context, engine::RenderingData& renderingData) {
    // Without a held frame (the UI camera did not draw in the request's frame) there is nothing to restore.
    engine::RenderTexture* held = BlurPassFeature::cacheRT.Get();
    if (!held) return;
    engine::CommandBuffer* cmd = engine::CommandBufferPool::Get(m_passName);
    m_cameraRT = CameraColorOf(renderingData);
    cmd->Blit(engine::RenderTargetIdentifier(held), m_cameraRT, m_BlitMat, 0);
    context.ExecuteCommandBuffer(*cmd);
    engine::CommandBufferPool::Release(cmd);
}

void AfterBlitPass::FrameCleanup(engine::CommandBuffer*) { ReleaseHeldFrame(); }

BlurPass::BlurPass(const engine::Material* blurMat, const engine::Material* blitMat)
    : m_blurMat(blurMat),
      m_blitMat(blitMat),
      m_tempRT(engine::ShaderIds::PropertyToID("_TempBlurTexture")),
      m_downSampleValue(engine::ShaderIds::PropertyToID("_DownSampleValue")) {
    renderPassEvent = BlurPassFeature::kEvent;
    profilingSampler = engine::ProfilingSampler("BlurPass");
}

void BlurPass::Execute(engine::ScriptableRenderContext& context, engine::RenderingData& renderingData) {
    if (!BlurShotManager::blurProfiler()) return;
    BlurShotManager& manager = BlurShotManager::Instance();
    engine::CommandBuffer* cmd = engine::CommandBufferPool::Get("Blur Pass");
    const engine::RenderTargetIdentifier cameraRT = CameraColorOf(renderingData);
    const engine::RenderTargetIdentifier temp(m_tempRT);
    for (size_t i = 0; i < manager.textureList.size(); ++i) {
        const auto* setting = manager.GetCurRTSetting(static_cast<int32_t>(i));
        if (!setting) continue;
        engine::RenderTexture* texture = manager.textureList[i].Get();
        if (!texture) {
            engine::Log::Warning("[BlurPass] snapshot texture " + std::to_string(i) + " is missing; skipped");
            continue;
        }
        const engine::RenderTargetIdentifier target(texture);
        // Each down-sampling step halves the spread: with DownSampleNum 2 and BlurSpreadSize 3, k
        // is 0.25 and spread 0.75.
        const float k = std::ldexp(1.0f, -setting->DownSampleNum);
        const float spread = k * setting->BlurSpreadSize;
        cmd->SetGlobalFloat(m_downSampleValue, spread);
        const auto* sized = dynamic_cast<const engine::TemporaryRenderTexture*>(texture);
        cmd->GetTemporaryRT(
            m_tempRT, (sized ? sized->descriptor() : renderingData.cameraData.cameraTargetDescriptor).WithoutDepth());
        cmd->Blit(cameraRT, temp, m_blurMat, 0);
        // Each round goes from temp to target with pass 1 and back with pass 2, while the offset
        // grows by one: from spread 0.75, two rounds use 0.75 and 1.75. With zero iterations the
        // output of the first blit goes on as it is.
        for (int32_t j = 0; j < setting->BlurIterations; ++j) {
            cmd->SetGlobalFloat(m_downSampleValue, spread + static_cast<float>(j));
            cmd->Blit(temp, target, m_blurMat, 1);
            cmd->Blit(target, temp, m_blurMat, 2);
        }
        // The finished image is in temp; without this copy the target would keep the output of
        // pass 1 from the last round.
        cmd->Blit(temp, target, m_blitMat, 0);
        cmd->ReleaseTemporaryRT(m_tempRT);
    }
    context.ExecuteCommandBuffer(*cmd);
    engine::CommandBufferPool::Release(cmd);
}

BlurPassFeature::BlurPassFeature() { name = "BlurPassFeature"; }

// Replaces both materials even when only one is missing, which frees a material whose raw pointer
// the passes may hold. The passes must be rebuilt afterwards, as Create does.
void BlurPassFeature::GetMaterial() {
    if (m_blurMat && m_blitMat) return;
    m_blurMat = engine::CoreUtils::CreateEngineMaterial(kBlurShader);
    m_blitMat = engine::CoreUtils::CreateEngineMaterial(kBlitShader);
}

void BlurPassFeature::Create() {
    GetMaterial();
    m_BlitPass = std::make_unique<BlitPass>("BlitLastFrameTexturePass", m_blitMat.get());
    m_AfterBlitPass = std::make_unique<AfterBlitPass>("BlitCacheTextureToScreen", m_blitMat.get());
    m_BlurPass = std::make_unique<BlurPass>(m_blurMat.get(), m_blitMat.get());
}

void BlurPassFeature::AddRenderPasses(engine::ScriptableRenderer& renderer, engine::RenderingData&) {
    if (timePoint == BlurTimePoint::None) return;
    if (blurFeatureMode == BlurFeatureMode::UICamera) {
        BlurShotManager& manager = BlurShotManager::Instance();
        if (manager.blurShotStep == BlurShotStep::HoldLastFrame) {
            // The time point stays set here, so that a later frame can finish the request.
            renderer.EnqueuePass(m_BlitPass.get());
        } else {
            if (timePoint == BlurTimePoint::End) {
                m_BlurPass->renderPassEvent = kEvent;
                // Queued ahead of the restore, which has the same event: the blur must read the
                // new frame before the held one covers it.
                renderer.EnqueuePass(m_BlurPass.get());
            }
            // Queued for Start as well as End, since either way a frame was held that must be put
            // back and released.
            renderer.EnqueuePass(m_AfterBlitPass.get());
            timePoint = BlurTimePoint::None;
        }
        return;
    }
    if (timePoint == BlurTimePoint::Start) {
        // This branch does not look at the step and leaves the time point set; in this class only
        // the UI camera's branch clears it.
        m_BlurPass->renderPassEvent = engine::RenderPassEvent::BeforeRendering;
        renderer.EnqueuePass(m_BlurPass.get());
    }
}

}  // namespace YarvGame::Rendering
