/*
 * Builds a camera's list of visible lights and computes the attenuation and spot terms for a
 * single light. Culling walks the live lights twice, directional ones first, so the main light's
 * slot always falls in the leading directional block.
 */
#include "engine/render/Lights.h"

#include <algorithm>
#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"

namespace engine {

int32_t CullLights(uint32_t cameraCullingMask, std::vector<VisibleLight>& visible, std::vector<int32_t>& indexMap) {
    visible.clear();
    indexMap.clear();
    int32_t main = -1;
    float brightest = 0.0f;
    for (int pass = 0; pass < 2; ++pass) {
        const bool directional = pass == 0;
        for (Light* light : Light::Live()) {
            if (!light->isActiveAndEnabled() || (light->type == LightType::Directional) != directional) continue;
            SceneObject* object = light->sceneObject();
            // The layer number selects one bit of the mask; masking with 31 keeps the shift within
            // the 32-bit width.
            if (!object || ((cameraCullingMask >> (static_cast<uint32_t>(object->layer()) & 31u)) & 1u) == 0) continue;
            VisibleLight v;
            v.lightType = light->type;
            v.finalColor = light->color * light->intensity;
            v.localToWorldMatrix = object->transform()->localToWorldMatrix();
            v.range = light->range;
            v.spotAngle = light->spotAngle;
            v.shadows = light->shadows;
            v.light = light;
            // The main < 0 test lets a first light of zero intensity become main; the strict
            // comparison keeps the earlier of two equals.
            if (directional && (main < 0 || light->intensity > brightest)) {
                main = static_cast<int32_t>(visible.size());
                brightest = light->intensity;
            }
            // Each slot maps to itself here, so the map starts as the identity.
            indexMap.push_back(static_cast<int32_t>(visible.size()));
            visible.push_back(v);
        }
    }
    return main;
}

void GetLightAttenuationAndSpotDirection(LightType type, float range, const glm::mat4& localToWorld, float spotAngle,
                                         std::optional<float> innerSpotAngle, glm::vec4& attenuation,
                                         glm::vec4& spotDirection) {
    attenuation = glm::vec4(0.0f, 0.0f, 0.0f, 1.0f);
    spotDirection = glm::vec4(0.0f, 0.0f, 1.0f, 0.0f);
    if (type == LightType::Directional) return;
    attenuation.x = 1.0f / std::max(range * range, 0.0001f);
    if (type != LightType::Spot) return;
    const glm::vec4 forward = localToWorld[2];
    spotDirection = glm::vec4(-forward.x, -forward.y, -forward.z, 0.0f);
    constexpr float kDeg2Rad = 0.017453292f;
    // Angles are full cone angles in degrees, hence the halving. For 60 without an inner angle,
    // the inner cone is 45: the cosines are 0.866 and 0.924, giving z of about 17.28 and w of
    // about -14.97, so the cone factor rises from 0 at the outer edge to 1 at the inner.
    const float cosOuter = std::cos(spotAngle * kDeg2Rad * 0.5f);
    const float cosInner =
        innerSpotAngle ? std::cos(*innerSpotAngle * kDeg2Rad * 0.5f) : std::cos(spotAngle * 0.75f * kDeg2Rad * 0.5f);
    const float inverse = 1.0f / std::max(cosInner - cosOuter, 0.001f);
    attenuation.z = inverse;
    attenuation.w = -cosOuter * inverse;
}

}  // namespace engine
