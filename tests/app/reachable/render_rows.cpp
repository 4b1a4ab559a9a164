// The render/ rows of the reachability check (Rows.h): the environment and light-setting volumes, the
// distortion counter, the projector shadows, the Forward+ mark, the configuration tags, the planar mirror,
// the interface model cameras, the material utilities, the scene-object rendering components and the interface
// glitch effects with their shader list, and what the scripts call on them.

#include <initializer_list>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <string>

#include "engine/assets/AssetTypes.h"
#include "engine/render/CoreUtils.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Camera.h"
#include "render/materials/MaterialDrivers.h"
#include "render/materials/MaterialProperties.h"
#include "render/materials/MaterialTool.h"
#include "render/mirror/Mirror.h"
#include "render/models/UI3DModelRender.h"
#include "render/objects/CameraDistance.h"
#include "render/objects/SceneObjectComponents.h"
#include "render/projector/ShadowProjectorModule.h"
#include "render/distortion/DistortionPassFeature.h"
#include "render/tags/ConfigTag.h"
#include "render/ui_glitch/UIGlitchEffects.h"
#include "render/volumes/Volumes.h"
#include "tests/app/reachable/Rows.h"

namespace reachable {

namespace {

using namespace YarvGame::UI::Effect;
using Root = engine::SceneObject;

// A number field of type C that must arrive as `expected`.
// The member may be one of a base's: the row's type is named apart.
template <class C, class M>
Field Number(const char* name, M member, double expected) {
    // The value reaches the template through std::to_string, which writes a double with six
    // decimals: 0.5 becomes 0.500000 and 128 becomes 128.000000, for integer fields too. A value
    // that needs more than six decimals would be cut short in the JSON and then fail its own
    // check.
    return {name, std::to_string(expected), [member, expected](engine::Component& c, Root&) {
                // A float member is widened to double before the comparison, so expected values
                // must be exact in binary, as 0.5, 0.25 and 0.75 are. A value such as 0.1 would
                // fail, because the float nearest to it differs from the double by far more than
                // the few units in the last place that EXPECT_DOUBLE_EQ allows.
                EXPECT_DOUBLE_EQ(double(static_cast<C&>(c).*member), expected);
            }};
}
// The counterpart of Number for enum fields: the template gives the enumerator as a plain integer,
// so 1 is written as 1 and not as 1.000000.
template <class C, class M>
Field Enumerated(const char* name, M member, int expected) {
    // The explicit conversion to int lets one helper serve scoped and unscoped enums alike, and a
    // failure prints the number. The member pointer and the expected value are captured by copy,
    // since the check runs long after this call has returned.
    return {name, std::to_string(expected),
            [member, expected](engine::Component& c, Root&) { EXPECT_EQ(int(static_cast<C&>(c).*member), expected); }};
}

// The glitch shader list every glitch row's template carries, and the field that names it.
const char* const kGlitchAssets =
    R"([{"type": "UIEffectResourceData", "name": "Glitch", "fields": {"shaderRes": [
        {"name": "GlitchDigitalStripe", "shader": "UI/Glitch/DS"}, {"name": "GlitchScanLineJitter", "shader": "UI/Glitch/SLJ"},
        {"name": "GlitchDigitalStripeAndScanlineJitter", "shader": "UI/Glitch/DSSLJ"},
        {"name": "GlitchScanLineJitterAndLineBlock", "shader": "UI/Glitch/LB"},
        {"name": "ScanAndMosaic", "shader": "UI/Glitch/SAM"}, {"name": "GlitchUber", "shader": "UI/Glitch/UB"}]}}])";

// Each glitch class is checked through its own kShaderName, so the field shows both that the asset
// reference resolved and that the shader list has an entry the class can use.
template <class C>
Field Resource() {
    // The name Glitch must match the asset in kGlitchAssets. A row that uses this field without
    // those assets has nothing for the reference to find.
    return {"Resource", R"({"$asset": "Glitch"})", [](engine::Component& c, Root&) {
                // The pointer is read once and asserted before use; a failed assertion ends this
                // check, and the row's other fields are still checked.
                YarvGame::UIEffectResourceData* data = static_cast<C&>(c).Resource.Get();
                ASSERT_NE(data, nullptr);
                // GetShader takes the entry's name, not the shader path: for an entry such as
                // GlitchUber it should give the shader called UI/Glitch/UB.
                engine::Shader* shader = data->GetShader(C::kShaderName);
                ASSERT_NE(shader, nullptr) << C::kShaderName;
                // Searching backwards from position 0 can match at the very start only, so a
                // result of 0 means that the name begins with the prefix. All six shaders in
                // kGlitchAssets share it, which lets one check serve every glitch class.
                EXPECT_EQ(shader->name().rfind("UI/Glitch/", 0), 0u) << shader->name();
            }};
}

