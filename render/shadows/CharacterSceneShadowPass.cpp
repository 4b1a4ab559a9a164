/*
 * Draws the characters' shadow onto the scene with one full-screen mesh. Setup takes the light's
 * matrices while passes are being queued, OnCameraSetup copies the colour settings into the
 * material, and Execute adds the matrix, range and fog values and records the draw. Both later
 * steps look the camera's settings up again and do nothing when scene shadows are off, the light
 * is gone or the material is null.
 */
#include "render/shadows/CharacterSceneShadowPass.h"

#include "engine/render/CameraRig.h"
#include "engine/render/CoreUtils.h"
#include "engine/ui/ShaderGlobals.h"
#include "render/shadows/CustomShadowRenderFeature.h"
#include "render/shadows/CustomShadowUtils.h"

namespace YarvGame::Rendering {

namespace {

bool SceneShadowOn(const EnvironmentCustomShadowParam* block) {
    return block && block->enableSceneShadow && block->light.Get();
}

}  // namespace

const engine::ProfilingSampler& CharacterSceneShadowPass::_ProfilingRenderCharacterSceneShadow() {
    static const engine::ProfilingSampler sampler("CharacterSceneShadowPass");
    return sampler;
}

CharacterSceneShadowPass::CharacterSceneShadowPass()
    : shadowMaterial(engine::CoreUtils::CreateEngineMaterial("Hidden/YarvGame/ShadowDecal")) {
    profilingSampler = _ProfilingRenderCharacterSceneShadow();
}

// Reads the static isOrthogonalMatrix, which CharacterSelfShadowPass::Setup writes, so that call
// has to come first for the same camera. The keyword and the matrix conversion are chosen
// together, since the shader variant must match the way vpMatrix was built.
void CharacterSceneShadowPass::Setup(const glm::mat4& view, const glm::mat4& projection) {
    const engine::GlobalKeyword& orthogonal = CustomShadowRenderFeature::__ORTHOGONAL_MATRIX_Keyword();
    if (CustomShadowRenderFeature::isOrthogonalMatrix) {
        vpMatrix = CustomShadowUtils::ConvertToGPUOrthogonalMatrix(projection * view);
        engine::ShaderGlobals::EnableKeyword(orthogonal);
    } else {
        // Column-vector order: a world point passes through the view first, then the projection.
        vpMatrix = engine::GpuProjectionMatrix(projection, true) * view;
        engine::ShaderGlobals::DisableKeyword(orthogonal);
    }
}

void CharacterSceneShadowPass::OnCameraSetup(engine::CommandBuffer&, engine::RenderingData& renderingData) {
    const EnvironmentCustomShadowParam* block = CustomShadowUtils::GetShadowParam(renderingData.cameraData.camera);
    if (!SceneShadowOn(block) || !shadowMaterial) return;
    shadowMaterial->SetColor("_Color", block->sceneShadowColor);
    shadowMaterial->SetFloat("_Instensity", block->sceneShadowIntensity);
    shadowMaterial->SetFloat("_AttenuationClip", block->attenuationClip);
}

void CharacterSceneShadowPass::Execute(engine::ScriptableRenderContext& context, engine::RenderingData& renderingData) {
    const EnvironmentCustomShadowParam* block = CustomShadowUtils::GetShadowParam(renderingData.cameraData.camera);
    // Without its material (the decal shader missing from the build) there is nothing to draw with.
    if (!SceneShadowOn(block) || !shadowMaterial) return;
    shadowMaterial->SetMatrix("_SceneShadowWorldToClip", vpMatrix);
    shadowMaterial->SetFloat("_ZLimit", block->zLimit);
    shadowMaterial->SetInt("_FogMode", block->fogMode);
    shadowMaterial->SetFloat("_FogIntensity", block->fogIntensity);
    // The inner block ends the profiling scope before the buffer is submitted and given back to
    // the pool, so the scope never outlives its buffer.
    engine::CommandBuffer* cmd = engine::CommandBufferPool::Get();
    {
        engine::ProfilingScope scope(cmd, profilingSampler);
        cmd->DrawMesh(engine::RenderingUtils::fullscreenMesh(), glm::mat4(1.0f), shadowMaterial.get());
    }
    context.ExecuteCommandBuffer(*cmd);
    engine::CommandBufferPool::Release(cmd);
}

}  // namespace YarvGame::Rendering
