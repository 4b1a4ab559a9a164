#pragma once
// The parameter blocks that volumes carry. Each block is switched on (`enable`), marked as overriding
// (`overrideState`) and weighted by its volume; the blocks whose look is blended over several volumes
// write into process-wide accumulators, the others are read from the top volume alone.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec4.hpp>

#include "engine/assets/AssetTypes.h"
#include "engine/common/Color.h"
#include "engine/core/Object.h"
#include "engine/render/CameraRig.h"
#include "engine/render/RenderTypes.h"
#include "foundation/lighting/LightingModes.h"

namespace YarvGame::Rendering {

// sRGB to linear, per channel.
float GammaToLinear(float c);
glm::vec4 GammaToLinearRGB(const glm::vec4& c);

class EnvironmentParameter {
public:
    virtual ~EnvironmentParameter() = default;

    float weight = 0.0f;
    bool enable = false;
    bool overrideState = false;
    // The volume that holds the block; the scripts' handles on the block die with it.
    engine::Handle<engine::Object> owner;

    // Starts a fresh blend of this block's type from this block.
    virtual void Blend() {}
    // Adds another block of the same type to the blend.
    virtual void Blend(const EnvironmentParameter& other, float factor) {}
};

struct ColorElement {
    std::string propertyName;
    engine::Color val{0.0f};  // gamma space
};

class EnvironmentCharacterColorParam : public EnvironmentParameter {
public:
    static constexpr std::string_view CharacterAmbientColor = "_CharacterAmbientColor";
    static constexpr glm::vec4 DefaultCharacterAmbientColor{1.0f, 1.0f, 1.0f, 1.0f};

    // The blended colours by property name. Entries are kept when cleared so that steady frames
    // allocate nothing; a cleared entry reads as absent.
    class ColorTable {
    public:
        void Clear();
        // The colour under the name, or none.
        const glm::vec4* Find(std::string_view name) const;
        glm::vec4& At(std::string_view name);  // made (zero) when absent
        size_t size() const;

    private:
        struct Entry {
            std::string name;
            glm::vec4 value{0.0f};
            bool present = false;
        };
        std::vector<Entry> entries_;
    };
    static ColorTable& tempValueDict();

    // Unset stands for a block whose array is missing: it leaves the blend as it was.
    bool hasColorSettings = true;
    std::vector<ColorElement> colorSettings;

    void Blend() override;
    void Blend(const EnvironmentParameter& other, float factor) override;
    // Every own property name gets its blended colour (zero when the blend has none for it).
    void ApplyCurrentValue() const;
    // Only the ambient character colour, back to white.
    static void ApplyDefalut();
};

enum class PlatformLevel : int32_t { mobile = 0, pc = 1 };
enum class NormalQuality : int32_t { Low = 0, Medium = 1, High = 2 };

class EnvironmentSSAOParam : public EnvironmentParameter {
public:
    PlatformLevel level = PlatformLevel::mobile;
    NormalQuality NormalSamples = NormalQuality::Medium;
    float Intensity = 3.0f;
    float DirectLightingStrength = 0.25f;
    float Radius = 0.035f;
    int32_t SampleCount = 6;
};

class EnvironmentCustomShadowParam : public EnvironmentParameter {
public:
    engine::Handle<engine::Light> light;
    float shadowRange = 10.0f;
    float depthBias = 0.01f;
    bool useNdotLFix = false;
    float shadowNormalBiasMultiplier = 0.0f;
    bool perfectCullingForShadowCasters = true;
    bool enableCharacterShadow = false;
    bool enableMainLightShadow = false;
    bool enableSceneShadow = false;
    engine::Color sceneShadowColor{0.0f, 0.0f, 0.0f, 0.674f};
    int32_t fogMode = 0;
    float fogIntensity = 0.5f;
    float sceneShadowIntensity = 0.7f;
    float attenuationClip = 0.99f;
    float customSelfShadowIntensity = 0.85f;
    float zLimit = 50.0f;
    int32_t sceneShadowEvent = engine::RenderPassEvent::BeforeRenderingTransparents;
    int32_t renderOffset = 0;
};

struct FogSetting {
    bool useFog = false;
    float fogDensity = 0.0f;
    float fogOpacity = 0.0f;
    float fogHeight = 0.0f;
    float heightFallOff = 0.0f;
    engine::Color fogTopColor{0.0f};
    engine::Color fogBottomColor{0.0f};
    float gradientTop = 0.0f;
    float gradientBottom = 0.0f;
    float fogStart = 0.0f;
};

class EnviromentFogParameter : public EnvironmentParameter {
public:
    static FogSetting tempFogParam;
    FogSetting fogParam;

