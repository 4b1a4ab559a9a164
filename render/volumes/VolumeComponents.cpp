/*
 * Registers the two volume component types with the component registry, giving for each field name
 * a setter that stores a value in the matching C++ member. A function per block type builds that
 * block's table of names and setters, and BlockMembers adds the flags common to all blocks.
 * RegisterVolumeComponents then nests these tables under the volume's own fields, so one entry
 * reaches a whole block. The names are plain strings that the compiler cannot check against the
 * members, so a typing error shows only when a field is looked up.
 */
#include "render/volumes/VolumeComponents.h"

#include "engine/assets/FieldSetters.h"
#include "render/volumes/Volumes.h"

namespace YarvGame::Rendering {

namespace {

using namespace engine::fields;

// The flags every block carries, for records that set them directly.
template <class P>
Members<P> BlockMembers(Members<P> own) {
    // `weight` is declared in the base class, so &P::weight is a pointer to a member of
    // EnvironmentParameter, and the setter made from it must still fit a table for P. These
    // assignments also replace any entry of the same name that the caller passed in.
    own["weight"] = Value(&P::weight);
    own["enable"] = Value(&P::enable);
    own["overrideState"] = Value(&P::overrideState);
    return own;
}

// `hasColorSettings` has no entry, so it cannot be set through this table.
Members<EnvironmentCharacterColorParam> CharacterColorMembers() {
    // Describes one element of the list. It is not passed through BlockMembers because a
    // ColorElement is no block and has no weight or flags.
    Members<ColorElement> element{{"propertyName", Value(&ColorElement::propertyName)},
                                  {"val", Value(&ColorElement::val)}};
    // The type must be spelled out here, as it cannot be deduced from a braced list.
    return BlockMembers<EnvironmentCharacterColorParam>(
        {{"colorSettings", ListOf(&EnvironmentCharacterColorParam::colorSettings, element)}});
}

// `level` and `NormalSamples` are enums, yet they use the same Value setter as the numbers.
Members<EnvironmentSSAOParam> SSAOMembers() {
    using P = EnvironmentSSAOParam;
    return BlockMembers<P>({{"level", Value(&P::level)},
                            {"NormalSamples", Value(&P::NormalSamples)},
                            {"Intensity", Value(&P::Intensity)},
                            {"DirectLightingStrength", Value(&P::DirectLightingStrength)},
                            {"Radius", Value(&P::Radius)},
                            {"SampleCount", Value(&P::SampleCount)}});
}

// The light is a handle to a component and therefore goes through NodeComponent; the remaining
// fields are plain values. `owner`, which all blocks inherit, is left out here and in the other
// tables, so a record cannot set it.
Members<EnvironmentCustomShadowParam> CustomShadowMembers() {
    using P = EnvironmentCustomShadowParam;
    return BlockMembers<P>({{"light", NodeComponent(&P::light)},
                            {"shadowRange", Value(&P::shadowRange)},
                            {"depthBias", Value(&P::depthBias)},
                            {"useNdotLFix", Value(&P::useNdotLFix)},
                            {"shadowNormalBiasMultiplier", Value(&P::shadowNormalBiasMultiplier)},
                            {"perfectCullingForShadowCasters", Value(&P::perfectCullingForShadowCasters)},
                            {"enableCharacterShadow", Value(&P::enableCharacterShadow)},
                            {"enableMainLightShadow", Value(&P::enableMainLightShadow)},
                            {"enableSceneShadow", Value(&P::enableSceneShadow)},
                            {"sceneShadowColor", Value(&P::sceneShadowColor)},
                            {"fogMode", Value(&P::fogMode)},
                            {"fogIntensity", Value(&P::fogIntensity)},
                            {"sceneShadowIntensity", Value(&P::sceneShadowIntensity)},
                            {"attenuationClip", Value(&P::attenuationClip)},
                            {"customSelfShadowIntensity", Value(&P::customSelfShadowIntensity)},
                            {"zLimit", Value(&P::zLimit)},
                            {"sceneShadowEvent", Value(&P::sceneShadowEvent)},
                            {"renderOffset", Value(&P::renderOffset)}});
}

Members<EnviromentFogParameter> FogMembers() {
    using F = FogSetting;
    // A plain record inside the block, so it gets no common flags of its own; those sit one level
    // up, beside "fogParam".
    Members<F> fog{{"useFog", Value(&F::useFog)},
                   {"fogDensity", Value(&F::fogDensity)},
                   {"fogOpacity", Value(&F::fogOpacity)},
                   {"fogHeight", Value(&F::fogHeight)},
                   {"heightFallOff", Value(&F::heightFallOff)},
                   {"fogTopColor", Value(&F::fogTopColor)},
                   {"fogBottomColor", Value(&F::fogBottomColor)},
                   {"gradientTop", Value(&F::gradientTop)},
                   {"gradientBottom", Value(&F::gradientBottom)},
                   {"fogStart", Value(&F::fogStart)}};
    // The nesting follows the C++ members: the density is reached through "fogParameter",
    // "fogParam", "fogDensity", while the block's weight is at "fogParameter", "weight".
    return BlockMembers<EnviromentFogParameter>({{"fogParam", Nested(&EnviromentFogParameter::fogParam, fog)}});
}

// Three kinds of setter are needed here: Value for numbers, switches, colours and enums, Ref for
// the material and the cubemap, and NodeComponent for the sun, which is a light component. A new
// handle field has to get the kind that suits what it points to.
Members<EnviromentLightingParameter> LightingMembers() {
    using L = LightSetting;
    Members<L> light{{"useSkyBoxMaterial", Value(&L::useSkyBoxMaterial)},
                     {"skyBoxMaterial", Ref(&L::skyBoxMaterial)},
                     {"useSunSource", Value(&L::useSunSource)},
                     {"sunSource", NodeComponent(&L::sunSource)},
                     {"useEnvironmentLight", Value(&L::useEnvironmentLight)},
                     {"source", Value(&L::source)},
                     {"intensityMultiplier", Value(&L::intensityMultiplier)},
                     {"skyColor", Value(&L::skyColor)},
                     {"equatorColor", Value(&L::equatorColor)},
                     {"groundColor", Value(&L::groundColor)},
                     {"ambientColor", Value(&L::ambientColor)},
                     {"useReflections", Value(&L::useReflections)},
                     {"reflectionSource", Value(&L::reflectionSource)},
                     {"resolution", Value(&L::resolution)},
                     {"reflectIntensityMultiplier", Value(&L::reflectIntensityMultiplier)},
                     {"bounces", Value(&L::bounces)},
                     {"cubemap", Ref(&L::cubemap)}};
    // As with fog, the settings lie one level below the block: "lightingParameter", "lightParam",
    // then the field, with the common flags beside "lightParam".
    return BlockMembers<EnviromentLightingParameter>(
        {{"lightParam", Nested(&EnviromentLightingParameter::lightParam, light)}});
}

Members<EnvironmentShadowParam> ShadowMembers() {
    // The distance belongs to the block itself, with no record in between, so it sits on the same
    // level as the common flags.
    return BlockMembers<EnvironmentShadowParam>({{"shadowDistance", Value(&EnvironmentShadowParam::shadowDistance)}});
}

// The names match those published to Lua for this type. A new field therefore needs its member,
// its Lua entry and its line here, with one spelling in both strings.
Members<EnvironmentSSPRParam> SSPRMembers() {
    using P = EnvironmentSSPRParam;
    return BlockMembers<P>({{"ShouldRenderSSPR", Value(&P::ShouldRenderSSPR)},
                            {"HorizontalReflectionPlaneHeightWS", Value(&P::HorizontalReflectionPlaneHeightWS)},
                            {"FadeOutScreenBorderWidthVerticle", Value(&P::FadeOutScreenBorderWidthVerticle)},
                            {"FadeOutScreenBorderWidthHorizontal", Value(&P::FadeOutScreenBorderWidthHorizontal)},
                            {"ScreenLRStretchIntensity", Value(&P::ScreenLRStretchIntensity)},
                            {"ScreenLRStretchThreshold", Value(&P::ScreenLRStretchThreshold)},
                            {"TintColor", Value(&P::TintColor)},
                            {"Intensity", Value(&P::Intensity)},
                            {"transparentLayer", Value(&P::transparentLayer)},
                            {"RTSize", Value(&P::RTSize)},
                            {"ApplyFillHoleFix", Value(&P::ApplyFillHoleFix)},
                            {"UseHDR", Value(&P::UseHDR)},
                            {"ShouldRemoveFlickerFinalControl", Value(&P::ShouldRemoveFlickerFinalControl)},
                            {"EnablePerPlatformAutoSafeGuard", Value(&P::EnablePerPlatformAutoSafeGuard)},
                            {"ApplyBlur", Value(&P::ApplyBlur)},
                            {"BlurRadius", Value(&P::BlurRadius)},
                            {"Iteration", Value(&P::Iteration)}});
}

// The dither texture is a handle and takes Ref; the other fields are plain values.
Members<EnvironmentVolumetricLightingParam> VolumetricMembers() {
    using P = EnvironmentVolumetricLightingParam;
    return BlockMembers<P>({{"pixelSamples", Value(&P::pixelSamples)},
                            {"scattering", Value(&P::scattering)},
                            {"extinction", Value(&P::extinction)},
                            {"skyboxExtinction", Value(&P::skyboxExtinction)},
                            {"textureDownscale", Value(&P::textureDownscale)},
                            {"anisotropy", Value(&P::anisotropy)},
                            {"anisotropyScalar", Value(&P::anisotropyScalar)},
                            {"ditherStrength", Value(&P::ditherStrength)},
                            {"ditherScale", Value(&P::ditherScale)},
                            {"ditherTexture", Ref(&P::ditherTexture)}});
}

// Turns a setter for members of T into the form the registry keeps and files it under the name.
// Putting the same name twice on one type leaves only the later setter.
template <class T>
void Put(engine::ComponentRegistry::Type& type, const char* name, MemberSetter<T> setter) {
    type.fields[name] = OfComponent<T>(std::move(setter));
}

}  // namespace

// Fills the registry type by type. The fields of `env` are all put before the second Add, so that
// reference is no longer used when the registry takes in another type; keep this grouping when
// adding types.
void RegisterVolumeComponents(engine::ComponentRegistry& r) {
    using E = EnvironmentVolume;
    auto& env = Add<E>(r, "EnvironmentVolume");
    // The use and override switches are members of the volume. They are separate from `enable` and
    // `overrideState` inside each block, which are reached through the nested tables.
    Put<E>(env, "useCharacterColor", Value(&E::useCharacterColor));
    Put<E>(env, "overrideCharacterColor", Value(&E::overrideCharacterColor));
    // The member table is built on the spot and handed to Nested, so each registration makes its
    // tables anew.
    Put<E>(env, "characterColorParameter", Nested(&E::characterColorParameter, CharacterColorMembers()));
    Put<E>(env, "useSSAO", Value(&E::useSSAO));
    Put<E>(env, "overrideSSAO", Value(&E::overrideSSAO));
    Put<E>(env, "SSAOParameter", Nested(&E::SSAOParameter, SSAOMembers()));
    Put<E>(env, "useCustomShadow", Value(&E::useCustomShadow));
    Put<E>(env, "overrideCustomShadow", Value(&E::overrideCustomShadow));
    // The field name differs from its switches: this is the block that goes with "useCustomShadow"
    // and "overrideCustomShadow".
    Put<E>(env, "selfCharSelfShadowParam", Nested(&E::selfCharSelfShadowParam, CustomShadowMembers()));
    Put<E>(env, "_weight", Value(&E::_weight));
    // The key is spelled just as the member is. Changing the string alone would cut off data that
    // uses the present spelling.
    Put<E>(env, "_proprity", Value(&E::_proprity));

    using L = LightSettingVolume;
    auto& light = Add<L>(r, "LightSettingVolume");
    // The volume's fog switch; the "useFog" inside the nested fog record is a different field.
    Put<L>(light, "openFog", Value(&L::openFog));
    Put<L>(light, "openLight", Value(&L::openLight));
    Put<L>(light, "fogParameter", Nested(&L::fogParameter, FogMembers()));
    Put<L>(light, "lightingParameter", Nested(&L::lightingParameter, LightingMembers()));
    Put<L>(light, "useVolumetricLighting", Value(&L::useVolumetricLighting));
    // This block is nested directly, without an inner record, unlike the fog and lighting blocks
    // above.
    Put<L>(light, "volumetricLightingParameter", Nested(&L::volumetricLightingParameter, VolumetricMembers()));
    Put<L>(light, "useShadow", Value(&L::useShadow));
    Put<L>(light, "shadowParameter", Nested(&L::shadowParameter, ShadowMembers()));
    Put<L>(light, "useSSPR", Value(&L::useSSPR));
    Put<L>(light, "ssprParam", Nested(&L::ssprParam, SSPRMembers()));
    Put<L>(light, "overrideFog", Value(&L::overrideFog));
    Put<L>(light, "overrideLight", Value(&L::overrideLight));
    Put<L>(light, "overrideVolumetricLight", Value(&L::overrideVolumetricLight));
    Put<L>(light, "overrideShadow", Value(&L::overrideShadow));
    Put<L>(light, "overrideSSPR", Value(&L::overrideSSPR));
    // Both volume types have "_weight" and "_proprity". Fields are kept per type, so the equal
    // names do not clash.
    Put<L>(light, "_weight", Value(&L::_weight));
    Put<L>(light, "_proprity", Value(&L::_proprity));
}

}  // namespace YarvGame::Rendering
