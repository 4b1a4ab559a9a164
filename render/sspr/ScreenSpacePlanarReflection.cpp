/*
 * Builds a reflection of the scene on a horizontal plane with compute kernels and publishes it as
 * a global texture for the surfaces that show it. For each camera the feature queues up to three
 * passes, ordered by their events: transparent depth at 252, the reflection at 253 and the
 * reflecting surfaces at 254. The reflection pass picks its formats and takes its targets in
 * OnCameraSetup, then resolves, fills holes and blurs in Execute. The ids it holds pass from setup
 * through execution to OnCameraCleanup, with -1 meaning nothing held. The volume's parameter is
 * fetched anew at each stage.
 */
#include "render/sspr/ScreenSpacePlanarReflection.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/log/Log.h"
#include "engine/render/CameraRig.h"
#include "engine/render/SystemInfo.h"
#include "engine/ui/ShaderGlobals.h"
#include "render/passes/RenderQueueType.h"
#include "render/volumes/Volumes.h"
#include "render/volumes/YarvVolumeManager.h"

namespace YarvGame::Rendering {

namespace {

using engine::RenderTargetIdentifier;

// Two kinds of names: the first three are the pass's own temporary targets, the rest are the slots
// the kernels declare. The first is also the global name under which the result is published.
struct Ids {
    int32_t color = engine::ShaderIds::PropertyToID("_SSPR_ColorRT");
    int32_t packed = engine::ShaderIds::PropertyToID("_SSPR_PackedDataRT");
    int32_t posWSy = engine::ShaderIds::PropertyToID("_SSPR_PosWSyRT");
    int32_t colorRT = engine::ShaderIds::PropertyToID("ColorRT");
    int32_t posRT = engine::ShaderIds::PropertyToID("PosWSyRT");
    int32_t hashRT = engine::ShaderIds::PropertyToID("HashRT");
    int32_t cameraColor = engine::ShaderIds::PropertyToID("CameraColorTexture");
    int32_t cameraDepth = engine::ShaderIds::PropertyToID("CameraDepthTexture");
    int32_t fillSource = engine::ShaderIds::PropertyToID("FillHoleSourceColorRT");
    int32_t downSource = engine::ShaderIds::PropertyToID("DownSampleSourceColorRT");
    int32_t mipDown = engine::ShaderIds::PropertyToID("MipDownRT");
};

const Ids& ids() {
    static const Ids value;
    return value;
}

// Used by both the feature and the pass, so that they judge a camera by the same volume. The
// result may be null.
EnvironmentSSPRParam* FetchParameter(const engine::Camera* camera) {
    return YarvVolumeManager<LightSettingVolume>::Instance().GetVolumeParameter<EnvironmentSSPRParam>(camera);
}

// Rounds up to a multiple of 8, so that dividing by 8 for the group counts leaves no remainder:
// 562.5 becomes 70.3, then 71, then 568.
int32_t CeilToEight(float value) { return static_cast<int32_t>(std::ceil(value * 0.125f)) * 8; }
// Rounds up, so 71 gives 36 and 70 gives 35.
int32_t CeilHalf(int32_t value) { return (value + 1) / 2; }

engine::GraphicsFormat ColorFormat(const engine::RenderingData& data, const EnvironmentSSPRParam& p) {
    // Half floats are used only when the volume asks for HDR and the camera's own target is not
    // plain 8-bit; an 8-bit source would gain nothing from them.
    return data.cameraData.cameraTargetDescriptor.colorFormat != engine::GraphicsFormat::R8G8B8A8_UNorm && p.UseHDR
               ? engine::GraphicsFormat::R16G16B16A16_SFloat
               : engine::GraphicsFormat::R8G8B8A8_UNorm;
}

}  // namespace

// ---- pass ----

ScreenSpacePlanarReflectionPass::ScreenSpacePlanarReflectionPass() {
    // Has to stay between the 252 and 254 that the feature gives its other two passes.
    renderPassEvent = 253;
    profilingSampler = engine::ProfilingSampler("SSPR");
}

int32_t ScreenSpacePlanarReflectionPass::GetRTWidth(float size) { return CeilToEight(size); }
int32_t ScreenSpacePlanarReflectionPass::GetRTHeight(float size) { return CeilToEight(size); }
bool ScreenSpacePlanarReflectionPass::SupportComputeShader() { return engine::SystemInfo::supportsComputeShaders(); }

// Chooses between the one-kernel path and the three-kernel path. The three-kernel path needs the
// platform guard off and the flicker removal on; every other combination, and a missing parameter,
// gives the single kernel. The answer decides the second target's format and id in OnCameraSetup
// and the kernels in Execute, so it must be the same in both. It reads m_volumeParameter, so call
// Fetch first.
bool ScreenSpacePlanarReflectionPass::ShouldUseSinglePassUnsafeAllowFlickeringDirectResolve() const {
    if (!m_volumeParameter) return true;
    if (m_volumeParameter->EnablePerPlatformAutoSafeGuard) return true;
    return !m_volumeParameter->ShouldRemoveFlickerFinalControl;
}

EnvironmentSSPRParam* ScreenSpacePlanarReflectionPass::Fetch(const engine::Camera* camera) {
    // The member is updated even when null is returned, so it never keeps the previous camera's
    // parameter.
    m_volumeParameter = FetchParameter(camera);
    return m_volumeParameter && m_volumeParameter->ShouldRenderSSPR ? m_volumeParameter : nullptr;
}

void ScreenSpacePlanarReflectionPass::OnCameraSetup(engine::CommandBuffer& cmd, engine::RenderingData& data) {
    // Reset for each camera, because an earlier one may have asked for a format that the device
    // cannot write to at random.
    supportRandomWrite = true;
    const EnvironmentSSPRParam* p = Fetch(data.cameraData.camera);
    if (!p) return;
    m_colorRT = data.cameraData.renderer ? data.cameraData.renderer->cameraColorTarget()
                                         : RenderTargetIdentifier::CameraTarget();
    m_depthRT = data.cameraData.renderer ? data.cameraData.renderer->cameraDepthTarget()
                                         : RenderTargetIdentifier::CameraTarget();
    // A camera without height counts as square, which avoids the division by zero.
    const float aspect = data.cameraData.pixelHeight > 0 ? static_cast<float>(data.cameraData.pixelWidth) /
                                                               static_cast<float>(data.cameraData.pixelHeight)
                                                         : 1.0f;
    engine::RenderTextureDescriptor d;
    // RTSize is the width and the height follows from the camera's shape. At 1920 by 1080 an
    // RTSize of 1000 gives 1000 by 568: the exact height of 562.5 is rounded up.
    d.width = GetRTWidth(static_cast<float>(p->RTSize));
    d.height = GetRTHeight(static_cast<float>(p->RTSize) / aspect);
    d.colorFormat = ColorFormat(data, *p);
    // The kernels write to the texture directly, which needs this flag on the target.
    d.enableRandomWrite = true;
    d.sRGB = false;
    d.useMipMap = false;
    d.depthBufferBits = 0;
    // The single kernel keeps a float beside the colour, the three-kernel path an integer hash.
    const engine::GraphicsFormat second = ShouldUseSinglePassUnsafeAllowFlickeringDirectResolve()
                                              ? engine::GraphicsFormat::R32_SFloat
                                              : engine::GraphicsFormat::R32_SInt;
    // An id is recorded only once its target has been taken, so cleanup releases exactly what was
    // obtained. The descriptor is kept too, as Execute derives its sizes and blur levels from it.
    if (engine::SystemInfo::SupportsRandomWrite(d.colorFormat)) {
        cmd.GetTemporaryRT(ids().color, d, engine::FilterMode::Bilinear);
        m_heldColor = ids().color;
        m_colorRtd = d;
        if (engine::SystemInfo::SupportsRandomWrite(second)) {
            engine::RenderTextureDescriptor s = d;
            s.colorFormat = second;
            m_heldSecond = second == engine::GraphicsFormat::R32_SFloat ? ids().posWSy : ids().packed;
            cmd.GetTemporaryRT(m_heldSecond, s, engine::FilterMode::Bilinear);
        }
    }
    // One unsupported format is enough to make Execute give up, since both paths write to two
    // textures.
    if (!engine::SystemInfo::SupportsRandomWrite(d.colorFormat) || !engine::SystemInfo::SupportsRandomWrite(second))
        supportRandomWrite = false;
}

void ScreenSpacePlanarReflectionPass::Execute(engine::ScriptableRenderContext& context, engine::RenderingData& data) {
    const EnvironmentSSPRParam* p = Fetch(data.cameraData.camera);
    if (!p) return;
    const Ids& id = ids();
    // Taken from the pool, so every return below has to release it first.
    engine::CommandBuffer* cmd = engine::CommandBufferPool::Get(profilingSampler.name());
    if (!SupportComputeShader() || !supportRandomWrite) {
        // The flag keeps the warning from being repeated every frame.
        if (isFirst) {
            engine::Log::Warning("【SSPR】该设备不支持Compute Shader!");
            isFirst = false;
        }
        engine::CommandBufferPool::Release(cmd);
        return;
    }
    engine::ComputeShader* cs = engine::BuiltinShaders::FindCompute(engine::BuiltinShaders::kPlanarReflectionCompute);
    if (!cs) {
        engine::CommandBufferPool::Release(cmd);
        return;
    }
    // Valid only past the check above: the descriptor is filled in when the colour target has been
    // taken.
    const int32_t width = m_colorRtd.width;
    const int32_t height = m_colorRtd.height;
    const engine::Camera* camera = data.cameraData.camera;
    cs->SetVector("_RTSize", glm::vec4(static_cast<float>(width), static_cast<float>(height), 0.0f, 0.0f));
    cs->SetFloat("_HorizontalPlaneHeightWS", p->HorizontalReflectionPlaneHeightWS);
    cs->SetFloat("_CameraFarPlaneWS", camera ? camera->farClipPlane : 0.0f);
    if (camera && camera->transform()) {
        cs->SetVector("_CameraPosition", glm::vec4(camera->transform()->position(), 0.0f));
        cs->SetVector("_CameraDirection", glm::vec4(camera->transform()->forward(), 0.0f));
    }
    cs->SetFloat("_FadeOutScreenBorderWidthVertical", p->FadeOutScreenBorderWidthVerticle);
    cs->SetFloat("_FadeOutScreenBorderWidthHorizontal", p->FadeOutScreenBorderWidthHorizontal);
    cs->SetFloat("_ScreenLRStretchIntensity", p->ScreenLRStretchIntensity);
    cs->SetFloat("_ScreenLRStretchThreshold", p->ScreenLRStretchThreshold);
    cs->SetVector("_FinalTintColor", glm::vec4(p->TintColor.r, p->TintColor.g, p->TintColor.b, p->TintColor.a));
    cs->SetFloat("_ColorIntensity", p->Intensity);
    // The order matters: the view is applied first, then the projection in its GPU form for
    // drawing into a texture. glm stores the sixteen floats contiguously, column by column, and
    // they are passed on in that order.
    const glm::mat4 vp = data.cameraData.GetGPUProjectionMatrix(true) * data.cameraData.GetViewMatrix();
    cs->SetFloats("_VPMatrix", &vp[0][0], 16);

    const auto* settings =
        camera && camera->sceneObject() ? camera->sceneObject()->GetComponent<engine::CameraRenderSettings>() : nullptr;
    // The reflection takes its colour from the temporal anti-aliasing texture only when the effect
    // is active, this camera uses it and the texture exists. In all other cases, and for scene
    // view cameras, the camera's current colour is read.
    const bool temporal = !data.cameraData.isSceneViewCamera() && engine::TemporalAntiAliasing::volumeActive &&
                          settings && settings->antialiasing == engine::AntialiasingMode::Temporal &&
                          !engine::TemporalAntiAliasing::colorTexture.IsNone();
    const RenderTargetIdentifier colorSource = temporal ? engine::TemporalAntiAliasing::colorTexture : m_colorRT;
    const RenderTargetIdentifier colorRT(id.color);
    // The sizes are multiples of 8, so the division is exact: 1000 by 568 gives 125 by 71 groups.
    // The lower limit of 1 keeps a dispatch from being empty.
    const int32_t groupsX = std::max(1, width / 8);
    const int32_t groupsY = std::max(1, height / 8);

    if (ShouldUseSinglePassUnsafeAllowFlickeringDirectResolve()) {
        const int32_t k = cs->FindKernel("MobilePathSinglePassColorRTDirectResolve");
        // Colour and position are both bound to this one kernel, so no clearing or resolving
        // dispatch follows.
        cmd->SetComputeTextureParam(cs, k, id.colorRT, colorRT);
        cmd->SetComputeTextureParam(cs, k, id.posRT, RenderTargetIdentifier(id.posWSy));
        cmd->SetComputeTextureParam(cs, k, id.cameraColor, colorSource);
        cmd->SetComputeTextureParam(cs, k, id.cameraDepth, m_depthRT);
        cmd->DispatchCompute(cs, k, groupsX, groupsY, 1);
    } else {
        // The three dispatches depend on their order: the hash is cleared, then filled from the
        // camera's depth, then read to fetch the colour. Without the clear, entries of an earlier
        // frame could show through.
        const RenderTargetIdentifier hash(id.packed);
        const int32_t clear = cs->FindKernel("NonMobilePathClear");
        cmd->SetComputeTextureParam(cs, clear, id.hashRT, hash);
        cmd->SetComputeTextureParam(cs, clear, id.colorRT, colorRT);
        cmd->DispatchCompute(cs, clear, groupsX, groupsY, 1);
        const int32_t render = cs->FindKernel("NonMobilePathRenderHashRT");
        cmd->SetComputeTextureParam(cs, render, id.hashRT, hash);
        cmd->SetComputeTextureParam(cs, render, id.cameraDepth, m_depthRT);
        cmd->DispatchCompute(cs, render, groupsX, groupsY, 1);
        const int32_t resolve = cs->FindKernel("NonMobilePathResolveColorRT");
        cmd->SetComputeTextureParam(cs, resolve, id.cameraColor, colorSource);
        cmd->SetComputeTextureParam(cs, resolve, id.cameraDepth, m_depthRT);
        cmd->SetComputeTextureParam(cs, resolve, id.colorRT, colorRT);
        cmd->SetComputeTextureParam(cs, resolve, id.hashRT, hash);
        cmd->DispatchCompute(cs, resolve, groupsX, groupsY, 1);
    }
    context.ExecuteCommandBuffer(*cmd);
    // Executing does not empty the buffer; without the clear, the next execution would run the
    // same dispatches again.
    cmd->Clear();

    if (p->ApplyFillHoleFix) {
        const int32_t k = cs->FindKernel("FillHoles");
        // The reflection is both source and target, so the holes are filled in place and no
        // further texture is needed.
        cmd->SetComputeTextureParam(cs, k, id.fillSource, colorRT);
        cmd->SetComputeTextureParam(cs, k, id.colorRT, colorRT);
        // Runs with half the groups on each axis, rounded up so that an odd count does not lose
        // its edge: 125 by 71 becomes 63 by 36.
        cmd->DispatchCompute(cs, k, CeilHalf(groupsX), CeilHalf(groupsY), 1);
        context.ExecuteCommandBuffer(*cmd);
        cmd->Clear();
    }

    m_blurResult = -1;
    // With no level there is nothing to blur into: the reflection stays as resolved.
    if (p->ApplyBlur && p->Iteration > 0) {
        const int32_t iterations = p->Iteration;
        // The level names are made again only when the level count changes, so a steady frame allocates nothing.
        if (m_Pyramid.size() != static_cast<size_t>(iterations)) {
            m_Pyramid.resize(static_cast<size_t>(iterations));
            for (int32_t i = 0; i < iterations; ++i) {
                Level& l = m_Pyramid[static_cast<size_t>(i)];
                l.down = engine::ShaderIds::PropertyToID("_BlurMipDown_" + std::to_string(i));
                l.up = engine::ShaderIds::PropertyToID("_BlurMipUp_" + std::to_string(i));
            }
        }
        cs->SetFloat("_Offset", p->BlurRadius);
        const int32_t downKernel = cs->FindKernel("DualKawaseDownSample");
        const int32_t upKernel = cs->FindKernel("DualKawaseUpSample");
        // The levels inherit the colour format and random write access; only the size changes from
        // one to the next.
        engine::RenderTextureDescriptor level = m_colorRtd;
        int32_t tw = width, th = height;
        RenderTargetIdentifier source = colorRT;
        // Each level halves the one before and reads from it: with three levels, 1000 by 568 goes
        // to 500 by 284, 250 by 142 and 125 by 71. The lower limit of 1 keeps a high level count
        // from reaching an empty texture.
        for (int32_t i = 0; i < iterations; ++i) {
            Level& l = m_Pyramid[static_cast<size_t>(i)];
            tw = std::max(tw / 2, 1);
            th = std::max(th / 2, 1);
            l.rtSize[0] = tw;
            l.rtSize[1] = th;
            level.width = tw;
            level.height = th;
            cmd->GetTemporaryRT(l.down, level, engine::FilterMode::Bilinear);
            engine::RenderTextureDescriptor up = level;
            // The smallest level is where the way back starts, so it needs no enlarged copy of its
            // own size. Its second texture is made full size instead and receives the final
            // result.
            if (i == iterations - 1) {
                up.width = width;
                up.height = height;
            }
            cmd->GetTemporaryRT(l.up, up, engine::FilterMode::Bilinear);
            cs->SetVector("_MipRTSize", glm::vec4(static_cast<float>(tw), static_cast<float>(th), 0.0f, 0.0f));
            cmd->SetComputeTextureParam(cs, downKernel, id.downSource, source);
            cmd->SetComputeTextureParam(cs, downKernel, id.mipDown, RenderTargetIdentifier(l.down));
            cmd->DispatchCompute(cs, downKernel, std::max(1, tw / 8), std::max(1, th / 8), 1);
            source = RenderTargetIdentifier(l.down);
        }
        // Climbs back from the smallest level, each step reading what the last one wrote. With
        // three levels it writes the up textures 1 and 0, and the step after the loop writes 2,
        // the full-size one. With a single level the loop is skipped and the last step reads the
        // only down texture.
        for (int32_t i = iterations - 2; i >= 0; --i) {
            const Level& l = m_Pyramid[static_cast<size_t>(i)];
            cs->SetVector("_MipRTSize",
                          glm::vec4(static_cast<float>(l.rtSize[0]), static_cast<float>(l.rtSize[1]), 0.0f, 0.0f));
            cmd->SetComputeTextureParam(cs, upKernel, id.downSource, source);
            cmd->SetComputeTextureParam(cs, upKernel, id.mipDown, RenderTargetIdentifier(l.up));
            cmd->DispatchCompute(cs, upKernel, std::max(1, l.rtSize[0] / 8), std::max(1, l.rtSize[1] / 8), 1);
            source = RenderTargetIdentifier(l.up);
        }
        const Level& last = m_Pyramid.back();
        cs->SetVector("_MipRTSize", glm::vec4(static_cast<float>(width), static_cast<float>(height), 0.0f, 0.0f));
        cmd->SetComputeTextureParam(cs, upKernel, id.downSource, source);
        cmd->SetComputeTextureParam(cs, upKernel, id.mipDown, RenderTargetIdentifier(last.up));
        cmd->DispatchCompute(cs, upKernel, groupsX, groupsY, 1);
        // From here on the global name leads to the blurred texture; the sharp one is still held
        // and is released in cleanup.
        cmd->SetGlobalTexture(id.color, RenderTargetIdentifier(last.up));
        m_blurResult = last.up;
        // The result is the one texture of the pyramid that must outlive this pass, as the
        // surfaces at event 254 still sample it. Its id stays in m_blurResult for cleanup.
        for (const Level& l : m_Pyramid) {
            cmd->ReleaseTemporaryRT(l.down);
            if (l.up != m_blurResult) cmd->ReleaseTemporaryRT(l.up);
        }
        context.ExecuteCommandBuffer(*cmd);
        cmd->Clear();
    } else {
        cmd->SetGlobalTexture(id.color, colorRT);
    }
    // After a blur the buffer is already empty here; otherwise this carries out the binding of the
    // unblurred texture.
    context.ExecuteCommandBuffer(*cmd);
    engine::CommandBufferPool::Release(cmd);
}

void ScreenSpacePlanarReflectionPass::OnCameraCleanup(engine::CommandBuffer* cmd) {
    if (!cmd) return;
    // Also on a device without random writes to the second format: the colour texture was taken all the same.
    for (int32_t* held : {&m_heldColor, &m_heldSecond, &m_blurResult}) {
        // Resetting the id prevents a second release when the next camera has no reflection and
        // takes nothing.
        if (*held != -1) cmd->ReleaseTemporaryRT(*held);
        *held = -1;
    }
}

// ---- feature ----

void ScreenSpacePlanarReflectionFeature::Create() {
    // The layer mask starts at 0 and is set from the volume in AddRenderPasses before the pass is
    // queued. The drawing pass below has all bits set and so leaves the choice to its shader tag
    // and queue.
    m_transparentDepthPass = std::make_unique<CustomRenderBasePass>(
        "Draw SSPR Transparent Depth", 252, std::vector<std::string>{"DepthOnly"}, kRenderQueueTransparent, 0);
    m_transparentDepthPass->ConfigureCameraDepthTarget(depthRT);
    m_ssprPass = std::make_unique<ScreenSpacePlanarReflectionPass>();
    m_drawPass = std::make_unique<CustomRenderBasePass>("Draw SSPR", 254, std::vector<std::string>{"SSPR"},
                                                        kRenderQueueOpaque, -1);
}

void ScreenSpacePlanarReflectionFeature::AddRenderPasses(engine::ScriptableRenderer& renderer,
                                                         engine::RenderingData& renderingData) {
    // Covers a first frame that arrives before Create has been called; the one check is enough
    // because Create makes all three passes together.
    if (!m_ssprPass) Create();
    const EnvironmentSSPRParam* p = FetchParameter(renderingData.cameraData.camera);
    if (p && p->ShouldRenderSSPR && renderReflection) {
        // The toggle and the frame request are global and outlast the camera, so both branches
        // have to set them; otherwise one camera's reflection would stay switched on for the next.
        engine::ShaderGlobals::SetGlobalFloat(REFLECTION_TOGGLE, 1.0f);
        engine::TemporalAntiAliasing::keepFrameForReflection = true;
        // Without a chosen layer there is nothing to draw, and the depth pass is left out
        // altogether.
        if (p->transparentLayer != 0) {
            m_transparentDepthPass->SetLayerMask(p->transparentLayer);
            renderer.EnqueuePass(m_transparentDepthPass.get());
        }
        renderer.EnqueuePass(m_ssprPass.get());
    } else {
        engine::TemporalAntiAliasing::keepFrameForReflection = false;
        engine::ShaderGlobals::SetGlobalFloat(REFLECTION_TOGGLE, 0.0f);
    }
    if (renderingData.cameraData.isSceneViewCamera()) {
        // The pass is shared by all cameras: a game camera's depth binding must not carry over.
        m_drawPass->m_NeedDepth = false;
        m_drawPass->ConfigureCameraColorTarget(colorRT);
    } else
        m_drawPass->ConfigureCameraTarget(colorRT, depthRT);
    // Queued with or without a reflection, because the surfaces with this tag must still be drawn;
    // the toggle tells their shader which case applies.
    renderer.EnqueuePass(m_drawPass.get());
}

}  // namespace YarvGame::Rendering
