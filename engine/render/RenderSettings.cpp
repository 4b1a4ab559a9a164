/*
 * Keeps the engine-wide quality values in one lazily created object that both QualitySettings and
 * Graphics read and write, and puts the header's lighting statics back to their defaults.
 * Per-level accessors pass their index through Clamp before touching an array. The first access to
 * the quality state also registers the world-reset hooks, one for these values and one for
 * RenderSettings. Setters only store what they are given; no rendering work starts here.
 */
#include "engine/render/RenderSettings.h"

#include <algorithm>
#include <array>

#include "engine/core/World.h"

namespace engine {

namespace {

// The member initializers are the defaults, since a reset assigns a fresh Quality{}. Each array
// lists three values, one per level, so raising kLevelCount alone would leave the added levels at
// 0 or false.
struct Quality {
    int32_t level = QualitySettings::kLevelCount - 1;
    std::array<float, QualitySettings::kLevelCount> shadowDistance{50.0f, 50.0f, 50.0f};
    std::array<bool, QualitySettings::kLevelCount> mainLightShadows{true, true, true};
    std::array<int32_t, QualitySettings::kLevelCount> mainLightShadowmap{2048, 2048, 2048};
    int32_t antiAliasing = 0;
    int32_t masterTextureLimit = 0;
    float lodBias = 1.0f;
    AnisotropicFiltering anisotropic = AnisotropicFiltering::Enable;
    GraphicsTier tier = GraphicsTier::Tier3;
};

Quality& QualityState() {
    static Quality quality;
    // A static's initializer runs once, so later calls don't register the hooks again.
    static bool registered = [] {
        // quality needs no capture because it has static storage. It is overwritten in place, so
        // references already returned stay valid.
        World::RegisterReset("engine::QualitySettings", [] { quality = Quality{}; });
        World::RegisterReset("engine::RenderSettings", [] { RenderSettings::Reset(); });
        return true;
    }();
    (void)registered;
    return quality;
}

// Bounds a level to 0 .. 2: -1 becomes 0 and 7 becomes 2, so an out-of-range level reads or writes
// the nearest level's entry.
int32_t Clamp(int32_t level) { return std::clamp(level, 0, QualitySettings::kLevelCount - 1); }

}  // namespace

// Repeats the header's initial values by hand: a default changed in one place must be changed in
// the other, or the state after a reset differs from the state at startup.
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
    fog = false;
    fogMode = FogMode::ExponentialSquared;
    fogColor = {0.5f, 0.5f, 0.5f, 1.0f};
    fogDensity = 0.01f;
    fogStartDistance = 0.0f;
    fogEndDistance = 300.0f;
    sunChanges = 0;
    // LightmapSettings and DynamicGI have no reset of their own, so their statics are restored
    // here.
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
bool QualitySettings::MainLightShadowsSupported(int32_t level) { return QualityState().mainLightShadows[Clamp(level)]; }
void QualitySettings::SetMainLightShadowsSupported(int32_t level, bool on) {
    QualityState().mainLightShadows[Clamp(level)] = on;
}
int32_t QualitySettings::MainLightShadowmapResolution(int32_t level) {
    return QualityState().mainLightShadowmap[Clamp(level)];
}
void QualitySettings::SetMainLightShadowmapResolution(int32_t level, int32_t size) {
    QualityState().mainLightShadowmap[Clamp(level)] = size;
}
int32_t QualitySettings::antiAliasing() { return QualityState().antiAliasing; }
void QualitySettings::SetAntiAliasing(int32_t samples) { QualityState().antiAliasing = samples; }
int32_t QualitySettings::masterTextureLimit() { return QualityState().masterTextureLimit; }
void QualitySettings::SetMasterTextureLimit(int32_t limit) { QualityState().masterTextureLimit = limit; }
float QualitySettings::lodBias() { return QualityState().lodBias; }
void QualitySettings::SetLodBias(float bias) { QualityState().lodBias = bias; }
AnisotropicFiltering QualitySettings::anisotropicFiltering() { return QualityState().anisotropic; }
void QualitySettings::SetAnisotropicFiltering(AnisotropicFiltering mode) { QualityState().anisotropic = mode; }
// Replaces the whole struct, so the graphics tier returns to Tier3 too.
void QualitySettings::Reset() { QualityState() = Quality{}; }

GraphicsTier Graphics::activeTier() { return QualityState().tier; }
void Graphics::SetActiveTier(GraphicsTier tier) { QualityState().tier = tier; }
const char* Graphics::TierName(GraphicsTier tier) {
    switch (tier) {
        case GraphicsTier::Tier1: return "Tier1";
        case GraphicsTier::Tier2: return "Tier2";
        case GraphicsTier::Tier3: return "Tier3";
    }
    // Reached only by a value outside the enumerators, such as one cast from 5.
    return "Tier3";
}

}  // namespace engine
