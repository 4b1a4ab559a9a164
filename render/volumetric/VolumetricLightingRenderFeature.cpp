/*
 * Draws the sun's light shafts for a camera in two full-screen draws, after deciding whether they
 * are wanted there at all. The feature checks the device switch, the volume parameter, the sun and
 * the materials, then queues its pass with the camera colour as both source and destination. The
 * pass allocates its temporaries in OnCameraSetup, records the draws in Execute and gives the
 * temporaries back in OnCameraCleanup, so these have to run in that order. m_IntermediateDesc,
 * shrunk during setup, carries the map size over to Execute, while the parameter and the sun are
 * looked up again instead of being stored.
 */
#include "render/volumetric/VolumetricLightingRenderFeature.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include <glm/vec4.hpp>

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/log/Log.h"
#include "engine/render/CameraRig.h"
#include "engine/render/CoreUtils.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/SystemInfo.h"
#include "platform/device/DeviceTool.h"
#include "render/distortion/ZqRenderingUtils.h"
#include "render/volumes/Volumes.h"
#include "render/volumes/YarvVolumeManager.h"

namespace YarvGame::Rendering {

namespace {

using engine::RenderTargetIdentifier;

struct Ids {
    int32_t screenSize = engine::ShaderIds::PropertyToID("_ScreenSize");
    int32_t mainTex = engine::ShaderIds::PropertyToID("_MainTex");
    int32_t sampleMap = engine::ShaderIds::PropertyToID("_SampleMap");
};

// The ids are resolved on the first call rather than at static initialisation, and later calls
// share them.
const Ids& ids() {
    static const Ids value;
    return value;
}

EnvironmentVolumetricLightingParam* ParameterFor(const engine::Camera* camera) {
    return YarvVolumeManager<LightSettingVolume>::Instance().GetVolumeParameter<EnvironmentVolumetricLightingParam>(
        camera);
}

// The sun as the shafts need it: present, switched on and on an active object.
const engine::Light* LitSun() {
    const engine::Light* sun = engine::RenderSettings::sun.Get();
    if (!sun || !sun->enabled()) return nullptr;
    const engine::SceneObject* object = sun->sceneObject();
    // activeInHierarchy also covers a switched-off parent, so a sun below an inactive object gives
    // no shafts.
    return object && object->activeInHierarchy() ? sun : nullptr;
}

// No vertex buffer is bound: the material's vertex shader has to place the three vertices from
// their index so that they cover the target.
void DrawFullScreenTriangle(engine::CommandBuffer& cmd, RenderTargetIdentifier target,
                            const engine::Material* material) {
    cmd.SetRenderTarget(target);
    cmd.DrawProcedural(glm::mat4(1.0f), material, 0, engine::MeshTopology::Triangles, 3);
}

}  // namespace

// The sampler is built from profilerTag because tag has already been moved from. The map format is
// picked once here and stays until SetCurRenderTextureFormat is called again.
VolumetricSampleMapPass::VolumetricSampleMapPass(std::string tag, int32_t event) : profilerTag(std::move(tag)) {
    renderPassEvent = event;
    profilingSampler = engine::ProfilingSampler(profilerTag);
    sampleMap.Init("_SampleMap");
    tempRenderTex.Init("Temp RT");
    SetCurRenderTextureFormat();
}

int32_t VolumetricSampleMapPass::Downscale(const EnvironmentVolumetricLightingParam& param) {
    return param.textureDownscale < 1 ? 1 : param.textureDownscale;
}

int32_t VolumetricSampleMapPass::PixelSamples(const EnvironmentVolumetricLightingParam& param) {
    // Clamped as unsigned before the cast, so a large value cannot turn negative: 0 gives 1, and
    // 3000000000 gives 2147483647.
    return static_cast<int32_t>(
        std::clamp<uint32_t>(param.pixelSamples, 1, static_cast<uint32_t>(std::numeric_limits<int32_t>::max())));
}

// Creates just the materials still missing, so a call after a partial failure keeps the one
// already made and tries the other again.
bool VolumetricSampleMapPass::GetMaterial() {
    if (m_VolumetricAdditivePass && m_VolumetricPostProcess) return true;
    // A shader left out of the build is reported once, in the pass's own words.
    const auto make = [](std::unique_ptr<engine::Material>& material, const char* shaderName) {
        if (material) return;
        if (const engine::Shader* shader = engine::ShaderLibrary::Find(shaderName))
            material = engine::CoreUtils::CreateEngineMaterial(shader);
    };
    make(m_VolumetricAdditivePass, kAdditiveShader);
    make(m_VolumetricPostProcess, kPostProcessShader);
    return m_VolumetricAdditivePass && m_VolumetricPostProcess;
}

engine::RenderTextureFormat VolumetricSampleMapPass::GetSupportRenderTextureFormat() {
    using engine::RenderTextureFormat;
    using engine::SystemInfo;
    // R16 needs both the render texture format and its graphics format to be supported, otherwise
    // the next choice is tried. A single channel is preferred, since the sun's colour comes in
    // later through _RayColor.
    if (SystemInfo::SupportsRenderTextureFormat(RenderTextureFormat::R16) &&
        SystemInfo::SupportsRenderTextureFormat(engine::GraphicsFormat::R16_UNorm))
        return RenderTextureFormat::R16;
    if (SystemInfo::SupportsRenderTextureFormat(RenderTextureFormat::RFloat)) return RenderTextureFormat::RFloat;
    return RenderTextureFormat::Default;
}

bool VolumetricSampleMapPass::Setup(RenderTargetIdentifier source, RenderTargetIdentifier destination) {
    m_Source = source;
    m_Destination = destination;
    if (GetMaterial()) return true;
    engine::Log::ErrorF(
        "{0}.AddRenderPasses(): Missing material. {1} render pass will not be added. Check for missing reference "
        "in the renderer resources.",
        "VolumetricSampleMapPass", profilerTag);
    return false;
}

void VolumetricSampleMapPass::OnCameraSetup(engine::CommandBuffer& cmd, engine::RenderingData& renderingData) {
    const EnvironmentVolumetricLightingParam* param = ParameterFor(renderingData.cameraData.camera);
    if (!param) return;
    m_IntermediateDesc = renderingData.cameraData.cameraTargetDescriptor;
    m_IntermediateDesc.msaaSamples = 1;
    m_IntermediateDesc.depthBufferBits = 0;
    // Requested before the division below, so the copy of the picture keeps the full camera size,
    // with one sample and no depth.
    cmd.GetTemporaryRT(tempRenderTex.id, m_IntermediateDesc);
    const int32_t d = Downscale(*param);
    // Integer division: 1920 by 1080 with a downscale of 4 gives a map of 480 by 270. The
    // descriptor stays reduced because Execute works out the screen size from it.
    m_IntermediateDesc.width /= d;
    m_IntermediateDesc.height /= d;
    engine::RenderTextureDescriptor mapDesc = m_IntermediateDesc;
    // Just this copy gets the map format; m_IntermediateDesc keeps the colour format of the
    // camera.
    mapDesc.colorFormat = engine::GraphicsFormatOf(m_renderTextureFormat);
    cmd.GetTemporaryRT(sampleMap.id, mapDesc, engine::FilterMode::Bilinear);
    allocated_ = true;
}

void VolumetricSampleMapPass::Execute(engine::ScriptableRenderContext& context, engine::RenderingData& renderingData) {
    const EnvironmentVolumetricLightingParam* param = ParameterFor(renderingData.cameraData.camera);
    const engine::Light* sun = LitSun();
    // Tested again because the sun or the volumes may have changed since the pass was queued.
    // Leaving here draws nothing, and OnCameraCleanup still gives back the temporaries.
    if (!param || !sun || !GetMaterial()) return;
    const Ids& id = ids();
    engine::CommandBuffer* cmd = engine::CommandBufferPool::Get(profilerTag);
    cmd->Clear();

    // The map's size times the downscale: the camera size rounded down to whole map texels.
    const int32_t d = Downscale(*param);
    // A camera 1918 wide with a downscale of 4 has a map 479 wide, so w is 1916.
    const float w = static_cast<float>(m_IntermediateDesc.width * d);
    const float h = static_cast<float>(m_IntermediateDesc.height * d);
    cmd->SetGlobalVector(id.screenSize, glm::vec4(w, h, 1.0f / w, 1.0f / h));

    engine::Material& post = *m_VolumetricPostProcess;
    post.SetVector("_VolumetricLight", glm::vec4(param->scattering, param->extinction, 0.0f, param->skyboxExtinction));
    if (param->anisotropy) {
        // Never turned off again: a later parameter without anisotropy keeps the last value.
        post.EnableKeyword("ANISOTROPY");
        post.SetFloat("_Anisotropy", param->anisotropyScalar);
        const glm::vec3 forward = sun->transform()->forward();
        // The light's forward is negated, so the shader receives the direction toward the sun.
        post.SetVector("_DirLightDir", glm::vec4(-forward, 0.0f));
    }
    const int32_t samples = PixelSamples(*param);
    post.SetInt("samples", samples);
    post.SetFloat("inverseSamples", 1.0f / static_cast<float>(samples));
    post.SetVector("dithering", glm::vec4(param->ditherScale, param->ditherStrength, 0.0f, 0.0f));
    post.SetTexture("_BlueNoise", param->ditherTexture);

    const RenderTargetIdentifier temp = tempRenderTex.Identifier();
    const RenderTargetIdentifier map = sampleMap.Identifier();
    // The feature passes the same target as source and destination, so the picture is copied
    // first; the additive draw can then read the copy as _MainTex while it writes to the original.
    cmd->Blit(m_Source, temp);
    DrawFullScreenTriangle(*cmd, map, &post);
    cmd->SetGlobalTexture(id.mainTex, temp);
    cmd->SetGlobalTexture(id.sampleMap, map);
    m_VolumetricAdditivePass->SetColor("_RayColor", sun->color);
    DrawFullScreenTriangle(*cmd, m_Destination, m_VolumetricAdditivePass.get());

    context.ExecuteCommandBuffer(*cmd);
    cmd->Clear();
    engine::CommandBufferPool::Release(cmd);
}

void VolumetricSampleMapPass::OnCameraCleanup(engine::CommandBuffer* cmd) {
    // OnCameraSetup allocates nothing when there is no parameter, and then nothing may be
    // released. The flag also prevents a second release.
    if (!cmd || !allocated_) return;
    cmd->ReleaseTemporaryRT(sampleMap.id);
    cmd->ReleaseTemporaryRT(tempRenderTex.id);
    allocated_ = false;
}

void VolumetricLightingRenderFeature::Create() {
    fillSampleMapPass = std::make_unique<VolumetricSampleMapPass>("Volumetric Lighting", kEvent);
}

void VolumetricLightingRenderFeature::AddRenderPasses(engine::ScriptableRenderer& renderer,
                                                      engine::RenderingData& renderingData) {
    if (!ZqRenderingUtils::IsCameraRendering(renderingData)) return;
    if (!fillSampleMapPass) Create();
    // Clears the depth request left by an earlier camera, so one that drops out at the checks
    // below asks for no input. Depth is requested just before queuing.
    fillSampleMapPass->ConfigureInput(engine::ScriptableRenderPassInput::None);
    if (Device::DeviceTool::VolumetricLightingFlag == Device::kSwitchOff) return;
    if (!ParameterFor(renderingData.cameraData.camera)) return;
    if (!LitSun()) return;
    const RenderTargetIdentifier color = renderer.cameraColorTarget();
    // Comes after the other checks because it logs an error when a material is missing, which
    // matters only to a camera that would show shafts.
    if (!fillSampleMapPass->Setup(color, color)) return;
    fillSampleMapPass->ConfigureInput(engine::ScriptableRenderPassInput::Depth);
    renderer.EnqueuePass(fillSampleMapPass.get());
}

}  // namespace YarvGame::Rendering
