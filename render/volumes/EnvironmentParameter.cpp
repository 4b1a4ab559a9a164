/*
 * Blends the parameter blocks of several volumes into static accumulators, sends the blended
 * character colours to shader globals, and publishes the block types to Lua. A blend starts with
 * Blend() on one block, which overwrites the accumulator with that block's values times its
 * weight; Blend(other, factor) then adds further blocks. The order matters, because the adding
 * form builds on whatever the accumulator holds. The accumulators are shared by all blocks of a
 * type and have no lock, so two blends of one type must not overlap.
 */
#include "render/volumes/EnvironmentParameter.h"

#include <cmath>

#include "engine/script/LuaClass.h"
#include "engine/ui/ShaderGlobals.h"

namespace YarvGame::Rendering {

// The sRGB curve has a straight part near black and a power part above it: 0.04045 gives about
// 0.00313, 0.5 gives about 0.214 and 1 gives 1. Negative input takes the straight part, so pow
// never sees a negative base. Values above 1 are not clamped.
float GammaToLinear(float c) {
    if (c <= 0.04045f) return c / 12.92f;
    return std::pow((c + 0.055f) / 1.055f, 2.4f);
}

// Alpha is passed through as it is, since the sRGB curve applies to colour channels only.
glm::vec4 GammaToLinearRGB(const glm::vec4& c) {
    return {GammaToLinear(c.r), GammaToLinear(c.g), GammaToLinear(c.b), c.a};
}

FogSetting EnviromentFogParameter::tempFogParam;
LightSetting EnviromentLightingParameter::tempLightParam;
float EnvironmentShadowParam::tempShadowDistance = 0.0f;

// Only the flags are dropped. Old names and values stay in the entries, which is why Find tests
// the flag and At zeroes a value before handing it out again.
void EnvironmentCharacterColorParam::ColorTable::Clear() {
    for (auto& e : entries_) e.present = false;
}

// The pointer leads into the vector, so a later At that appends an entry can leave it dangling.
const glm::vec4* EnvironmentCharacterColorParam::ColorTable::Find(std::string_view name) const {
    for (const auto& e : entries_)
        if (e.present && e.name == name) return &e.value;
    return nullptr;
}

// Searches all entries for the name, cleared ones included, before taking a spare, which keeps
// each name in the table at most once. The returned reference holds only until a later call makes
// the vector grow.
glm::vec4& EnvironmentCharacterColorParam::ColorTable::At(std::string_view name) {
    Entry* spare = nullptr;
    for (auto& e : entries_) {
        if (e.name == name) {
            // A cleared entry still holds the colour of an earlier blend. Without the zero, the +=
            // in the adding Blend would build on that old colour.
            if (!e.present) e.value = glm::vec4(0.0f);
            e.present = true;
            return e.value;
        }
        // The first cleared entry is remembered in case the name is not found. With A cleared and
        // B present, asking for C renames A's entry to C instead of appending a third.
        if (!spare && !e.present) spare = &e;
    }
    if (!spare) spare = &entries_.emplace_back();
    spare->name.assign(name);
    spare->value = glm::vec4(0.0f);
    spare->present = true;
    return spare->value;
}

// Counts present entries only, so after Clear it is 0 although the vector keeps its length.
size_t EnvironmentCharacterColorParam::ColorTable::size() const {
    size_t n = 0;
    for (const auto& e : entries_) n += e.present ? 1 : 0;
    return n;
}

// One table serves all character colour blocks. It is built at the first call, so it is ready even
// for callers that run during static initialisation.
EnvironmentCharacterColorParam::ColorTable& EnvironmentCharacterColorParam::tempValueDict() {
    static ColorTable table;
    return table;
}

void EnvironmentCharacterColorParam::Blend() {
    // This test has to come before Clear, or a block without an array would wipe the earlier
    // blend.
    if (!hasColorSettings) return;
    ColorTable& table = tempValueDict();
    table.Clear();
    // A name repeated within one array keeps its last colour, as a table keyed by name does.
    for (const auto& e : colorSettings)
        if (!e.propertyName.empty()) table.At(e.propertyName) = GammaToLinearRGB(e.val) * weight;
}

void EnvironmentCharacterColorParam::Blend(const EnvironmentParameter& other, float factor) {
    // The cast is unchecked: the caller must pass a block of the same type. The same holds for the
    // other adding Blend methods below.
    const auto& o = static_cast<const EnvironmentCharacterColorParam&>(other);
    if (!o.hasColorSettings) return;
    ColorTable& table = tempValueDict();
    for (const auto& e : o.colorSettings)
        if (!e.propertyName.empty()) table.At(e.propertyName) += GammaToLinearRGB(e.val) * factor;
}

// Goes by this block's own names and not by the table's, so a colour that only another block
// brought into the blend is not sent from here.
void EnvironmentCharacterColorParam::ApplyCurrentValue() const {
    const ColorTable& table = tempValueDict();
    for (const auto& e : colorSettings) {
        if (e.propertyName.empty()) continue;
        const glm::vec4* c = table.Find(e.propertyName);
        // Sending zero for a missing name stops the global from keeping a colour set earlier.
        // Table values are already linear, so they are not converted again.
        engine::ShaderGlobals::SetGlobalColor(e.propertyName, c ? *c : glm::vec4(0.0f));
    }
}

void EnvironmentCharacterColorParam::ApplyDefalut() {
    // White comes out of the conversion unchanged; the call matters only if the default is ever
    // changed to another colour. The blend table is not touched.
    engine::ShaderGlobals::SetGlobalColor(CharacterAmbientColor, GammaToLinearRGB(DefaultCharacterAmbientColor));
}

namespace {

// The fog values that blend, scaled or added to; `useFog` is never blended.
void FogInto(FogSetting& into, const FogSetting& from, float f, bool add) {
    // With `add` unset the old value is replaced, so the accumulator needs no clearing first.
    // Density 0.4 at weight 0.5 gives 0.2; adding 0.8 at factor 0.5 gives 0.6. Colours are mixed
    // as stored, without the linear conversion the character colours get. A new fog field blends
    // only once it is listed below.
    auto put = [&](float& a, float b) { a = add ? a + b * f : b * f; };
    auto putColor = [&](glm::vec4& a, const glm::vec4& b) { a = add ? a + b * f : b * f; };
    put(into.fogDensity, from.fogDensity);
    put(into.fogOpacity, from.fogOpacity);
    put(into.fogHeight, from.fogHeight);
    put(into.heightFallOff, from.heightFallOff);
    putColor(into.fogTopColor, from.fogTopColor);
    putColor(into.fogBottomColor, from.fogBottomColor);
    put(into.gradientTop, from.gradientTop);
    put(into.gradientBottom, from.gradientBottom);
    put(into.fogStart, from.fogStart);
}

// Works like FogInto for the lighting numbers and colours. The switches, the handles, the source
// modes and the resolution are not written, so the accumulator keeps what it had for them.
void LightInto(LightSetting& into, const LightSetting& from, float f, bool add) {
    auto put = [&](float& a, float b) { a = add ? a + b * f : b * f; };
    auto putColor = [&](glm::vec4& a, const glm::vec4& b) { a = add ? a + b * f : b * f; };
    put(into.intensityMultiplier, from.intensityMultiplier);
    putColor(into.skyColor, from.skyColor);
    putColor(into.equatorColor, from.equatorColor);
    putColor(into.groundColor, from.groundColor);
    putColor(into.ambientColor, from.ambientColor);
    put(into.reflectIntensityMultiplier, from.reflectIntensityMultiplier);
    // Each share is cut to a whole number before it is added: two blocks of 3 bounces at 0.5 each
    // give 1 + 1 = 2.
    into.bounces = add ? into.bounces + static_cast<int32_t>(static_cast<float>(from.bounces) * f)
                       : static_cast<int32_t>(f * static_cast<float>(from.bounces));
}

}  // namespace

// Only this form uses the block's own `weight`; the adding form goes by the factor its caller
// passes and ignores the weight of `other`.
void EnviromentFogParameter::Blend() { FogInto(tempFogParam, fogParam, weight, false); }
void EnviromentFogParameter::Blend(const EnvironmentParameter& other, float factor) {
    FogInto(tempFogParam, static_cast<const EnviromentFogParameter&>(other).fogParam, factor, true);
}

void EnviromentLightingParameter::Blend() { LightInto(tempLightParam, lightParam, weight, false); }
void EnviromentLightingParameter::Blend(const EnvironmentParameter& other, float factor) {
    LightInto(tempLightParam, static_cast<const EnviromentLightingParameter&>(other).lightParam, factor, true);
}

// A distance of 60 at weight 0.5 starts the sum at 30; another block of 100 at factor 0.5 brings
// it to 80.
void EnvironmentShadowParam::Blend() { tempShadowDistance = shadowDistance * weight; }
void EnvironmentShadowParam::Blend(const EnvironmentParameter& other, float factor) {
    tempShadowDistance += static_cast<const EnvironmentShadowParam&>(other).shadowDistance * factor;
}

void ResetAccumulators() {
    // Assigning an empty table drops the entries themselves, whereas Clear only marks them absent.
    EnvironmentCharacterColorParam::tempValueDict() = {};
    // This also resets `useFog`, which a blend never writes.
    EnviromentFogParameter::tempFogParam = {};
    EnviromentLightingParameter::tempLightParam = {};
    EnvironmentShadowParam::tempShadowDistance = 0.0f;
}

// The quoted names are what scripts use, so a C++ member can be renamed freely as long as its
// string stays. The accumulators are not published: scripts change the blocks that go into a
// blend, not its result.
YARV_LUA_PUBLISH(EnvironmentParameter) {
    using P = EnvironmentParameter;
    engine::LuaClass<P>("YarvGame.Rendering.EnvironmentParameter")
        .Field("weight", &P::weight)
        .Field("enable", &P::enable)
        .Field("overrideState", &P::overrideState);
    // The value records (this one, FogSetting and LightSetting) get a constructor so that scripts
    // can make them; the block types get none.
    engine::LuaClass<ColorElement>("YarvGame.Rendering.ColorElement")
        .Constructor<>()
        .Field("propertyName", &ColorElement::propertyName)
        .Field("val", &ColorElement::val);
    using CC = EnvironmentCharacterColorParam;
    // `hasColorSettings` is not published, so a script that assigns the list does not change that
    // flag. The constant is copied into a std::string because the member is only a string_view.
    engine::LuaClass<CC>("YarvGame.Rendering.EnvironmentCharacterColorParam")
        .Base<P>()
        .Field("colorSettings", &CC::colorSettings)
        .Constant("CharacterAmbientColor", std::string(CC::CharacterAmbientColor));
    using AO = EnvironmentSSAOParam;
    // This type, like the custom shadow, SSPR and volumetric ones below, inherits the empty Blend
    // methods, so its `weight` does not scale its fields.
    engine::LuaClass<AO>("YarvGame.Rendering.EnvironmentSSAOParam")
        .Base<P>()
        .Field("level", &AO::level)
        .Field("NormalSamples", &AO::NormalSamples)
        .Field("Intensity", &AO::Intensity)
        .Field("DirectLightingStrength", &AO::DirectLightingStrength)
        .Field("Radius", &AO::Radius)
        .Field("SampleCount", &AO::SampleCount);
    using CS = EnvironmentCustomShadowParam;
    engine::LuaClass<CS>("YarvGame.Rendering.EnvironmentCustomShadowParam")
        .Base<P>()
        .Field("light", &CS::light)
        .Field("shadowRange", &CS::shadowRange)
        .Field("depthBias", &CS::depthBias)
        .Field("useNdotLFix", &CS::useNdotLFix)
        .Field("shadowNormalBiasMultiplier", &CS::shadowNormalBiasMultiplier)
        .Field("perfectCullingForShadowCasters", &CS::perfectCullingForShadowCasters)
        .Field("enableCharacterShadow", &CS::enableCharacterShadow)
        .Field("enableMainLightShadow", &CS::enableMainLightShadow)
        .Field("enableSceneShadow", &CS::enableSceneShadow)
        .Field("sceneShadowColor", &CS::sceneShadowColor)
        .Field("fogMode", &CS::fogMode)
        .Field("fogIntensity", &CS::fogIntensity)
        .Field("sceneShadowIntensity", &CS::sceneShadowIntensity)
        .Field("attenuationClip", &CS::attenuationClip)
        .Field("customSelfShadowIntensity", &CS::customSelfShadowIntensity)
        .Field("zLimit", &CS::zLimit)
        .Field("sceneShadowEvent", &CS::sceneShadowEvent)
        .Field("renderOffset", &CS::renderOffset);
    engine::LuaClass<FogSetting>("YarvGame.Rendering.FogSetting")
        .Constructor<>()
        .Field("useFog", &FogSetting::useFog)
        .Field("fogDensity", &FogSetting::fogDensity)
        .Field("fogOpacity", &FogSetting::fogOpacity)
        .Field("fogHeight", &FogSetting::fogHeight)
        .Field("heightFallOff", &FogSetting::heightFallOff)
        .Field("fogTopColor", &FogSetting::fogTopColor)
        .Field("fogBottomColor", &FogSetting::fogBottomColor)
        .Field("gradientTop", &FogSetting::gradientTop)
        .Field("gradientBottom", &FogSetting::gradientBottom)
        .Field("fogStart", &FogSetting::fogStart);
    // The setting records are values: a script reads a copy and writes the whole record back.
    engine::LuaClass<EnviromentFogParameter>("YarvGame.Rendering.EnviromentFogParameter")
        .Base<P>()
        .Field("fogParam", &EnviromentFogParameter::fogParam);
    using LS = LightSetting;
    // Scripts reach all the fields here, including those that LightInto does not blend.
    engine::LuaClass<LS>("YarvGame.Rendering.LightSetting")
        .Constructor<>()
        .Field("useSkyBoxMaterial", &LS::useSkyBoxMaterial)
        .Field("skyBoxMaterial", &LS::skyBoxMaterial)
        .Field("useSunSource", &LS::useSunSource)
        .Field("sunSource", &LS::sunSource)
        .Field("useEnvironmentLight", &LS::useEnvironmentLight)
        .Field("source", &LS::source)
        .Field("intensityMultiplier", &LS::intensityMultiplier)
        .Field("skyColor", &LS::skyColor)
        .Field("equatorColor", &LS::equatorColor)
        .Field("groundColor", &LS::groundColor)
        .Field("ambientColor", &LS::ambientColor)
        .Field("useReflections", &LS::useReflections)
        .Field("reflectionSource", &LS::reflectionSource)
        .Field("resolution", &LS::resolution)
        .Field("reflectIntensityMultiplier", &LS::reflectIntensityMultiplier)
        .Field("bounces", &LS::bounces)
        .Field("cubemap", &LS::cubemap);
    engine::LuaClass<EnviromentLightingParameter>("YarvGame.Rendering.EnviromentLightingParameter")
        .Base<P>()
        .Field("lightParam", &EnviromentLightingParameter::lightParam);
    engine::LuaClass<EnvironmentShadowParam>("YarvGame.Rendering.EnvironmentShadowParam")
        .Base<P>()
        .Field("shadowDistance", &EnvironmentShadowParam::shadowDistance);
    using SR = EnvironmentSSPRParam;
    engine::LuaClass<SR>("YarvGame.Rendering.EnvironmentSSPRParam")
        .Base<P>()
        .Field("ShouldRenderSSPR", &SR::ShouldRenderSSPR)
        .Field("HorizontalReflectionPlaneHeightWS", &SR::HorizontalReflectionPlaneHeightWS)
        .Field("FadeOutScreenBorderWidthVerticle", &SR::FadeOutScreenBorderWidthVerticle)
        .Field("FadeOutScreenBorderWidthHorizontal", &SR::FadeOutScreenBorderWidthHorizontal)
        .Field("ScreenLRStretchIntensity", &SR::ScreenLRStretchIntensity)
        .Field("ScreenLRStretchThreshold", &SR::ScreenLRStretchThreshold)
        .Field("TintColor", &SR::TintColor)
        .Field("Intensity", &SR::Intensity)
        .Field("transparentLayer", &SR::transparentLayer)
        .Field("RTSize", &SR::RTSize)
        .Field("ApplyFillHoleFix", &SR::ApplyFillHoleFix)
        .Field("UseHDR", &SR::UseHDR)
        .Field("ShouldRemoveFlickerFinalControl", &SR::ShouldRemoveFlickerFinalControl)
        .Field("EnablePerPlatformAutoSafeGuard", &SR::EnablePerPlatformAutoSafeGuard)
        .Field("ApplyBlur", &SR::ApplyBlur)
        .Field("BlurRadius", &SR::BlurRadius)
        .Field("Iteration", &SR::Iteration);
    using VL = EnvironmentVolumetricLightingParam;
    engine::LuaClass<VL>("YarvGame.Rendering.EnvironmentVolumetricLightingParam")
        .Base<P>()
        .Field("pixelSamples", &VL::pixelSamples)
        .Field("scattering", &VL::scattering)
        .Field("extinction", &VL::extinction)
        .Field("skyboxExtinction", &VL::skyboxExtinction)
        .Field("textureDownscale", &VL::textureDownscale)
        .Field("anisotropy", &VL::anisotropy)
        .Field("anisotropyScalar", &VL::anisotropyScalar)
        .Field("ditherStrength", &VL::ditherStrength)
        .Field("ditherScale", &VL::ditherScale)
        .Field("ditherTexture", &VL::ditherTexture);
}

}  // namespace YarvGame::Rendering
