/*
 * Computes ambient occlusion from depth at half size, blurs it up to full size in three draws and
 * composites it over the camera's colour. The feature checks the device switch, makes the material
 * when needed and queues the pass only if Setup accepts the camera's volume settings.
 * OnCameraSetup then fills the material and takes four temporary targets, Execute draws through
 * them in a chain, and OnCameraCleanup gives them back. The feature owns the material and the
 * pass; the pass only borrows the material, the renderer and the volume's settings.
 */
#include "render/ssao/ScreenSpaceAmbientOcclusion.h"

#include <glm/matrix.hpp>

#include "engine/common/Exceptions.h"
#include "engine/core/SceneObject.h"
#include "engine/log/Log.h"
#include "engine/render/CameraRig.h"
#include "engine/render/CoreUtils.h"
#include "engine/render/SystemInfo.h"
#include "platform/device/DeviceTool.h"
#include "render/volumes/Volumes.h"
#include "render/volumes/YarvVolumeManager.h"

namespace YarvGame::Rendering {

namespace {

using engine::RenderBufferLoadAction;
using engine::RenderBufferStoreAction;
using engine::RenderTargetIdentifier;

// Each temporary target is taken, bound and released by the same id, so setup, drawing and cleanup
// must all use this table.
struct Ids {
    int32_t texture1 = engine::ShaderIds::PropertyToID("_SSAO_OcclusionTexture1");
    int32_t texture2 = engine::ShaderIds::PropertyToID("_SSAO_OcclusionTexture2");
    int32_t texture3 = engine::ShaderIds::PropertyToID("_SSAO_OcclusionTexture3");
    int32_t finalTexture = engine::ShaderIds::PropertyToID("_SSAO_OcclusionTexture");
    int32_t screenSpaceOcclusion = engine::ShaderIds::PropertyToID("_ScreenSpaceOcclusionTexture");
    int32_t ambientOcclusionParam = engine::ShaderIds::PropertyToID("_AmbientOcclusionParam");
    int32_t sourceSize = engine::ShaderIds::PropertyToID("_SourceSize");
    int32_t scaleBiasRt = engine::ShaderIds::PropertyToID("_ScaleBiasRt");
    int32_t baseMap = engine::ShaderIds::PropertyToID("_BaseMap");
};

const Ids& ids() {
    // Built on the first call, so no property name is looked up during static initialisation.
    static const Ids value;
    return value;
}

// Indexed by the NormalSamples value, so the order must stay low, medium, high for 0, 1, 2.
constexpr const char* kNormalKeywords[] = {"_RECONSTRUCT_NORMAL_LOW", "_RECONSTRUCT_NORMAL_MEDIUM",
                                           "_RECONSTRUCT_NORMAL_HIGH"};

glm::vec4 Point(const glm::mat4& m, glm::vec3 p) {
    // A point sent through an inverse projection comes back with a w other than 1, and the
    // division restores its real position. The returned w is 0 because the shader receives these
    // as plain vectors.
    const glm::vec4 h = m * glm::vec4(p, 1.0f);
    return glm::vec4(glm::vec3(h) / h.w, 0.0f);
}

}  // namespace

// ---- pass ----

ScreenSpaceAmbientOcclusionPass::ScreenSpaceAmbientOcclusionPass()
    : m_SupportsR8RenderTextureFormat(
          engine::SystemInfo::SupportsRenderTextureFormat(engine::GraphicsFormat::R8_UNorm)) {
    profilingSampler = engine::ProfilingSampler("SSAO");
}

// Stores its arguments before it decides, so a refused call also replaces what the previous camera
// left. The settings are kept by pointer: they must stay alive until Execute has read the direct
// lighting strength from them. Without settings the pointer falls back to the defaults and
// m_HasSettings makes OnCameraSetup do nothing.
bool ScreenSpaceAmbientOcclusionPass::Setup(EnvironmentSSAOParam* settings, engine::ScriptableRenderer* renderer,
                                            engine::Material* material) {
    m_Material = material;
    m_Renderer = renderer;
    m_HasSettings = settings != nullptr;
    m_CurrentSettings = settings ? settings : &m_DefaultSettings;
    if (!settings) return false;
    // The two platform-level enums share their numbers.
    if (static_cast<int32_t>(Device::DeviceTool::platformLevel()) < static_cast<int32_t>(settings->level)) return false;
    renderPassEvent = engine::RenderPassEvent::AfterRenderingOpaques;
    ConfigureInput(engine::ScriptableRenderPassInput::Depth);
    if (!m_Material) return false;
    // All three must be above zero; a volume can turn the effect off for its area by setting one
    // of them to 0.
    return settings->Intensity > 0.0f && settings->Radius > 0.0f && settings->SampleCount > 0;
}

void ScreenSpaceAmbientOcclusionPass::OnCameraSetup(engine::CommandBuffer& cmd, engine::RenderingData& renderingData) {
    if (!m_HasSettings) return;
    const EnvironmentSSAOParam& s = *m_CurrentSettings;
    const engine::CameraData& cameraData = renderingData.cameraData;
    const engine::Camera* camera = cameraData.camera;
    if (m_Material) {
        m_Material->SetVector("_SSAOParams", glm::vec4(s.Intensity, s.Radius, 0.5f, static_cast<float>(s.SampleCount)));
    }

    const glm::mat4& view = cameraData.GetViewMatrix();
    const glm::mat4& proj = cameraData.GetProjectionMatrix();
    // This product keeps the camera's translation, unlike the one inverted below for the corners.
    m_CameraViewProjections[0] = proj * view;
    // The view without its translation: the corners come out relative to the camera.
    glm::mat4 view0 = view;
    view0[3] = glm::vec4(0.0f, 0.0f, 0.0f, 1.0f);
    const glm::mat4 inverse = glm::inverse(proj * view0);
    // The three corners lie on the near plane and the centre point on the far plane. The extents
    // are edge vectors, so a near-plane point is the top left corner plus a fraction of each. For
    // an unrotated camera with a square 90 degree view and near plane 0.5, the corner is (-0.5,
    // 0.5, -0.5), the x extent (1, 0, 0) and the y extent (0, -1, 0), which points down the
    // screen.
    const glm::vec4 topLeft = Point(inverse, {-1.0f, 1.0f, -1.0f});
    const glm::vec4 topRight = Point(inverse, {1.0f, 1.0f, -1.0f});
    const glm::vec4 bottomLeft = Point(inverse, {-1.0f, -1.0f, -1.0f});
    const glm::vec4 farCentre = Point(inverse, {0.0f, 0.0f, 1.0f});
    m_CameraTopLeftCorner[0] = topLeft;
    m_CameraXExtent[0] = topRight - topLeft;
    m_CameraYExtent[0] = bottomLeft - topLeft;
    m_CameraZExtent[0] = farCentre;

    // Without a camera the near distance of a default-made one stands in.
    const float nearPlane = camera ? camera->nearClipPlane : engine::Camera().nearClipPlane;
    const bool orthographic = camera && camera->orthographic;
    if (m_Material) {
        m_Material->SetVector("_ProjectionParams2", glm::vec4(1.0f / nearPlane, 0.0f, 0.0f, 0.0f));
        m_Material->SetMatrix("_CameraViewProjections", m_CameraViewProjections[0]);
        m_Material->SetVector("_CameraViewTopLeftCorner", m_CameraTopLeftCorner[0]);
        m_Material->SetVector("_CameraViewXExtent", m_CameraXExtent[0]);
        m_Material->SetVector("_CameraViewYExtent", m_CameraYExtent[0]);
        m_Material->SetVector("_CameraViewZExtent", m_CameraZExtent[0]);
        // The material is kept from camera to camera, so the keyword has to be switched off as
        // well as on; otherwise an orthographic camera would leave it set for the next one.
        if (orthographic)
            m_Material->EnableKeyword("_ORTHOGRAPHIC");
        else
            m_Material->DisableKeyword("_ORTHOGRAPHIC");

        const auto samples = static_cast<int32_t>(s.NormalSamples);
        // Checked before the keyword table is used and before the temporary targets are taken, so
        // the exception leaves none of them held.
        if (samples < 0 || samples > 2)
            throw engine::ArgumentOutOfRangeException("NormalSamples " + std::to_string(samples) + " is not 0, 1 or 2");
        // Leaves exactly one of the three keywords on, whatever the last camera had chosen.
        for (int32_t i = 0; i < 3; ++i) {
            if (i == samples)
                m_Material->EnableKeyword(kNormalKeywords[i]);
            else
                m_Material->DisableKeyword(kNormalKeywords[i]);
        }
        // Goes with the depth-only input that Setup asks for.
        m_Material->EnableKeyword("_SOURCE_DEPTH");
        m_Material->DisableKeyword("_SOURCE_DEPTH_NORMALS");
    }

    engine::RenderTextureDescriptor desc = cameraData.cameraTargetDescriptor;
    // The targets are only drawn to and sampled as colour, so they need neither multisampling nor
    // a depth buffer.
    desc.msaaSamples = 1;
    desc.depthBufferBits = 0;
    m_AODescriptor = desc;
    // Only the occlusion draw runs at half size: a 1920 by 1080 camera gives 960 by 540 here,
    // while the blur and final targets stay at 1920 by 1080. The horizontal blur therefore also
    // does the enlarging. Integer division drops the odd pixel, so 1081 gives 540.
    m_AODescriptor.width = desc.width / 2;
    m_AODescriptor.height = desc.height / 2;
    m_AODescriptor.colorFormat = engine::GraphicsFormat::R8G8B8A8_UNorm;
    m_BlurDescriptor = desc;
    m_BlurDescriptor.colorFormat = engine::GraphicsFormat::R8G8B8A8_UNorm;
    m_FinalDescriptor = desc;
    // One channel is enough for the finished result; where the device cannot render to it, the
    // four-channel format takes its place.
    m_FinalDescriptor.colorFormat =
        m_SupportsR8RenderTextureFormat ? engine::GraphicsFormat::R8_UNorm : engine::GraphicsFormat::R8G8B8A8_UNorm;

    const Ids& id = ids();
    cmd.GetTemporaryRT(id.texture1, m_AODescriptor, engine::FilterMode::Bilinear);
    cmd.GetTemporaryRT(id.texture2, m_BlurDescriptor, engine::FilterMode::Bilinear);
    cmd.GetTemporaryRT(id.texture3, m_BlurDescriptor, engine::FilterMode::Bilinear);
    cmd.GetTemporaryRT(id.finalTexture, m_FinalDescriptor, engine::FilterMode::Bilinear);

    // The composite decides where it lands at execution; the flip needs to know whether this camera
    // draws straight into its own back buffer.
    const RenderTargetIdentifier color =
        m_Renderer ? m_Renderer->cameraColorTarget() : RenderTargetIdentifier::CameraTarget();
    // A game camera that draws into a texture of its own is excluded, even when the renderer
    // reports the default camera target.
    m_GameCameraOnBackBuffer = cameraData.cameraType == engine::CameraType::Game &&
                               color == RenderTargetIdentifier::CameraTarget() && camera && !camera->targetTexture;
    ConfigureTarget(color);
    // The scene's colour is already in this target and has to survive until the composite.
    ConfigureClear(engine::ClearFlag::None, glm::vec4(0.0f));
}

// Publishes the size in x and y and its reciprocals, the size of one texel, in z and w. With
// dynamic scaling at 0.5, a 960 by 540 target gives 480, 270, 1/480 and 1/270. Call it again
// whenever the next draw reads a texture of another size.
void ScreenSpaceAmbientOcclusionPass::SetSourceSize(engine::CommandBuffer* cmd,
                                                    const engine::RenderTextureDescriptor& desc) {
    float width = static_cast<float>(desc.width);
    float height = static_cast<float>(desc.height);
    if (desc.useDynamicScale) {
        width *= engine::ScalableBufferManager::widthScaleFactor();
        height *= engine::ScalableBufferManager::heightScaleFactor();
    }
    cmd->SetGlobalVector(ids().sourceSize, glm::vec4(width, height, 1.0f / width, 1.0f / height));
}

void ScreenSpaceAmbientOcclusionPass::Render(engine::CommandBuffer* cmd, RenderTargetIdentifier target, int32_t pass) {
    // The full-screen mesh overwrites every pixel, so the old contents need not be loaded; the
    // colour is stored because the next draw samples it.
    cmd->SetRenderTarget(target, RenderBufferLoadAction::DontCare, RenderBufferStoreAction::Store, target,
                         RenderBufferLoadAction::DontCare, RenderBufferStoreAction::DontCare);
    cmd->DrawMesh(engine::RenderingUtils::fullscreenMesh(), glm::mat4(1.0f), m_Material, 0, pass);
}

void ScreenSpaceAmbientOcclusionPass::RenderAndSetBaseMap(engine::CommandBuffer* cmd, RenderTargetIdentifier source,
                                                          RenderTargetIdentifier target, int32_t pass) {
    // The global has to be set before the draw is recorded, since the blur passes read their
    // source through it.
    cmd->SetGlobalTexture(ids().baseMap, source);
    Render(cmd, target, pass);
}

void ScreenSpaceAmbientOcclusionPass::Execute(engine::ScriptableRenderContext& context, engine::RenderingData&) {
    if (!m_Material) {
        engine::Log::ErrorF(
            "{0}.Execute(): Missing material. ScreenSpaceAmbientOcclusion pass will not execute. Check for missing "
            "reference in the renderer resources.",
            "ScreenSpaceAmbientOcclusionPass");
        return;
    }
    const Ids& id = ids();
    engine::CommandBuffer* cmd = engine::CommandBufferPool::Get();
    {
        engine::ProfilingScope scope(cmd, profilingSampler);
        // The sizes follow the texture being read: the occlusion draw and the horizontal blur use
        // the half size, the two later blurs the full size.
        SetSourceSize(cmd, m_AODescriptor);
        cmd->SetGlobalVector(id.scaleBiasRt, glm::vec4(-1.0f, 1.0f, -1.0f, 1.0f));
        Render(cmd, RenderTargetIdentifier(id.texture1), Occlusion);
        RenderAndSetBaseMap(cmd, RenderTargetIdentifier(id.texture1), RenderTargetIdentifier(id.texture2),
                            BlurHorizontal);
        SetSourceSize(cmd, m_BlurDescriptor);
        RenderAndSetBaseMap(cmd, RenderTargetIdentifier(id.texture2), RenderTargetIdentifier(id.texture3),
                            BlurVertical);
        RenderAndSetBaseMap(cmd, RenderTargetIdentifier(id.texture3), RenderTargetIdentifier(id.finalTexture),
                            BlurFinal);

        cmd->SetGlobalTexture(id.screenSpaceOcclusion, RenderTargetIdentifier(id.finalTexture));
        cmd->SetGlobalVector(id.ambientOcclusionParam,
                             glm::vec4(0.0f, 0.0f, 0.0f, m_CurrentSettings->DirectLightingStrength));

        // The draws into temporary targets above use the flipped form; the composite keeps it
        // unless this camera lands directly on its back buffer.
        cmd->SetGlobalVector(id.scaleBiasRt, m_GameCameraOnBackBuffer ? glm::vec4(1.0f, 0.0f, 1.0f, 1.0f)
                                                                      : glm::vec4(-1.0f, 1.0f, -1.0f, 1.0f));
        const RenderTargetIdentifier color =
            m_Renderer ? m_Renderer->cameraColorTarget() : RenderTargetIdentifier::CameraTarget();
        // Loaded, unlike the earlier targets, because the composite goes on top of the finished
        // opaque scene.
        cmd->SetRenderTarget(color, RenderBufferLoadAction::Load, RenderBufferStoreAction::Store, {},
                             RenderBufferLoadAction::DontCare, RenderBufferStoreAction::DontCare);
        cmd->DrawMesh(engine::RenderingUtils::fullscreenMesh(), glm::mat4(1.0f), m_Material, 0, AfterOpaque);
    }
    // The block above has closed the profiling scope, so its end is in the buffer before the
    // buffer is executed. Only after that may it go back to the pool.
    context.ExecuteCommandBuffer(*cmd);
    engine::CommandBufferPool::Release(cmd);
}

void ScreenSpaceAmbientOcclusionPass::OnCameraCleanup(engine::CommandBuffer* cmd) {
    if (!cmd) throw engine::ArgumentNullException("cmd");
    const Ids& id = ids();
    cmd->ReleaseTemporaryRT(id.texture1);
    cmd->ReleaseTemporaryRT(id.texture2);
    cmd->ReleaseTemporaryRT(id.texture3);
    cmd->ReleaseTemporaryRT(id.finalTexture);
}

// ---- feature ----

void CustomSSAOFeature::Create() {
    // Create may run more than once; an existing pass and material are kept. A missing material is
    // no error yet, as AddRenderPasses tries again.
    if (!m_SSAOPass) m_SSAOPass = std::make_unique<ScreenSpaceAmbientOcclusionPass>();
    GetMaterial();
}

// An assigned shader wins over the built-in one. Failure is not remembered, so a shader that turns
// up later is picked up by the next call. Success is: a newly assigned m_Shader has no effect
// until Dispose has dropped the material.
bool CustomSSAOFeature::GetMaterial() {
    if (m_Material) return true;
    const engine::Shader* shader = m_Shader.Get();
    if (!shader) {
        shader = engine::BuiltinShaders::Find(engine::BuiltinShaders::kScreenSpaceAmbientOcclusion);
        if (!shader) return false;
    }
    m_Material = engine::CoreUtils::CreateEngineMaterial(shader);
    return m_Material != nullptr;
}

void CustomSSAOFeature::AddRenderPasses(engine::ScriptableRenderer& renderer, engine::RenderingData& renderingData) {
    // Tested first, so that a switched-off device neither makes the material nor logs an error
    // about it.
    if (Device::DeviceTool::SSAOFlag == Device::kSwitchOff) return;
    if (!GetMaterial()) {
        engine::Log::ErrorF(
            "{0}.AddRenderPasses(): Missing material. {1} render pass will not be added. Check for missing "
            "reference in the renderer resources.",
            "CustomSSAOFeature", name);
        return;
    }
    if (!m_SSAOPass) m_SSAOPass = std::make_unique<ScreenSpaceAmbientOcclusionPass>();
    const engine::Camera* camera = renderingData.cameraData.camera;
    auto* settings = YarvVolumeManager<EnvironmentVolume>::Instance().GetVolumeParameter<EnvironmentSSAOParam>(camera);
    // The renderer gets a bare pointer, so the feature has to keep the pass alive while it is
    // queued.
    if (m_SSAOPass->Setup(settings, &renderer, m_Material.get())) renderer.EnqueuePass(m_SSAOPass.get());
}

}  // namespace YarvGame::Rendering