// Appends the noise fields shared by the two digital stripe effects and the uber effect. C is
// given explicitly because the member pointers are formed from it, and each pointer's own type is
// then deduced by Number.
template <class C>
void AddNoise(std::vector<Field>& f) {
    f.push_back(Number<C>("m_StripeLength", &C::m_StripeLength, 0.5));
    // Width and height get different values, 12 and 16, so that exchanging the two would fail both
    // checks.
    f.push_back(Number<C>("m_NoiseTextureWidth", &C::m_NoiseTextureWidth, 12));
    f.push_back(Number<C>("m_NoiseTextureHeight", &C::m_NoiseTextureHeight, 16));
}
// The effects keep the same member names for the jitter, but their templates name two of the
// fields differently, so the caller passes those two names. UIGlitchScanLineJitter uses
// m_IntervalType and m_Frequency, while the line block effects use m_IntervalType_SLJ and
// m_Frequency_SLJ.
template <class C>
void AddJitter(std::vector<Field>& f, const char* interval, const char* frequency) {
    f.push_back(Enumerated<C>("m_JitterDirection", &C::m_JitterDirection, 1));
    f.push_back(Number<C>("m_JitterIndensity", &C::m_JitterIndensity, 0.25));
    // The template name comes from the caller, but the value must always arrive in
    // m_JitterInterval; the same holds for the frequency and m_JitterFrequency below.
    f.push_back(Enumerated<C>(interval, &C::m_JitterInterval, 1));
    f.push_back(Number<C>(frequency, &C::m_JitterFrequency, 7));
}
// Appends the scan and mosaic fields shared by UIGlitchUber and UIScanAndMosaic. The hue intensity
// is not among them, because the uber effect already gets it from AddLineBlock and would then have
// the field twice in its template.
template <class C>
void AddScanMosaic(std::vector<Field>& f) {
    f.push_back(Number<C>("m_ScanFactor", &C::m_ScanFactor, 0.5));
    // This one takes an enumerator by number, while m_FadeOut on the next line is a plain amount;
    // the values 4 and 0.75 keep the two similar names apart.
    f.push_back(Enumerated<C>("m_FadeOutTo", &C::m_FadeOutTo, 4));
    f.push_back(Number<C>("m_FadeOut", &C::m_FadeOut, 0.75));
    f.push_back(Number<C>("m_Mosaic_U", &C::m_Mosaic_U, 2));
    f.push_back(Number<C>("m_Mosaic_V", &C::m_Mosaic_V, 3));
    f.push_back(Number<C>("m_MosaicDensity", &C::m_MosaicDensity, 12));
    f.push_back(Number<C>("m_MosaicMaskSpeed", &C::m_MosaicMaskSpeed, 4));
}
// Appends the line block fields, with the jitter fields first. A caller must not add the jitter
// itself as well, or the same names would appear twice in the template's JSON object.
template <class C>
void AddLineBlock(std::vector<Field>& f, const char* lines) {
    // These effects have one interval and one frequency for the jitter and another pair for the
    // line blocks, so the template names carry the suffixes SLJ and LB.
    AddJitter<C>(f, "m_IntervalType_SLJ", "m_Frequency_SLJ");
    f.push_back(Number<C>("m_GrayIntensity", &C::m_GrayIntensity, 0.5));
    f.push_back(Number<C>("m_HueIntensity", &C::m_HueIntensity, 0.25));
    f.push_back(Enumerated<C>("m_BlockDirection", &C::m_BlockDirection, 1));
    f.push_back(Number<C>("m_Amount", &C::m_Amount, 0.75));
    // The same member is called m_LinesWidth in the template of UIGlitchScanLineJitterAndLineBlock
    // and m_LinesHeight in that of UIGlitchUber, hence the parameter.
    f.push_back(Number<C>(lines, &C::m_Lines, 2));
    f.push_back(Number<C>("m_Speed", &C::m_Speed, 0.5));
    f.push_back(Number<C>("m_Offset", &C::m_Offset, 3));
    f.push_back(Number<C>("m_Alpha", &C::m_Alpha, 0.5));
    // The line block pair is 0 and 5 where the jitter pair above is 1 and 7, so a suffix tied to
    // the wrong member would read the wrong number.
    f.push_back(Enumerated<C>("m_IntervalType_LB", &C::m_IntervalType_LB, 0));
    f.push_back(Number<C>("m_Frequency_LB", &C::m_Frequency_LB, 5));
}

// Puts the shader list into every glitch row, which is what the Resource field of each one refers
// to. The fields are taken by value so that callers can move their finished list in.
ComponentRow Glitch(const char* type, std::vector<Field> fields) {
    return {.type = type, .fields = std::move(fields), .assets = kGlitchAssets};
}

// Builds one row for each glitch effect. Every block has its own scope, so the alias C and the
// list f can be reused without one effect's class reaching another's fields.
std::vector<ComponentRow> GlitchRows() {
    std::vector<ComponentRow> rows;
    {
        using C = UIGlitchDigitalStripe;
        // The field names follow the class exactly, including m_Frequncy: the test asks the
        // registered type for each name before it restores the template, and a corrected spelling
        // would not be found.
        std::vector<Field> f{Resource<C>(), Number<C>("m_Intensity", &C::m_Intensity, 0.5),
                             Number<C>("m_Frequncy", &C::m_Frequncy, 4)};
        AddNoise<C>(f);
        rows.push_back(Glitch("UIGlitchDigitalStripe", std::move(f)));
    }
    {
        using C = UIGlitchScanLineJitter;
        // Apart from the resource, everything this effect has comes from AddJitter.
        std::vector<Field> f{Resource<C>()};
        AddJitter<C>(f, "m_IntervalType", "m_Frequency");
        rows.push_back(Glitch("UIGlitchScanLineJitter", std::move(f)));
    }
    {
        using C = UIGlitchDigitalStripeAndScanlineJitter;
        // This effect combines two others, so its two frequencies are named apart: 4 for the
        // digital stripe here, and 7 for the scan line jitter, which AddJitter ties to
        // m_JitterFrequency under the name given below.
        std::vector<Field> f{Resource<C>(), Number<C>("m_Intensity", &C::m_Intensity, 0.5),
                             Number<C>("m_FrequencyOfDigitalStripe", &C::m_FrequencyOfDigitalStripe, 4)};
        AddNoise<C>(f);
        AddJitter<C>(f, "m_IntervalType", "m_FrequencyOfScanLineJitter");
        rows.push_back(Glitch("UIGlitchDigitalStripeAndScanlineJitter", std::move(f)));
    }
    {
        using C = UIGlitchScanLineJitterAndLineBlock;
        // AddLineBlock brings the jitter along, so this row adds just the resource and the effect
        // type of its own.
        std::vector<Field> f{Resource<C>(), Enumerated<C>("m_EffectType", &C::m_EffectType, 1)};
        AddLineBlock<C>(f, "m_LinesWidth");
        rows.push_back(Glitch("UIGlitchScanLineJitterAndLineBlock", std::move(f)));
    }
    {
        using C = UIGlitchUber;
        // The uber effect takes the shared groups on top of its own fields. With 5 listed here, 14
        // from AddLineBlock, 3 from AddNoise and 7 from AddScanMosaic, the template holds 29
        // fields, and no name may occur in two of the groups.
        std::vector<Field> f{Resource<C>(), Enumerated<C>("m_EffectScope", &C::m_EffectScope, 1),
                             Number<C>("m_TotalIntensity", &C::m_TotalIntensity, 0.5),
                             Number<C>("m_StripeFrequncy", &C::m_StripeFrequncy, 6),
                             Number<C>("m_StripeIntensity", &C::m_StripeIntensity, 0.25)};
        AddLineBlock<C>(f, "m_LinesHeight");
        AddNoise<C>(f);
        AddScanMosaic<C>(f);
        rows.push_back(Glitch("UIGlitchUber", std::move(f)));
    }
    {
        using C = UIScanAndMosaic;
        // The hue intensity is listed by hand because AddScanMosaic leaves it out; the value
        // matches the one AddLineBlock gives the other effects.
        std::vector<Field> f{Resource<C>(), Number<C>("m_HueIntensity", &C::m_HueIntensity, 0.25)};
        AddScanMosaic<C>(f);
        rows.push_back(Glitch("UIScanAndMosaic", std::move(f)));
    }
    return rows;
}

// The materials the template's references name, by name.
const char* const kMaterials = R"([{"name": "Glow"}, {"name": "Dust"}, {"name": "Sky"}])";

