#pragma once
// The engine's global lighting state (skybox, sun, ambient light, default reflections) and the quality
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

// The quality levels, each with its pipeline asset's shadow distance.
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
    static void Reset();
};

}  // namespace engine
