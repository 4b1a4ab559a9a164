/*
 * Turns the light chosen by a volume's shadow block into the matrices used for character shadows.
 * CalculateShadowMatrices walks the character registry through the feature's instance, sizes the
 * light's volume around the characters that pass its filters and finds the light's index; Cull
 * then takes the finished matrices to choose the shadow casters. The helpers keep no state, but
 * the camera planes are a shared static, overwritten on each fit that has a camera.
 */
#include "render/shadows/CustomShadowUtils.h"

#include <limits>

#include <glm/gtc/matrix_transform.hpp>

#include "actor/core/ActorCtrl.h"
#include "engine/core/SceneObject.h"
#include "engine/render/CameraRig.h"
#include "engine/render/SystemInfo.h"
#include "render/shadows/CustomShadowRenderFeature.h"
#include "render/volumes/Volumes.h"
#include "render/volumes/YarvVolumeManager.h"

namespace YarvGame::Rendering {

namespace {

glm::mat4 FlipZ() {
    glm::mat4 m(1.0f);
    m[2][2] = -1.0f;
    return m;
}

}  // namespace

EnvironmentCustomShadowParam* CustomShadowUtils::GetShadowParam(const engine::Camera* camera) {
    if (!YarvVolumeManager<EnvironmentVolume>::HasInstance()) return nullptr;
    return YarvVolumeManager<EnvironmentVolume>::Instance().GetVolumeParameter<EnvironmentCustomShadowParam>(camera);
}

glm::mat4 CustomShadowUtils::WorldToLocalWithoutScaleMatrix(const engine::Transform& transform) {
    const glm::vec3 euler = glm::radians(transform.eulerAngles());
    const glm::mat4 rz = glm::rotate(glm::mat4(1.0f), -euler.z, glm::vec3(0, 0, 1));
    const glm::mat4 rx = glm::rotate(glm::mat4(1.0f), -euler.x, glm::vec3(1, 0, 0));
    const glm::mat4 ry = glm::rotate(glm::mat4(1.0f), -euler.y, glm::vec3(0, 1, 0));
    // Undoes the position first, then the turns about y, x and z, the reverse of a transform that
    // turns about z, x, y and then moves. Another order gives a wrong inverse once two angles are
    // non-zero.
    return rz * rx * ry * glm::translate(glm::mat4(1.0f), -transform.position());
}

glm::mat4 CustomShadowUtils::ConvertToGPUOrthogonalMatrix(glm::mat4 m) {
    // glm indexes column first: row r of column c is m[c][r].
    if (engine::SystemInfo::usesReversedZBuffer())
        for (int c = 0; c < 4; ++c) m[c][2] = -m[c][2];
    // Halving a row and adding half of w maps -w..w to 0..w: with w at 1, -1 becomes 0 and 1 stays
    // 1. This holds only for a bottom row of 0, 0, 0, w, so a perspective matrix must not be
    // passed.
    const float halfW = 0.5f * m[3][3];
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 4; ++c) m[c][r] *= 0.5f;
        m[3][r] += halfW;
    }
    return m;
}