// Makes a field for a list of material references. The row that uses it must also carry
// kMaterials, since Glow and Dust are looked up by name among the template's own materials.
template <class C>
Field Materials(const char* name, std::vector<engine::Handle<engine::Material>> C::*member) {
    // The member pointer is captured by copy and applied to whichever component the check is
    // given, so the same field works for the restored object and for its copy.
    return {name, R"([{"$material": "Glow"}, {"$material": "Dust"}])", [member](engine::Component& c, Root&) {
                const auto& list = static_cast<C&>(c).*member;
                // The size is asserted first so that reading entry 1 stays inside the list.
                ASSERT_EQ(list.size(), 2u);
                // The second entry is the one examined: if it is Dust, the list was filled beyond
                // its first element and in the order written.
                ASSERT_NE(list[1].Get(), nullptr);
                EXPECT_EQ(list[1]->name(), "Dust");
            }};
}

// The light on a node of the template, as a volume's blocks name it.
engine::Light* LightOf(Root& root, const char* path) { return NodeObject(root, path)->GetComponent<engine::Light>(); }

// Shared by both volume rows. The field is filled at run time, so it is listed with a reason
// instead of a value, and the test neither writes nor compares it.
const char* const kParamListLeftOut = "the volume's list of its own blocks, made when it wakes";

// Covers each block of the environment volume together with its use and override flags. The use
// flags are authored as true and the override flags as false. The nested blocks are JSON objects
// whose keys are compared member by member.
ComponentRow EnvironmentVolumeRow() {
    using namespace YarvGame::Rendering;
    using V = EnvironmentVolume;
    // The row needs the child Sun with a Light on it, because the self-shadow block below refers
    // to that node and LightOf goes straight through the object it finds.
    return {
        .type = "EnvironmentVolume",
        .fields = {{"useCharacterColor", "true", [](auto& c, Root&) { EXPECT_TRUE(As<V>(c).useCharacterColor); }},
                   {"overrideCharacterColor", "false",
                    [](auto& c, Root&) { EXPECT_FALSE(As<V>(c).overrideCharacterColor); }},
                   {"characterColorParameter",
                    R"({"colorSettings": [{"propertyName": "_RimColor", "val": [1, 0.5, 0, 1]},
                                    {"propertyName": "_CharacterAmbientColor", "val": [0, 0, 1, 1]}]})",
                    [](auto& c, Root&) {
                        // Two colour settings are authored, so that the check covers a list of
                        // structures and not just a single one. The size is asserted before either
                        // entry is read.
                        const auto& list = As<V>(c).characterColorParameter.colorSettings;
                        ASSERT_EQ(list.size(), 2u);
                        EXPECT_EQ(list[0].propertyName, "_RimColor");
                        // The four numbers arrive in the order x, y, z, w, so 1, 0.5, 0, 1 gives
                        // red 1, green 0.5, blue 0 and alpha 1. Each is exact in a float, which
                        // the plain equality needs.
                        EXPECT_EQ(list[0].val, glm::vec4(1, 0.5f, 0, 1));
                        EXPECT_EQ(list[1].propertyName, "_CharacterAmbientColor");
                    }},
                   {"useSSAO", "true", [](auto& c, Root&) { EXPECT_TRUE(As<V>(c).useSSAO); }},
                   {"overrideSSAO", "false", [](auto& c, Root&) { EXPECT_FALSE(As<V>(c).overrideSSAO); }},
                   {"SSAOParameter",
                    R"({"level": 1, "NormalSamples": 2, "Intensity": 2, "DirectLightingStrength": 0.5, "Radius": 0.25,
                  "SampleCount": 8})",
                    [](auto& c, Root&) {
                        const auto& p = As<V>(c).SSAOParameter;
                        // Enumerators are authored by number: level 1 has to arrive as pc, and
                        // NormalSamples 2 as High. Changing the order of either enum would change
                        // what existing templates mean, and these two lines would show it.
                        EXPECT_EQ(p.level, PlatformLevel::pc);
                        EXPECT_EQ(p.NormalSamples, NormalQuality::High);
                        EXPECT_FLOAT_EQ(p.Intensity, 2);
                        EXPECT_FLOAT_EQ(p.DirectLightingStrength, 0.5f);
                        EXPECT_FLOAT_EQ(p.Radius, 0.25f);
                        EXPECT_EQ(p.SampleCount, 8);
                    }},
                   {"useCustomShadow", "true", [](auto& c, Root&) { EXPECT_TRUE(As<V>(c).useCustomShadow); }},
                   {"overrideCustomShadow", "false",
                    [](auto& c, Root&) { EXPECT_FALSE(As<V>(c).overrideCustomShadow); }},
                   {"selfCharSelfShadowParam",
                    R"({"light": {"$node": "Sun"}, "shadowRange": 12, "depthBias": 0.25, "useNdotLFix": true,
                  "shadowNormalBiasMultiplier": 0.5, "perfectCullingForShadowCasters": false,
                  "enableCharacterShadow": true, "enableMainLightShadow": true, "enableSceneShadow": true,
                  "sceneShadowColor": [0.25, 0.5, 0.75, 0.5], "fogMode": 1, "fogIntensity": 0.25,
                  "sceneShadowIntensity": 0.5, "attenuationClip": 0.5, "customSelfShadowIntensity": 0.75,
                  "zLimit": 20, "sceneShadowEvent": 500, "renderOffset": 2})",
                    [](auto& c, Root& root) {
                        // The block is bound by reference, so the checks read the component's own
                        // data, and every key of the JSON above has its line here. A key added
                        // above needs one too, or its value goes unchecked.
                        const auto& p = As<V>(c).selfCharSelfShadowParam;
                        // The JSON names a node, but the member holds a Light, so the reference
                        // must end at the component on that node. Looking it up from the given
                        // root makes the same line require the copy's own light when the copy is
                        // checked.
                        EXPECT_EQ(p.light.Get(), LightOf(root, "Sun"));
                        EXPECT_FLOAT_EQ(p.shadowRange, 12);
                        EXPECT_FLOAT_EQ(p.depthBias, 0.25f);
                        EXPECT_TRUE(p.useNdotLFix);
                        EXPECT_FLOAT_EQ(p.shadowNormalBiasMultiplier, 0.5f);
                        EXPECT_FALSE(p.perfectCullingForShadowCasters);
                        // Three flags authored as true are tested together. The culling flag above
                        // is authored as false, so the block covers both values of a flag.
                        EXPECT_TRUE(p.enableCharacterShadow && p.enableMainLightShadow && p.enableSceneShadow);
                        // The four parts are not all equal, so exchanged channels would be
                        // noticed: 0.25, 0.5 and 0.75 for the colour and 0.5 for the alpha.
                        EXPECT_EQ(p.sceneShadowColor, glm::vec4(0.25f, 0.5f, 0.75f, 0.5f));
                        EXPECT_EQ(p.fogMode, 1);
                        EXPECT_FLOAT_EQ(p.fogIntensity, 0.25f);
                        EXPECT_FLOAT_EQ(p.sceneShadowIntensity, 0.5f);
                        EXPECT_FLOAT_EQ(p.attenuationClip, 0.5f);
                        EXPECT_FLOAT_EQ(p.customSelfShadowIntensity, 0.75f);
                        EXPECT_FLOAT_EQ(p.zLimit, 20);
                        EXPECT_EQ(p.sceneShadowEvent, 500);
                        EXPECT_EQ(p.renderOffset, 2);
                    }},
                   Number<YarvVolumeBase<V>>("_weight", &V::_weight, 0.5),
                   Number<YarvVolumeBase<V>>("_proprity", &V::_proprity, 3),
                   {"paramList", "", {}, kParamListLeftOut}},
        .children = R"([{"name": "Sun", "components": [{"type": "Light"}]}])",
    };
}