    void Blend() override;
    void Blend(const EnvironmentParameter& other, float factor) override;
};

using EditorAmbientMode = Lighting::AmbientMode;
using EditorResolution = Lighting::ReflectionResolution;

struct LightSetting {
    bool useSkyBoxMaterial = false;
    engine::Handle<engine::Material> skyBoxMaterial;
    bool useSunSource = false;
    engine::Handle<engine::Light> sunSource;
    bool useEnvironmentLight = false;
    EditorAmbientMode source = EditorAmbientMode::Skybox;
    float intensityMultiplier = 0.0f;
    engine::Color skyColor{0.0f};
    engine::Color equatorColor{0.0f};
    engine::Color groundColor{0.0f};
    engine::Color ambientColor{0.0f};
    bool useReflections = false;
    int32_t reflectionSource = 0;  // 0 skybox, 1 custom
    EditorResolution resolution = EditorResolution::_128;
    float reflectIntensityMultiplier = 0.0f;
    int32_t bounces = 0;
    engine::Handle<engine::Cubemap> cubemap;
};

class EnviromentLightingParameter : public EnvironmentParameter {
public:
    static LightSetting tempLightParam;
    LightSetting lightParam;

    void Blend() override;
    void Blend(const EnvironmentParameter& other, float factor) override;
};

class EnvironmentShadowParam : public EnvironmentParameter {
public:
    static float tempShadowDistance;
    float shadowDistance = 60.0f;

    void Blend() override;
    void Blend(const EnvironmentParameter& other, float factor) override;
};

class EnvironmentSSPRParam : public EnvironmentParameter {
public:
    bool ShouldRenderSSPR = false;
    float HorizontalReflectionPlaneHeightWS = 0.01f;
    float FadeOutScreenBorderWidthVerticle = 0.25f;
    float FadeOutScreenBorderWidthHorizontal = 0.35f;
    float ScreenLRStretchIntensity = 4.0f;
    float ScreenLRStretchThreshold = 0.7f;
    engine::Color TintColor{1.0f, 1.0f, 1.0f, 1.0f};
    float Intensity = 1.0f;
    int32_t transparentLayer = 0;
    int32_t RTSize = 512;
    bool ApplyFillHoleFix = true;
    bool UseHDR = true;
    bool ShouldRemoveFlickerFinalControl = true;
    bool EnablePerPlatformAutoSafeGuard = true;
    bool ApplyBlur = false;
    float BlurRadius = 5.0f;
    int32_t Iteration = 4;
};

class EnvironmentVolumetricLightingParam : public EnvironmentParameter {
public:
    uint32_t pixelSamples = 32;
    float scattering = 0.07f;
    float extinction = 0.22f;
    float skyboxExtinction = 0.0f;
    int32_t textureDownscale = 1;
    bool anisotropy = true;
    float anisotropyScalar = 0.1f;
    float ditherStrength = 0.5f;
    float ditherScale = 1.27f;
    engine::Handle<engine::Texture> ditherTexture;
};

inline engine::Handle<engine::Object> ScriptLifeToken(const EnvironmentParameter* p) { return p->owner; }

// Every accumulator back to its first value (tests).
void ResetAccumulators();

}  // namespace YarvGame::Rendering