bool CustomShadowUtils::CalculateShadowMatrices(const EnvironmentCustomShadowParam& block,
                                                const engine::RenderingData& renderingData, int32_t layerMask,
                                                glm::mat4& view, glm::mat4& projection, int32_t& lightIndex,
                                                int32_t& isAdditionalLight, bool& isOrthogonal) {
    const engine::Light* light = block.light.Get();
    // All outputs get a defined value before the first return, so a failed call still leaves an
    // identity view and index -1.
    view = glm::mat4(1.0f);
    projection = glm::mat4(0.0f);
    lightIndex = -1;
    isAdditionalLight = 1;
    isOrthogonal = false;
    if (!light || !light->transform()) return false;
    view = FlipZ() * WorldToLocalWithoutScaleMatrix(*light->transform());
    // The view looks down -z, as glm::ortho expects; a second flip cancels the first and leaves
    // depth growing along the light. A character at depth 10 with radius 1 gives near 9 and far
    // 11, while its view z is -10.
    const glm::mat4 lightSpace = FlipZ() * view;

    constexpr float kInf = std::numeric_limits<float>::infinity();
    glm::vec3 lo(kInf), hi(-kInf);
    int32_t count = 0;
    const engine::Camera* camera = renderingData.cameraData.camera;
    if (camera) engine::GeometryUtility::CalculateFrustumPlanes(*camera, cameraPlanes);
    if (CustomShadowRenderFeature* feature = CustomShadowRenderFeature::Instance()) {
        for (const auto& handle : feature->characterList) {
            const Actor::ActorCtrl* actor = handle.Get();
            if (!actor || !actor->sceneObject() || !actor->IsDiplay()) continue;
            const int32_t layer = actor->sceneObject()->layer();
            if (layer < 0 || layer > 31 || (layerMask & (1 << layer)) == 0) continue;
            const glm::vec3 center = actor->GetCharacterBoundCenter();
            const float r = actor->GetCharacterBoundRadius();
            const glm::vec3 c(lightSpace * glm::vec4(center, 1.0f));
            // The far side of the sphere counts: at range 10, a centre at depth 9.5 with radius 1
            // reaches 10.5 and is left out.
            if (c.z + r > block.shadowRange) continue;
            if (camera && !engine::GeometryUtility::TestPlanesAABB(cameraPlanes, engine::Bounds{center, glm::vec3(r)}))
                continue;
            ++count;
            lo = glm::min(lo, c - glm::vec3(r));
            hi = glm::max(hi, c + glm::vec3(r));
        }
    }
    // With no character the bounds are still infinite and must not reach glm::ortho.
    if (count == 0) return false;

    const std::vector<engine::VisibleLight>* visible = renderingData.lightData.visibleLights;
    const int32_t mainIndex = renderingData.lightData.mainLightIndex;
    if (light->type == engine::LightType::Directional) {
        isOrthogonal = true;
        projection = glm::ortho(lo.x, hi.x, lo.y, hi.y, lo.z, hi.z);
        if (visible) {
            for (size_t i = 0; i < visible->size(); ++i) {
                if ((*visible)[i].light != light) continue;
                const auto slot = static_cast<int32_t>(i);
                if (slot == mainIndex) {
                    isAdditionalLight = 0;
                    lightIndex = mainIndex;
                } else {
                    // Additional lights are numbered without the main one: with the main light in
                    // slot 2, slot 3 becomes 2 and slot 1 stays 1.
                    lightIndex = mainIndex >= 0 && slot > mainIndex ? slot - 1 : slot;
                }
                break;
            }
        }
    } else if (light->type == engine::LightType::Spot && visible) {
        int32_t number = 0;
        for (size_t i = 0; i < visible->size(); ++i) {
            const auto slot = static_cast<int32_t>(i);
            if (slot == mainIndex) continue;
            if ((*visible)[i].light == light) {
                lightIndex = number;
                // The culling results take the slot among all visible lights, not the number that
                // skips the main light.
                if (renderingData.cullResults)
                    renderingData.cullResults->ComputeSpotShadowMatricesAndCullingPrimitives(slot, view, projection);
                break;
            }
            ++number;
        }
    }
    return lightIndex != -1;
}

const engine::CullingResults& CustomShadowUtils::Cull(engine::ScriptableRenderContext& context,
                                                      const engine::RenderingData& renderingData, const glm::mat4& view,
                                                      const glm::mat4& projection,
                                                      const EnvironmentCustomShadowParam& block) {
    // Static because a reference to it is returned.
    static const engine::CullingResults kNone;
    const engine::Camera* camera = renderingData.cameraData.camera;
    engine::ScriptableCullingParameters parameters;
    if (!camera || !engine::ScriptableCullingParameters::FromCamera(*camera, parameters))
        return renderingData.cullResults ? *renderingData.cullResults : kNone;
    // The camera's parameters are kept except for the matrix and planes, which become the light's.
    parameters.cullingMatrix = projection * view;
    engine::FrustumPlanes planes;
    engine::GeometryUtility::CalculateFrustumPlanes(parameters.cullingMatrix, planes);
    for (size_t i = 0; i < planes.size(); ++i) parameters.SetCullingPlane(static_cast<int32_t>(i), planes[i]);
    if (block.perfectCullingForShadowCasters) return context.Cull(parameters);
    return renderingData.cullResults ? *renderingData.cullResults : kNone;
}

}  // namespace YarvGame::Rendering