// Builds the longest of the volume rows in two parts: the on and off flags come from loops, and
// the parameter blocks are written out. Both end up in one field list, whose order does not matter
// to the checks because each finds its member by pointer or by name.
ComponentRow LightSettingVolumeRow() {
    using namespace YarvGame::Rendering;
    using V = LightSettingVolume;
    using Flag = std::pair<const char*, bool V::*>;
    // Flags are gathered apart from the blocks because the loops produce them one at a time; they
    // are joined to the field list at the end.
    std::vector<Field> flags;
    // Each pair ties a template name to a bool member. The lambda copies the member pointer out of
    // the pair with its own capture, because the list of pairs is gone after the loop while the
    // check runs much later. These five are authored as true.
    for (const Flag& f : std::initializer_list<Flag>{{"openFog", &V::openFog},
                                                     {"openLight", &V::openLight},
                                                     {"useVolumetricLighting", &V::useVolumetricLighting},
                                                     {"useShadow", &V::useShadow},
                                                     {"useSSPR", &V::useSSPR}})
        flags.push_back({f.first, "true", [m = f.second](auto& c, Root&) { EXPECT_TRUE(As<V>(c).*m); }});
    // The override flags default to on, so the template turns them off.
    for (const Flag& f : std::initializer_list<Flag>{{"overrideFog", &V::overrideFog},
                                                     {"overrideLight", &V::overrideLight},
                                                     {"overrideVolumetricLight", &V::overrideVolumetricLight},
                                                     {"overrideShadow", &V::overrideShadow},
                                                     {"overrideSSPR", &V::overrideSSPR}})
        flags.push_back({f.first, "false", [m = f.second](auto& c, Root&) { EXPECT_FALSE(As<V>(c).*m); }});
    // The blocks refer to things outside themselves, namely the material Sky, the node Sun and the
    // assets Reflections and Dither, and the row returned at the end has to declare every one of
    // them under the same name.
    std::vector<Field> fields{
        {"fogParameter",
         R"({"fogParam": {"useFog": true, "fogDensity": 0.5, "fogOpacity": 0.75, "fogHeight": 3, "heightFallOff": 0.25,
                          "fogTopColor": [1, 0, 0, 1], "fogBottomColor": [0, 1, 0, 1], "gradientTop": 5,
                          "gradientBottom": 1, "fogStart": 2}})",
         [](auto& c, Root&) {
             // The fog values sit one level down, inside fogParam, so the check covers a structure
             // within a structure. Top and bottom differ in both the colours and the gradient
             // heights, 5 against 1, so that swapping them would fail.
             const FogSetting& f = As<V>(c).fogParameter.fogParam;
             EXPECT_TRUE(f.useFog);
             EXPECT_FLOAT_EQ(f.fogDensity, 0.5f);
             EXPECT_FLOAT_EQ(f.fogOpacity, 0.75f);
             EXPECT_FLOAT_EQ(f.fogHeight, 3);
             EXPECT_FLOAT_EQ(f.heightFallOff, 0.25f);
             EXPECT_EQ(f.fogTopColor, glm::vec4(1, 0, 0, 1));
             EXPECT_EQ(f.fogBottomColor, glm::vec4(0, 1, 0, 1));
             EXPECT_FLOAT_EQ(f.gradientTop, 5);
             EXPECT_FLOAT_EQ(f.gradientBottom, 1);
             EXPECT_FLOAT_EQ(f.fogStart, 2);
         }},
        {"lightingParameter",
         R"({"lightParam": {"useSkyBoxMaterial": true, "skyBoxMaterial": {"$material": "Sky"}, "useSunSource": true,
                            "sunSource": {"$node": "Sun"}, "useEnvironmentLight": true, "source": 3,
                            "intensityMultiplier": 0.5, "skyColor": [1, 0, 0, 1], "equatorColor": [0, 1, 0, 1],
                            "groundColor": [0, 0, 1, 1], "ambientColor": [0.5, 0.5, 0.5, 1], "useReflections": true,
                            "reflectionSource": 1, "resolution": 1204, "reflectIntensityMultiplier": 0.75,
                            "bounces": 2, "cubemap": {"$asset": "Reflections"}}})",
         [](auto& c, Root& root) {
             // This block mixes plain values with three kinds of reference: a material, a light on
             // a node and an asset. Each is written in the JSON as an object with its own key,
             // $material, $node or $asset.
             const LightSetting& l = As<V>(c).lightingParameter.lightParam;
             EXPECT_TRUE(l.useSkyBoxMaterial && l.useSunSource && l.useEnvironmentLight && l.useReflections);
             // The reference is asserted before its name is read, since an unresolved one gives
             // null and the next line goes through it.
             ASSERT_NE(l.skyBoxMaterial.Get(), nullptr);
             EXPECT_EQ(l.skyBoxMaterial->name(), "Sky");
             // As in the environment volume, the node reference must arrive as the Light on Sun,
             // taken from the root under check.
             EXPECT_EQ(l.sunSource.Get(), LightOf(root, "Sun"));
             // The authored number is 3 and must be read back as Color, so the number is the
             // enumerator's value and not its place in this test.
             EXPECT_EQ(l.source, EditorAmbientMode::Color);
             EXPECT_FLOAT_EQ(l.intensityMultiplier, 0.5f);
             EXPECT_EQ(l.skyColor, glm::vec4(1, 0, 0, 1));
             EXPECT_EQ(l.equatorColor, glm::vec4(0, 1, 0, 1));
             EXPECT_EQ(l.groundColor, glm::vec4(0, 0, 1, 1));
             EXPECT_EQ(l.ambientColor, glm::vec4(0.5f, 0.5f, 0.5f, 1));
             EXPECT_EQ(l.reflectionSource, 1);
             // The JSON holds 1204, and the check expects it to read back as the enumerator named
             // _1024. The template must carry the number stored for the enumerator, which cannot
             // be worked out from its name.
             EXPECT_EQ(l.resolution, EditorResolution::_1024);
             // The block has two multipliers with similar names: 0.5 for the ambient light above
             // and 0.75 for reflections here.
             EXPECT_FLOAT_EQ(l.reflectIntensityMultiplier, 0.75f);
             EXPECT_EQ(l.bounces, 2);
             // If this fails, the check ends here. It stands last in the block, after the plain
             // values, so that a missing cubemap does not hide them.
             ASSERT_NE(l.cubemap.Get(), nullptr);
             EXPECT_EQ(l.cubemap->name(), "Reflections");
         }},
        {"volumetricLightingParameter",
         R"({"pixelSamples": 16, "scattering": 0.25, "extinction": 0.5, "skyboxExtinction": 0.75, "textureDownscale": 2,
             "anisotropy": false, "anisotropyScalar": 0.5, "ditherStrength": 0.25, "ditherScale": 2,
             "ditherTexture": {"$asset": "Dither"}})",
         [](auto& c, Root&) {
             // The extinction of the volume and that of the sky box are told apart by 0.5 and
             // 0.75, and the anisotropy flag is off while its scalar is still given, which shows
             // that the scalar is read whatever the flag says.
             const auto& p = As<V>(c).volumetricLightingParameter;
             EXPECT_EQ(p.pixelSamples, 16u);
             EXPECT_FLOAT_EQ(p.scattering, 0.25f);
             EXPECT_FLOAT_EQ(p.extinction, 0.5f);
             EXPECT_FLOAT_EQ(p.skyboxExtinction, 0.75f);
             EXPECT_EQ(p.textureDownscale, 2);
             EXPECT_FALSE(p.anisotropy);
             EXPECT_FLOAT_EQ(p.anisotropyScalar, 0.5f);
             EXPECT_FLOAT_EQ(p.ditherStrength, 0.25f);
             EXPECT_FLOAT_EQ(p.ditherScale, 2);
             // The dither texture is found by the name Dither in the row's assets; null here means
             // that the reference did not resolve.
             ASSERT_NE(p.ditherTexture.Get(), nullptr);
             EXPECT_EQ(p.ditherTexture->name(), "Dither");
         }},
        {"shadowParameter", R"({"shadowDistance": 40})",
         [](auto& c, Root&) { EXPECT_FLOAT_EQ(As<V>(c).shadowParameter.shadowDistance, 40); }},
        {"ssprParam",
         R"({"ShouldRenderSSPR": true, "HorizontalReflectionPlaneHeightWS": 0.5, "FadeOutScreenBorderWidthVerticle": 0.5,
             "FadeOutScreenBorderWidthHorizontal": 0.5, "ScreenLRStretchIntensity": 2, "ScreenLRStretchThreshold": 0.5,
             "TintColor": [0.5, 0.5, 1, 1], "Intensity": 0.5, "transparentLayer": 8, "RTSize": 256,
             "ApplyFillHoleFix": false, "UseHDR": false, "ShouldRemoveFlickerFinalControl": false,
             "EnablePerPlatformAutoSafeGuard": false, "ApplyBlur": true, "BlurRadius": 3, "Iteration": 2})",
         [](auto& c, Root&) {
             // The names are the component's own, Verticle included, and the JSON keys must be
             // spelled the same way to reach their members.
             const auto& p = As<V>(c).ssprParam;
             EXPECT_TRUE(p.ShouldRenderSSPR && p.ApplyBlur);
             EXPECT_FLOAT_EQ(p.HorizontalReflectionPlaneHeightWS, 0.5f);
             EXPECT_FLOAT_EQ(p.FadeOutScreenBorderWidthVerticle, 0.5f);
             EXPECT_FLOAT_EQ(p.FadeOutScreenBorderWidthHorizontal, 0.5f);
             EXPECT_FLOAT_EQ(p.ScreenLRStretchIntensity, 2);
             EXPECT_FLOAT_EQ(p.ScreenLRStretchThreshold, 0.5f);
             EXPECT_EQ(p.TintColor, glm::vec4(0.5f, 0.5f, 1, 1));
             EXPECT_FLOAT_EQ(p.Intensity, 0.5f);
             EXPECT_EQ(p.transparentLayer, 8);
             EXPECT_EQ(p.RTSize, 256);
             // The four flags are joined with or, so the line passes just when every one of them
             // is off. Together with the two flags required to be on above, the block covers both
             // values.
             EXPECT_FALSE(p.ApplyFillHoleFix || p.UseHDR || p.ShouldRemoveFlickerFinalControl ||
                          p.EnablePerPlatformAutoSafeGuard);
             EXPECT_FLOAT_EQ(p.BlurRadius, 3);
             EXPECT_EQ(p.Iteration, 2);
         }},
        Number<YarvVolumeBase<V>>("_weight", &V::_weight, 0.25),
        Number<YarvVolumeBase<V>>("_proprity", &V::_proprity, 4),
        {"paramList", "", {}, kParamListLeftOut}};
    // The flags are moved out one by one, which leaves their list holding emptied fields; it is
    // not read again.
    for (auto& f : flags) fields.push_back(std::move(f));
    // The row carries a child for the sun, the materials for the sky box and two assets.
    // TemplateOf writes each of these parts into the template when it is not empty.
    return {.type = "LightSettingVolume",
            .fields = std::move(fields),
            .children = R"([{"name": "Sun", "components": [{"type": "Light"}]}])",
            .materials = kMaterials,
            .assets = R"([{"type": "Cubemap", "name": "Reflections"}, {"type": "Texture", "name": "Dither"}])"};
}

