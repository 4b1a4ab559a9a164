/*
 * Renders the characters' depth from the shadow light into a temporary square map and publishes it
 * to the shaders as globals. Setup fits the light's matrices and must succeed before the pass is
 * queued; Configure then allocates the map, Execute draws and binds it, and OnCameraCleanup
 * releases it. The matrices stay in members because the scene decal is built from them too.
 */
#include "render/shadows/CharacterSelfShadowPass.h"

#include <glm/matrix.hpp>

#include "engine/assets/ShaderIds.h"
#include "engine/log/Log.h"
#include "engine/render/CameraRig.h"
#include "engine/ui/ShaderGlobals.h"
#include "platform/device/DeviceTool.h"
#include "render/shadows/CustomShadowRenderFeature.h"
#include "render/shadows/CustomShadowUtils.h"

namespace YarvGame::Rendering {

namespace {

// Looks up every property id once, when the single instance in TheIds is first used, so that
// Execute does no name lookups per frame.
struct Ids {
    int32_t map = engine::ShaderIds::PropertyToID("_CustomShadowMapRT");
    int32_t range = engine::ShaderIds::PropertyToID("_SelfShadowRange");
    int32_t worldToClip = engine::ShaderIds::PropertyToID("_SelfShadowWorldToClip");
    int32_t param = engine::ShaderIds::PropertyToID("_SelfShadowParam");
    int32_t depthBias = engine::ShaderIds::PropertyToID("_GlobalSelfShadowDepthBias");
    int32_t direction = engine::ShaderIds::PropertyToID("_SelfShadowLightDirection");
    int32_t ndotL = engine::ShaderIds::PropertyToID("_SelfShadowUseNdotLFix");
    int32_t intensity = engine::ShaderIds::PropertyToID("_CustomSelfShadowIntensity");
    int32_t useAdditional = engine::ShaderIds::PropertyToID("_CustomShadowUseAdditionalLight");
    int32_t additionalIndex = engine::ShaderIds::PropertyToID("_CustomShadowAdditionalLightIndex");
    int32_t normalBias = engine::ShaderIds::PropertyToID("_GlobalShaderNormalBiasMultiplier");
};

const Ids& TheIds() {
    static const Ids ids;
    return ids;
}

const engine::ShaderTagId& CasterTag() {
    static const engine::ShaderTagId tag("SelfShadowCaster");
    return tag;
}

}  // namespace

int32_t CharacterSelfShadowPass::_GlobalShaderNormalBiasMultiplier_SID() { return TheIds().normalBias; }

const engine::ProfilingSampler& CharacterSelfShadowPass::_ProfilingRenderCharacterSelfShadow() {
    static const engine::ProfilingSampler sampler("CharacterSelfShadowPass");
    return sampler;
}

CharacterSelfShadowPass::CharacterSelfShadowPass() {
    renderPassEvent = engine::RenderPassEvent::AfterRenderingPrePasses;
    profilingSampler = _ProfilingRenderCharacterSelfShadow();
    shadowMapRTH.Init("_CustomShadowMapRT");
}

// Returns false for a missing light or one that is neither directional nor spot, and when no
// matrices can be calculated. The caller queues the pass only on true, because Execute relies on
// the matrices and layer stored here.
bool CharacterSelfShadowPass::Setup(const EnvironmentCustomShadowParam& block,
                                    const engine::RenderingData& renderingData, int32_t layerMask) {
    const engine::Light* light = block.light.Get();
    if (!light || (light->type != engine::LightType::Directional && light->type != engine::LightType::Spot)) {
        engine::Log::Error("【Volume扩展设置】自阴影的光源不是平行光或聚光灯。");
        return false;
    }
    // Held in a local until the calculation succeeds, so a failed fit leaves the shared
    // isOrthogonalMatrix as it was.
    bool orthogonal = false;
    if (!CustomShadowUtils::CalculateShadowMatrices(block, renderingData, layerMask, viewMatrix, projectionMatrix,
                                                    lightIndex, isAdditionalLight, orthogonal))
        return false;
    CustomShadowRenderFeature::isOrthogonalMatrix = orthogonal;
    layer = layerMask;
    return true;
}

void CharacterSelfShadowPass::Configure(engine::CommandBuffer& cmd, const engine::RenderTextureDescriptor&) {
    // Kept in a member so that the texel size sent in Execute describes the map allocated here,
    // even if the device setting changes later.
    shadowMapSize = Device::DeviceTool::CharacterShadowMapSize;
    engine::RenderTextureDescriptor d;
    d.width = d.height = shadowMapSize;
    d.colorFormat = engine::GraphicsFormat::ShadowMap;
    d.depthBufferBits = 16;
    cmd.GetTemporaryRT(shadowMapRTH.id, d, engine::FilterMode::Bilinear);
    // Marks the temporary map as owed, so OnCameraCleanup releases it exactly once, even when
    // Execute returns early.
    holdsMap_ = true;
    ConfigureTarget(shadowMapRTH.Identifier(), shadowMapRTH.Identifier());
    ConfigureClear(engine::ClearFlag::Color | engine::ClearFlag::Depth, glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
}

void CharacterSelfShadowPass::Execute(engine::ScriptableRenderContext& context, engine::RenderingData& renderingData) {
    const EnvironmentCustomShadowParam* block = CustomShadowUtils::GetShadowParam(renderingData.cameraData.camera);
    if (!block) return;
    const Ids& ids = TheIds();
    engine::CommandBuffer* cmd = engine::CommandBufferPool::Get();
    {
        engine::ProfilingScope scope(cmd, profilingSampler);
        const engine::CullingResults& culled =
            CustomShadowUtils::Cull(context, renderingData, viewMatrix, projectionMatrix, *block);
        cmd->SetKeyword(CustomShadowRenderFeature::_CUSTOM_RECEIVE_SELF_SHADOW_Keyword(), block->enableCharacterShadow);
        cmd->SetViewProjectionMatrices(viewMatrix, projectionMatrix);
        cmd->SetGlobalDepthBias(1.0f, 2.5f);
        // DrawRenderers goes straight to the context, not through this buffer, so the light's
        // matrices and the depth bias must be submitted before it. Clearing afterwards keeps them
        // from being submitted again with the second half below.
        context.ExecuteCommandBuffer(*cmd);
        cmd->Clear();

        engine::DrawingSettings drawing(CasterTag(), engine::SortingCriteria::CommonOpaque);
        // Only opaque renderers on the layers given to Setup are drawn, and of their shaders only
        // the pass tagged SelfShadowCaster.
        engine::FilteringSettings filtering(engine::RenderQueueRange::opaque(), layer);
        context.DrawRenderers(culled, drawing, filtering);

        // Puts the camera's matrices back and zeroes the bias; otherwise later passes would draw
        // from the light's point of view with shifted depth.
        cmd->SetViewProjectionMatrices(renderingData.cameraData.GetViewMatrix(),
                                       renderingData.cameraData.GetProjectionMatrix());
        cmd->SetGlobalDepthBias(0.0f, 0.0f);
        cmd->SetGlobalTexture(ids.map, shadowMapRTH.Identifier());
        // The map is drawn and bound even when only scene shadows are on, since the decal needs
        // it. These values serve the characters' own shading and are skipped then.
        if (block->enableCharacterShadow) {
            const float size = static_cast<float>(shadowMapSize);
            // A map of 1024 gives a texel of 1/1024; a size of zero gives 0 instead of a division
            // by zero.
            const float texel = size > 0.0f ? 1.0f / size : 0.0f;
            cmd->SetGlobalFloat(ids.range, block->shadowRange);
            cmd->SetGlobalMatrix(ids.worldToClip, engine::GpuProjectionMatrix(projectionMatrix, true) * viewMatrix);
            cmd->SetGlobalVector(ids.param, glm::vec4(texel, texel, size, size));
            // Scales the setting down to a small offset: a bias of 2 is sent as 0.01.
            cmd->SetGlobalFloat(ids.depthBias, block->depthBias * 0.005f);
            // The light view's z axis turned into world space. The w of 0 leaves out the
            // translation, so only the light's rotation counts.
            cmd->SetGlobalVector(ids.direction, glm::inverse(viewMatrix) * glm::vec4(0.0f, 0.0f, 1.0f, 0.0f));
            cmd->SetGlobalFloat(ids.ndotL, block->useNdotLFix ? 1.0f : 0.0f);
            cmd->SetGlobalFloat(ids.intensity, block->customSelfShadowIntensity);
            cmd->SetGlobalFloat(ids.useAdditional, static_cast<float>(isAdditionalLight));
            cmd->SetGlobalFloat(ids.additionalIndex, static_cast<float>(lightIndex));
            cmd->SetGlobalFloat(ids.normalBias, block->shadowNormalBiasMultiplier);
        }
    }
    context.ExecuteCommandBuffer(*cmd);
    engine::CommandBufferPool::Release(cmd);
}

void CharacterSelfShadowPass::OnCameraCleanup(engine::CommandBuffer* cmd) {
    // Without a buffer the flag stays set, so a later call can still release the map.
    if (!holdsMap_ || !cmd) return;
    cmd->ReleaseTemporaryRT(shadowMapRTH.id);
    holdsMap_ = false;
}

}  // namespace YarvGame::Rendering
