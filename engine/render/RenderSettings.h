#pragma once
// The engine's global lighting state (skybox, sun, ambient light, default reflections, fog) and the quality
// levels' pipeline shadow distances. Values only: whoever renders would read them; tests read them back.

#include <cstdint>
#include <vector>

#include <glm/vec4.hpp>

#include "engine/assets/AssetTypes.h"
#include "engine/core/Object.h"
#include "engine/render/CameraRig.h"

namespace engine {

enum class AmbientMode : int32_t { Skybox = 0, Trilight = 1, Flat = 3, Custom = 4 };
enum class DefaultReflectionMode : int32_t { Skybox = 0, Custom = 1 };
enum class FogMode : int32_t { Linear = 1, Exponential = 2, ExponentialSquared = 3 };

class RenderSettings {
public:
    static inline Handle<Material> skybox;
    static inline Handle<Light> sun;
    static inline AmbientMode ambientMode = AmbientMode::Skybox;
    static inline glm::vec4 ambientSkyColor{0.212f, 0.227f, 0.259f, 1.0f};
    static inline glm::vec4 ambientEquatorColor{0.114f, 0.125f, 0.133f, 1.0f};
    static inline glm::vec4 ambientGroundColor{0.047f, 0.043f, 0.035f, 1.0f};
    static inline float ambientIntensity = 1.0f;
    static inline DefaultReflectionMode defaultReflectionMode = DefaultReflectionMode::Skybox;
    static inline int32_t defaultReflectionResolution = 128;
    static inline Handle<Cubemap> customReflection;
    static inline float reflectionIntensity = 1.0f;
    static inline int32_t reflectionBounces = 1;
    static inline bool fog = false;
    static inline FogMode fogMode = FogMode::ExponentialSquared;
    static inline glm::vec4 fogColor{0.5f, 0.5f, 0.5f, 1.0f};
    static inline float fogDensity = 0.01f;
    // Linear fog's distances.
    static inline float fogStartDistance = 0.0f;
    static inline float fogEndDistance = 300.0f;
    // How many times the sun was replaced, for callers that must not touch it needlessly.
    static inline int32_t sunChanges = 0;

    static void Reset();
};

// The scene's baked lightmaps: per entry a colour map and a directional map (either may be missing).
enum class LightmapsMode : int32_t { NonDirectional = 0, CombinedDirectional = 1 };
struct LightmapData {
    Handle<Texture2D> lightmapColor;
    Handle<Texture2D> lightmapDir;
};
class LightmapSettings {
public:
    static inline std::vector<LightmapData> lightmaps;
    static inline LightmapsMode lightmapsMode = LightmapsMode::NonDirectional;
};
// Asks for the environment lighting to be computed again after its inputs changed; counted.
class DynamicGI {
public:
    static void UpdateEnvironment() { ++environmentUpdates; }
    static inline int32_t environmentUpdates = 0;
};

enum class AnisotropicFiltering : int32_t { Disable = 0, Enable = 1, ForceEnable = 2 };
enum class GraphicsTier : int32_t { Tier1 = 0, Tier2 = 1, Tier3 = 2 };

// The quality levels, each with its pipeline asset's shadow distance and main-light shadow settings, and
// the engine-wide quality values. A world reset restores the defaults.
class QualitySettings {
public:
    static constexpr int32_t kLevelCount = 3;
    static int32_t GetQualityLevel();
    // A level outside 0 .. kLevelCount - 1 is clamped.
    static void SetQualityLevel(int32_t level);
    static float ShadowDistance(int32_t level);
    static void SetShadowDistance(int32_t level, float distance);
    // The shadow distance of the current level's pipeline asset.
    static float CurrentShadowDistance() { return ShadowDistance(GetQualityLevel()); }
    static void SetCurrentShadowDistance(float distance) { SetShadowDistance(GetQualityLevel(), distance); }
    // Whether the level's asset draws main-light shadows (on by default), and their map size (2048).
    static bool MainLightShadowsSupported(int32_t level);
    static void SetMainLightShadowsSupported(int32_t level, bool on);
    static int32_t MainLightShadowmapResolution(int32_t level);
    static void SetMainLightShadowmapResolution(int32_t level, int32_t size);

    // Samples of the engine's own anti-aliasing (0 off).
    static int32_t antiAliasing();
    static void SetAntiAliasing(int32_t samples);
    // Mip levels dropped from every texture (0 full size).
    static int32_t masterTextureLimit();
    static void SetMasterTextureLimit(int32_t limit);
    static float lodBias();
    static void SetLodBias(float bias);
    static AnisotropicFiltering anisotropicFiltering();
    static void SetAnisotropicFiltering(AnisotropicFiltering mode);
    static void Reset();
};

// The graphics tier shaders are chosen by (Tier3 by default) and its name as logs show it ("Tier3").
class Graphics {
public:
    static GraphicsTier activeTier();
    static void SetActiveTier(GraphicsTier tier);
    static const char* TierName(GraphicsTier tier);
};

}  // namespace engine