// This module takes part of its setup from the template and part from other code at run time. The
// fields of the second kind are listed with reasons, so the row still accounts for them without
// giving them values.
ComponentRow ShadowProjectorModuleRow() {
    using namespace YarvGame::Rendering;
    using M = ShadowProjectorModule;
    // Five fields share this reason. The plain ShadowProjector row authors four of the same names,
    // from m_TextureWidth to m_ShadowFactor, as template values, so the two rows should not be
    // made alike.
    const char* handedOver = "handed over by the scene's shadow settings (SetProperty) when they are enabled";
    // The camera and the projector are siblings, which means further components on the root
    // itself, because the template refers to them with an empty node path. The light is a child
    // and is referred to by its name.
    return {
        .type = "ShadowProjectorModule",
        .fields = {{"m_LightObject", R"({"$node": "Sun"})",
                    [](auto& c, Root& root) { EXPECT_EQ(As<M>(c).m_LightObject.Get(), NodeObject(root, "Sun")); }},
                   {"shadowReplaceShader", R"("Shader/ShadowReplace")",
                    [](auto& c, Root&) {
                        // A shader is authored as a bare string and not as a reference object. It
                        // has to give the same shader object that the library returns for that
                        // name.
                        EXPECT_EQ(As<M>(c).shadowReplaceShader.Get(),
                                  engine::ShaderLibrary::Find("Shader/ShadowReplace"));
                    }},
                   {"m_lightCamera", R"({"$node": ""})",
                    [](auto& c, Root& root) {
                        // The empty path names the object that holds the component. The member's
                        // type then decides which of its components is meant: the Camera here, and
                        // the Projector for m_projector.
                        EXPECT_EQ(As<M>(c).m_lightCamera.Get(), root.GetComponent<engine::Camera>());
                    }},
                   {"m_ShadowMaskString", R"("Hero")",
                    [](auto& c, Root&) { EXPECT_EQ(As<M>(c).m_ShadowMaskString, "Hero"); }},
                   {"m_projector", R"({"$node": ""})",
                    [](auto& c, Root& root) {
                        // The same empty path as for the camera, but it must end at the other
                        // sibling; a reference that took the first component it met would fail one
                        // of the two checks.
                        EXPECT_EQ(As<M>(c).m_projector.Get(), root.GetComponent<engine::Projector>());
                    }},
                   Number<M>("boundsOffset", &M::boundsOffset, 0.5),
                   {"m_nowConfig", "", {}, handedOver},
                   {"m_TextureWidth", "", {}, handedOver},
                   {"m_TextureHeight", "", {}, handedOver},
                   {"m_bulerWidth", "", {}, handedOver},
                   {"m_ShadowFactor", "", {}, handedOver},
                   {"m_shadowTexture", "", {}, "made in the late frame that finds casters listed"},
                   {"m_shadowCasterList", "", {}, "the characters the scripts add"}},
        .children = R"([{"name": "Sun"}])",
        .siblings = R"({"type": "Camera"}, {"type": "Projector"})",
    };
}

}  // namespace

