#include "engine/render/RenderSettings.h"

#include <algorithm>
#include <array>

#include "engine/core/World.h"

namespace engine {

namespace {

struct Quality {
    int32_t level = QualitySettings::kLevelCount - 1;
    std::array<float, QualitySettings::kLevelCount> shadowDistance{50.0f, 50.0f, 50.0f};
};

Quality& QualityState() {
    static Quality quality;
    static bool registered = [] {
        World::RegisterReset("engine::QualitySettings", [] { quality = Quality{}; });
        World::RegisterReset("engine::RenderSettings", [] { RenderSettings::Reset(); });
        return true;
    }();
    (void)registered;
    return quality;
}

int32_t Clamp(int32_t level) { return std::clamp(level, 0, QualitySettings::kLevelCount - 1); }

}  // namespace

void RenderSettings::Reset() {
    skybox = nullptr;
    sun = nullptr;
    ambientMode = AmbientMode::Skybox;
    ambientSkyColor = {0.212f, 0.227f, 0.259f, 1.0f};
    ambientEquatorColor = {0.114f, 0.125f, 0.133f, 1.0f};
    ambientGroundColor = {0.047f, 0.043f, 0.035f, 1.0f};
    ambientIntensity = 1.0f;
    defaultReflectionMode = DefaultReflectionMode::Skybox;
    defaultReflectionResolution = 128;
    customReflection = nullptr;
    reflectionIntensity = 1.0f;
    reflectionBounces = 1;
    sunChanges = 0;
    LightmapSettings::lightmaps.clear();
    LightmapSettings::lightmapsMode = LightmapsMode::NonDirectional;
    DynamicGI::environmentUpdates = 0;
}

int32_t QualitySettings::GetQualityLevel() { return QualityState().level; }
void QualitySettings::SetQualityLevel(int32_t level) { QualityState().level = Clamp(level); }
float QualitySettings::ShadowDistance(int32_t level) { return QualityState().shadowDistance[Clamp(level)]; }
void QualitySettings::SetShadowDistance(int32_t level, float distance) {
    QualityState().shadowDistance[Clamp(level)] = distance;
}
void QualitySettings::Reset() { QualityState() = Quality{}; }

}  // namespace engine