// Collects the longer rows made above, the shorter ones written in place and the glitch rows. Each
// type must be registered once the client's installers have run, and restoring or copying its
// template must log nothing at warning level or above.
ComponentRows RenderComponentRows() {
    using namespace YarvGame::Rendering;
    using namespace ObjectOperationWithCamera;
    using YarvGame::Runtime::Common::ConfigTag;
    using YarvGame::Runtime::Rendering::UI3DModelRender;
    // Rows with a type alone, such as DistortionController, ConfigTagMgr and UIParticleModifier,
    // have no value to compare. Their tests still require the component on the restored root and
    // on a copy, and a component when a script adds it by name.
    ComponentRows rows{
        EnvironmentVolumeRow(),
        LightSettingVolumeRow(),
        {.type = "DistortionController"},
        {.type = "ShadowProjector",
         .fields = {{"m_LightObject", R"({"$node": "Sun"})",
                     [](auto& c, Root& root) {
                         // This field holds the scene object itself, so it is compared with the
                         // node and not with a component on it, unlike the light in the volumes.
                         EXPECT_EQ(As<ShadowProjector>(c).m_LightObject.Get(), NodeObject(root, "Sun"));
                     }},
                    {"m_TextureWidth", "128",
                     [](auto& c, Root&) { EXPECT_EQ(As<ShadowProjector>(c).m_TextureWidth, TextureWidthEnum::_128); }},
                    {"m_TextureHeight", "64",
                     [](auto& c, Root&) { EXPECT_EQ(As<ShadowProjector>(c).m_TextureHeight, TextureWidthEnum::_64); }},
                    Number<ShadowProjector>("m_ShadowFactor", &ShadowProjector::m_ShadowFactor, 0.5),
                    Number<ShadowProjector>("m_bulerWidth", &ShadowProjector::m_bulerWidth, 2)},
         .children = R"([{"name": "Sun"}])"},
        ShadowProjectorModuleRow(),
        {.type = "ForwardPlusLayer",
         .fields = {{"m_render", "", {}, "the renderer of its own object, looked up on first use"}}},
        {.type = "ConfigTag",
         .fields = {{"configTag", R"("LightHigh")",
                     [](auto& c, Root&) { EXPECT_EQ(As<ConfigTag>(c).configTag, "LightHigh"); }},
                    Number<ConfigTag>("id", &ConfigTag::id, 7)}},
        {.type = "ConfigTagMgr"},
        {.type = "Mirror",
         .fields = {Number<Mirror>("textureSize", &Mirror::textureSize, 128),
                    Number<Mirror>("clipPlaneOffset", &Mirror::clipPlaneOffset, 0.5),
                    Number<Mirror>("reflectLayers", &Mirror::reflectLayers, 5),
                    {"targetCamera", R"({"$node": "Eye"})",
                     [](auto& c, Root& root) {
                         // The camera sits on the child Eye, so the reference has to end at that
                         // child's Camera. The lookup goes straight through the node it finds,
                         // which is why the row must declare Eye.
                         EXPECT_EQ(As<Mirror>(c).targetCamera.Get(),
                                   NodeObject(root, "Eye")->GetComponent<engine::Camera>());
                     }},
                    {"skyboxMaterial", R"({"$material": "Sky"})",
                     [](auto& c, Root&) {
                         // The name is read through the reference on the next line, so it must not
                         // be null. Sky is the third entry of kMaterials.
                         ASSERT_NE(As<Mirror>(c).skyboxMaterial.Get(), nullptr);
                         EXPECT_EQ(As<Mirror>(c).skyboxMaterial->name(), "Sky");
                     }},
                    {"IsBlur", "true", [](auto& c, Root&) { EXPECT_TRUE(As<Mirror>(c).IsBlur); }},
                    Number<Mirror>("DownSampleNum", &Mirror::DownSampleNum, 3),
                    Number<Mirror>("BlurSpreadSize", &Mirror::BlurSpreadSize, 2),
                    Number<Mirror>("BlurIterations", &Mirror::BlurIterations, 4),
                    {"CurShader", "", {}, "the blur shader, loaded from the built-in resources on first use"}},
         .children = R"([{"name": "Eye", "components": [{"type": "Camera"}]}])",
         .materials = kMaterials},
        {.type = "UI3DModelRender",
         .fields = {{"cameraTag", R"("Pet")",
                     [](auto& c, Root&) { EXPECT_EQ(As<UI3DModelRender>(c).cameraTag, "Pet"); }},
                    Number<UI3DModelRender>("downSample", &UI3DModelRender::downSample, 2),
                    {"rtSizeIsWithResolution", "true",
                     [](auto& c, Root&) { EXPECT_TRUE(As<UI3DModelRender>(c).rtSizeIsWithResolution); }},
                    {"renderCam", "", {}, "the camera of its own object, found when the camera is set up"},
                    {"rawImageResolutionScale", "", {}, "worked out when the texture follows the screen"}},
         .siblings = R"({"type": "Camera"})"},
        {.type = "UIParticleModifier"},
        {.type = "MaterialPropertyChanger",
         .fields = {{"matOperates",
                     R"([{"propertyName": "_Glow", "valueType": 2, "floatValue": 0.5, "intValue": 3,
                          "colorValue": [1, 0, 0, 1]}])",
                     [](auto& c, Root&) {
                         // The list has one entry that fills all three value members at once,
                         // although valueType selects just the colour. This shows that each member
                         // is read from the template whatever the type says.
                         const auto& ops = As<MaterialPropertyChanger>(c).matOperates;
                         ASSERT_EQ(ops.size(), 1u);
                         EXPECT_EQ(ops[0].propertyName, "_Glow");
                         // Value type 2 must arrive as COLOR here, and the next row authors 0 for
                         // INT, so two values of the same enum are covered.
                         EXPECT_EQ(ops[0].valueType, ValueType::COLOR);
                         EXPECT_FLOAT_EQ(ops[0].floatValue, 0.5f);
                         EXPECT_EQ(ops[0].intValue, 3);
                         EXPECT_EQ(ops[0].colorValue, glm::vec4(1, 0, 0, 1));
                     }}}},
        {.type = "MaterialPropertyChangerData",
         .fields = {{"propertyName", R"("_Cut")",
                     [](auto& c, Root&) { EXPECT_EQ(As<MaterialPropertyChangerData>(c).propertyName, "_Cut"); }},
                    {"valueType", "0",
                     [](auto& c, Root&) { EXPECT_EQ(As<MaterialPropertyChangerData>(c).valueType, ValueType::INT); }},
                    Number<MaterialPropertyChangerData>("floatValue", &MaterialPropertyChangerData::floatValue, 0.25),
                    Number<MaterialPropertyChangerData>("intValue", &MaterialPropertyChangerData::intValue, 4),
                    {"colorValue", "[0, 1, 0, 1]",
                     [](auto& c, Root&) {
                         EXPECT_EQ(As<MaterialPropertyChangerData>(c).colorValue, glm::vec4(0, 1, 0, 1));
                     }}}},
        {.type = "MaterialPropertySetter",
         .fields = {{"renderer", "", {}, "the renderer of its own object, taken when it wakes"}}},
        {.type = "MaterialHolder",
         .fields = {{"Render", R"({"$node": "Rock"})",
                     [](auto& c, Root& root) {
                         // The child carries a MeshRenderer, and the check asks for it as an
                         // engine::Renderer, the general type that the member is compared with.
                         EXPECT_EQ(As<MaterialHolder>(c).Render.Get(),
                                   NodeObject(root, "Rock")->GetComponent<engine::Renderer>());
                     }},
                    Materials<MaterialHolder>("Mats", &MaterialHolder::Mats)},
         .children = R"([{"name": "Rock", "components": [{"type": "MeshRenderer"}]}])",
         .materials = kMaterials},
        {.type = "ZQDissolveMatGroup",
         .fields = {Materials<ZQDissolveMatGroup>("mats", &ZQDissolveMatGroup::mats),
                    Number<ZQDissolveMatGroup>("DissolveRange", &ZQDissolveMatGroup::DissolveRange, 2),
                    Number<ZQDissolveMatGroup>("DissolveWidth", &ZQDissolveMatGroup::DissolveWidth, 0.5),
                    Number<ZQDissolveMatGroup>("SpeedX", &ZQDissolveMatGroup::SpeedX, 1.5),
                    Number<ZQDissolveMatGroup>("SpeedY", &ZQDissolveMatGroup::SpeedY, 2.5),
                    {"CenterPosition", "[1, 2, 3, 4]",
                     [](auto& c, Root&) {
                         // This vector and RangeLimit below use the numbers 1 to 4 and 5 to 8, so
                         // neither a swapped component nor an exchange of the two fields can pass.
                         EXPECT_EQ(As<ZQDissolveMatGroup>(c).CenterPosition, glm::vec4(1, 2, 3, 4));
                     }},
                    {"RangeLimit", "[5, 6, 7, 8]",
                     [](auto& c, Root&) { EXPECT_EQ(As<ZQDissolveMatGroup>(c).RangeLimit, glm::vec4(5, 6, 7, 8)); }},
                    Number<ZQDissolveMatGroup>("RimPower", &ZQDissolveMatGroup::RimPower, 3),
                    {"x", "true", [](auto& c, Root&) { EXPECT_TRUE(As<ZQDissolveMatGroup>(c).x); }},
                    {"z", "true", [](auto& c, Root&) { EXPECT_TRUE(As<ZQDissolveMatGroup>(c).z); }}},
         .materials = kMaterials},
        {.type = "CoordinateCorrection",
         .fields = {{"textureType", "1",
                     [](auto& c, Root&) {
                         // The template gives the number 1, which must read back as MaskTexture.
                         EXPECT_EQ(As<CoordinateCorrection>(c).textureType, TextureType::MaskTexture);
                     }},
                    {"uvPos", "[1, 2, 3]",
                     [](auto& c, Root&) { EXPECT_EQ(As<CoordinateCorrection>(c).uvPos, glm::vec3(1, 2, 3)); }},
                    Number<CoordinateCorrection>("width", &CoordinateCorrection::width, 4),
                    Number<CoordinateCorrection>("height", &CoordinateCorrection::height, 5),
                    {"allRenderers", "", {}, "gathered from its object's mesh renderers when it is enabled"},
                    {"allMaterials", "", {}, "gathered from those renderers when it is enabled"},
                    {"matchMaterials", "", {}, "gathered from those renderers when it is enabled"}}},
        {.type = "SceneUIEffectModifier",
         .fields = {{"blitMat", "", {}, "loaded from the built-in resources when it is enabled"}}},
        {.type = "ShaderList",
         .fields = {{"shaders", R"(["Scene/Rock", "Scene/Water"])",
                     [](auto& c, Root&) {
                         const auto& list = As<ShaderList>(c);
                         // Both names must have become entries before the lookup below; the count
                         // catches a list that dropped one.
                         ASSERT_EQ(list.shaders.size(), 2u);
                         // The second shader is requested by name through the component's own
                         // lookup and must be the object that the shader library holds, so the
                         // list gives out the shared shader and not one of its own.
                         EXPECT_EQ(list.GetShaderFromPrefab("Scene/Water"), engine::ShaderLibrary::Find("Scene/Water"));
                     }}}},
        {.type = "EnvLightingUpdater",
         .fields = {{"AmbientColor", "[0.5, 0.5, 0.5, 1]",
                     [](auto& c, Root&) {
                         // The colour is given with an alpha of 1 beside three parts of 0.5, so
                         // the fourth number is seen to arrive as well.
                         EXPECT_EQ(As<EnvLightingUpdater>(c).AmbientColor, glm::vec4(0.5f, 0.5f, 0.5f, 1.0f));
                     }},
                    {"ResetWhenDisable", "true",
                     [](auto& c, Root&) { EXPECT_TRUE(As<EnvLightingUpdater>(c).ResetWhenDisable); }}}},
        {.type = "SerializedLightmapSetting",
         .fields = {{"lightmapFar", R"([{"$asset": "Far0"}, {"$asset": "Far1"}])",
                     [](auto& c, Root&) {
                         const auto& far = As<SerializedLightmapSetting>(c).lightmapFar;
                         // The far list has two textures and the near list one, so exchanging the
                         // two lists would fail on their sizes.
                         ASSERT_EQ(far.size(), 2u);
                         ASSERT_NE(far[1].Get(), nullptr);
                         // Far1 at index 1 shows that the order of the template is kept.
                         EXPECT_EQ(far[1]->name(), "Far1");
                     }},
                    {"lightmapNear", R"([{"$asset": "Near0"}])",
                     [](auto& c, Root&) { EXPECT_EQ(As<SerializedLightmapSetting>(c).lightmapNear.size(), 1u); }},
                    {"mode", "1", [](auto& c, Root&) { EXPECT_EQ(int(As<SerializedLightmapSetting>(c).mode), 1); }}},
         .assets = R"([{"type": "Texture2D", "name": "Far0"}, {"type": "Texture2D", "name": "Far1"},
                       {"type": "Texture2D", "name": "Near0"}])"},
        {.type = "LineRendererAssist",
         .fields = {{"m_lineRenderer", "", {}, "the line renderer of its own object, taken when it wakes"}}},
        {.type = "ObjectPropertyChangeWithCameraCtrl",
         .fields =
             {{"value", R"({"fValue": 0.5, "V3Value": [1, 1, 2], "bValue": true})",
               [](auto& c, Root&) {
                   // The value is one object with a number, a vector and a flag in it. All three
                   // are authored together, so the check does not depend on which kind the named
                   // property, range, would use.
                   const auto& v = As<ObjectPropertyChangeWithCameraCtrl>(c).value;
                   EXPECT_FLOAT_EQ(v.fValue, 0.5f);
                   EXPECT_EQ(v.V3Value, glm::vec3(1, 1, 2));
                   EXPECT_TRUE(v.bValue);
               }},
              {"componentName", R"("Light")",
               [](auto& c, Root&) { EXPECT_EQ(As<ObjectPropertyChangeWithCameraCtrl>(c).componentName, "Light"); }},
              {"propertyName", R"("range")",
               [](auto& c, Root&) { EXPECT_EQ(As<ObjectPropertyChangeWithCameraCtrl>(c).propertyName, "range"); }},
              {"CamAxis", R"({"x": true, "y": false, "z": true})",
               [](auto& c, Root&) {
                   // The axes are on, off, on, so y is the odd one out and a shift by one place
                   // would be seen.
                   const auto& a = As<ObjectPropertyChangeWithCameraCtrl>(c).CamAxis;
                   EXPECT_TRUE(a.x && !a.y && a.z);
               }},
              Number<ObjectPropertyChangeWithCameraCtrl>("ScaleFactor",
                                                         &ObjectPropertyChangeWithCameraCtrl::ScaleFactor, 0.5),
              Number<ObjectPropertyChangeWithCameraCtrl>("ExtraDistance",
                                                         &ObjectPropertyChangeWithCameraCtrl::ExtraDistance, 2)}},
        {.type = "ObjScalesWithCameraCtrl",
         .fields = {{"CamAxis", R"({"x": false, "y": true, "z": false})",
                     [](auto& c, Root&) {
                         // Here y alone is on, the reverse of the row above, so between them the
                         // two rows give each camera axis both values.
                         const auto& a = As<ObjScalesWithCameraCtrl>(c).CamAxis;
                         EXPECT_TRUE(!a.x && a.y && !a.z);
                     }},
                    {"ScaleAxis", R"({"x": true, "y": true, "z": false})",
                     [](auto& c, Root&) {
                         // The scale axes differ from the camera axes in x, which is on here and
                         // off there, so reading both fields from the same key would fail.
                         const auto& a = As<ObjScalesWithCameraCtrl>(c).ScaleAxis;
                         EXPECT_TRUE(a.x && a.y && !a.z);
                     }},
                    Number<ObjScalesWithCameraCtrl>("ScaleFactor", &ObjScalesWithCameraCtrl::ScaleFactor, 0.5),
                    Number<ObjScalesWithCameraCtrl>("ExtraDistance", &ObjScalesWithCameraCtrl::ExtraDistance, 2)}},
    };
    // The list that GlitchRows returns lives until the loop ends, so its rows can be moved out
    // instead of copied.
    for (auto& row : GlitchRows()) rows.push_back(std::move(row));
    return rows;
}

// Names the script classes of the render folder with the members the scripts use. Some classes are
// published under a dotted namespace and others by their bare name, and each string must be the
// full published name, because it serves both for the registry search and as the path in the
// script state.
ScriptRows RenderScriptRows() {
    // A member may come from a base class: the test climbs from the class through its bases until
    // it finds the name. This lets a row such as SkinnedMeshRenderer list what scripts use on it
    // without saying which class declares it.
    return {
        {"YarvGame.Rendering.ForwardPlusLayer",
         {"ForwardPlusSetlayer", "SetRendererLayer", "SetRenderForwardPlusLayer", "GetRender"}},
        {"MaterialPropertySetter", {"SetPropertyValue"}},
        {"MaterialHolder", {"SetRenderMat"}},
        {"MaterialTool", {"LoadFromResource", "AddMaterial", "RemoveMaterial"}},
        {"LineRendererAssist", {"SetPosition", "SetPositionCount", "SetLine", "CalculateCubicBezierPoint"}},
        {"YarvGame.Runtime.Common.ConfigTagMgr",
         {"AddIdConfig", "RemoveIdConfig", "GetObjectsByTag", "GetConfigIdListByTag", "GetTagComponent", "Clear",
          "AddSceneConfigTagToDict", "RemoveSceneConfigTagToDict"}},
        {"YarvGame.Runtime.Common.LightSettingMgr", {"GetLightTag", "SetShowLightLevel", "IsLightSettingTag"}},
        // The demo's actor stage finds an actor's skin by this type and reads what its level of detail put on it.
        {"SkinnedMeshRenderer", {"sharedMaterials", "materials"}},
    };
}

}  // namespace reachable
