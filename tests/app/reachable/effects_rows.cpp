// The effects/ rows of the reachability check (Rows.h): effect templates' tiers, the interface glitch
// effects with their shader list, the interface effect components and the effect motion helpers.

#include <gtest/gtest.h>

#include <string>

#include "effects/level/EffectLevelCtrl.h"
#include "effects/motion/EffectAlphaCtrl.h"
#include "effects/motion/EffectPlayer.h"
#include "effects/motion/ZQRFX4_ScaleCurves.h"
#include "effects/ui/NormalItemEffect.h"
#include "effects/ui/UIBlink.h"
#include "effects/ui/UIButtonEffect.h"
#include "effects/ui/UIClickEffect.h"
#include "effects/ui/UIEffAttacher.h"
#include "effects/ui_glitch/UIGlitchEffects.h"
#include "tests/app/reachable/Rows.h"

namespace reachable {

namespace {

using namespace YarvGame::Effects;
using namespace YarvGame::UI::Effect;
using YarvGame::EffectLevelCtrl;
using Root = engine::SceneObject;

// A number field of type C that must arrive as `expected`.
// The member may be one of a base's: the row's type is named apart.
template <class C, class M>
Field Number(const char* name, M member, double expected) {
    return {name, std::to_string(expected), [member, expected](engine::Component& c, Root&) {
                EXPECT_DOUBLE_EQ(double(static_cast<C&>(c).*member), expected);
            }};
}
template <class C, class M>
Field Enumerated(const char* name, M member, int expected) {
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

template <class C>
Field Resource() {
    return {"Resource", R"({"$asset": "Glitch"})", [](engine::Component& c, Root&) {
                YarvGame::UIEffectResourceData* data = static_cast<C&>(c).Resource.Get();
                ASSERT_NE(data, nullptr);
                engine::Shader* shader = data->GetShader(C::kShaderName);
                ASSERT_NE(shader, nullptr) << C::kShaderName;
                EXPECT_EQ(shader->name().rfind("UI/Glitch/", 0), 0u) << shader->name();
            }};
}

template <class C>
void AddNoise(std::vector<Field>& f) {
    f.push_back(Number<C>("m_StripeLength", &C::m_StripeLength, 0.5));
    f.push_back(Number<C>("m_NoiseTextureWidth", &C::m_NoiseTextureWidth, 12));
    f.push_back(Number<C>("m_NoiseTextureHeight", &C::m_NoiseTextureHeight, 16));
}
template <class C>
void AddJitter(std::vector<Field>& f, const char* interval, const char* frequency) {
    f.push_back(Enumerated<C>("m_JitterDirection", &C::m_JitterDirection, 1));
    f.push_back(Number<C>("m_JitterIndensity", &C::m_JitterIndensity, 0.25));
    f.push_back(Enumerated<C>(interval, &C::m_JitterInterval, 1));
    f.push_back(Number<C>(frequency, &C::m_JitterFrequency, 7));
}
template <class C>
void AddScanMosaic(std::vector<Field>& f) {
    f.push_back(Number<C>("m_ScanFactor", &C::m_ScanFactor, 0.5));
    f.push_back(Enumerated<C>("m_FadeOutTo", &C::m_FadeOutTo, 4));
    f.push_back(Number<C>("m_FadeOut", &C::m_FadeOut, 0.75));
    f.push_back(Number<C>("m_Mosaic_U", &C::m_Mosaic_U, 2));
    f.push_back(Number<C>("m_Mosaic_V", &C::m_Mosaic_V, 3));
    f.push_back(Number<C>("m_MosaicDensity", &C::m_MosaicDensity, 12));
    f.push_back(Number<C>("m_MosaicMaskSpeed", &C::m_MosaicMaskSpeed, 4));
}
template <class C>
void AddLineBlock(std::vector<Field>& f, const char* lines) {
    AddJitter<C>(f, "m_IntervalType_SLJ", "m_Frequency_SLJ");
    f.push_back(Number<C>("m_GrayIntensity", &C::m_GrayIntensity, 0.5));
    f.push_back(Number<C>("m_HueIntensity", &C::m_HueIntensity, 0.25));
    f.push_back(Enumerated<C>("m_BlockDirection", &C::m_BlockDirection, 1));
    f.push_back(Number<C>("m_Amount", &C::m_Amount, 0.75));
    f.push_back(Number<C>(lines, &C::m_Lines, 2));
    f.push_back(Number<C>("m_Speed", &C::m_Speed, 0.5));
    f.push_back(Number<C>("m_Offset", &C::m_Offset, 3));
    f.push_back(Number<C>("m_Alpha", &C::m_Alpha, 0.5));
    f.push_back(Enumerated<C>("m_IntervalType_LB", &C::m_IntervalType_LB, 0));
    f.push_back(Number<C>("m_Frequency_LB", &C::m_Frequency_LB, 5));
}

ComponentRow Glitch(const char* type, std::vector<Field> fields) {
    return {.type = type, .fields = std::move(fields), .assets = kGlitchAssets};
}

std::vector<ComponentRow> GlitchRows() {
    std::vector<ComponentRow> rows;
    {
        using C = UIGlitchDigitalStripe;
        std::vector<Field> f{Resource<C>(), Number<C>("m_Intensity", &C::m_Intensity, 0.5),
                             Number<C>("m_Frequncy", &C::m_Frequncy, 4)};
        AddNoise<C>(f);
        rows.push_back(Glitch("UIGlitchDigitalStripe", std::move(f)));
    }
    {
        using C = UIGlitchScanLineJitter;
        std::vector<Field> f{Resource<C>()};
        AddJitter<C>(f, "m_IntervalType", "m_Frequency");
        rows.push_back(Glitch("UIGlitchScanLineJitter", std::move(f)));
    }
    {
        using C = UIGlitchDigitalStripeAndScanlineJitter;
        std::vector<Field> f{Resource<C>(), Number<C>("m_Intensity", &C::m_Intensity, 0.5),
                             Number<C>("m_FrequencyOfDigitalStripe", &C::m_FrequencyOfDigitalStripe, 4)};
        AddNoise<C>(f);
        AddJitter<C>(f, "m_IntervalType", "m_FrequencyOfScanLineJitter");
        rows.push_back(Glitch("UIGlitchDigitalStripeAndScanlineJitter", std::move(f)));
    }
    {
        using C = UIGlitchScanLineJitterAndLineBlock;
        std::vector<Field> f{Resource<C>(), Enumerated<C>("m_EffectType", &C::m_EffectType, 1)};
        AddLineBlock<C>(f, "m_LinesWidth");
        rows.push_back(Glitch("UIGlitchScanLineJitterAndLineBlock", std::move(f)));
    }
    {
        using C = UIGlitchUber;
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
        std::vector<Field> f{Resource<C>(), Number<C>("m_HueIntensity", &C::m_HueIntensity, 0.25)};
        AddScanMosaic<C>(f);
        rows.push_back(Glitch("UIScanAndMosaic", std::move(f)));
    }
    return rows;
}

// The three nodes a tier list names in the level rows.
const char* const kTiers = R"([{"name": "Base"}, {"name": "Sparks"}, {"name": "Smoke"}])";

template <class C>
Field NodeList(const char* name, std::vector<engine::Handle<engine::SceneObject>> C::*member, const char* node) {
    return {name, std::string(R"([{"$node": ")") + node + R"("}])", [member, node](engine::Component& c, Root& root) {
                const auto& list = static_cast<C&>(c).*member;
                ASSERT_EQ(list.size(), 1u);
                EXPECT_EQ(list[0].Get(), NodeObject(root, node));
            }};
}

}  // namespace

ComponentRows EffectsComponentRows() {
    ComponentRows rows{
        {.type = "EffectLevelCtrl",
         .fields = {NodeList<EffectLevelCtrl>("lowNodeList", &EffectLevelCtrl::lowNodeList, "Base"),
                    NodeList<EffectLevelCtrl>("middleNodeList", &EffectLevelCtrl::middleNodeList, "Sparks"),
                    NodeList<EffectLevelCtrl>("highNodeList", &EffectLevelCtrl::highNodeList, "Smoke")},
         .children = kTiers},
        {.type = "UIButtonEffect",
         .fields = {{"longPressEffectName", R"("FxLong")",
                     [](auto& c, Root&) { EXPECT_EQ(As<UIButtonEffect>(c).longPressEffectName, "FxLong"); }},
                    {"upBuleEffectName", R"("FxBlue")",
                     [](auto& c, Root&) { EXPECT_EQ(As<UIButtonEffect>(c).upBuleEffectName, "FxBlue"); }},
                    {"upYellowEffectName", R"("FxYellow")",
                     [](auto& c, Root&) { EXPECT_EQ(As<UIButtonEffect>(c).upYellowEffectName, "FxYellow"); }},
                    {"isFirstEffect", "true", [](auto& c, Root&) { EXPECT_TRUE(As<UIButtonEffect>(c).isFirstEffect); }},
                    {"isSecondEffect", "true",
                     [](auto& c, Root&) { EXPECT_TRUE(As<UIButtonEffect>(c).isSecondEffect); }},
                    {"isImageInChild", "true",
                     [](auto& c, Root&) { EXPECT_TRUE(As<UIButtonEffect>(c).isImageInChild); }},
                    Number<UIButtonEffect>("imageInWhichChild", &UIButtonEffect::imageInWhichChild, 1),
                    {"specialScale", "[2, 2, 2]",
                     [](auto& c, Root&) { EXPECT_EQ(As<UIButtonEffect>(c).specialScale, glm::vec3(2)); }},
                    {"specialPosition", "[3, 4]",
                     [](auto& c, Root&) { EXPECT_EQ(As<UIButtonEffect>(c).specialPosition, glm::vec2(3, 4)); }},
                    {"showPointUpEffect", "false",
                     [](auto& c, Root&) { EXPECT_FALSE(As<UIButtonEffect>(c).showPointUpEffect); }}}},
        {.type = "UIClickEffect",
         .fields = {Number<UIClickEffect>("duration", &UIClickEffect::duration, 0.75),
                    Number<UIClickEffect>("scale", &UIClickEffect::scale, 0.5),
                    {"offset", "[1, 2]",
                     [](auto& c, Root&) { EXPECT_EQ(As<UIClickEffect>(c).offset, glm::vec2(1, 2)); }},
                    {"effectAssetName", R"("FxTap")",
                     [](auto& c, Root&) { EXPECT_EQ(As<UIClickEffect>(c).effectAssetName, "FxTap"); }}}},
        {.type = "UIEffAttacher",
         .fields =
             {{"_template", R"({"$node": "Spark"})",
               [](auto& c, Root& root) { EXPECT_EQ(As<UIEffAttacher>(c)._template.Get(), NodeObject(root, "Spark")); }},
              {"ChangeEffTransform", "true",
               [](auto& c, Root&) { EXPECT_TRUE(As<UIEffAttacher>(c).ChangeEffTransform); }},
              {"EffectPos", "[1, 2, 3]",
               [](auto& c, Root&) { EXPECT_EQ(As<UIEffAttacher>(c).EffectPos, glm::vec3(1, 2, 3)); }},
              {"EffectScale", "[2, 2, 2]",
               [](auto& c, Root&) { EXPECT_EQ(As<UIEffAttacher>(c).EffectScale, glm::vec3(2)); }},
              {"SceneObjectCtrl", "true", [](auto& c, Root&) { EXPECT_TRUE(As<UIEffAttacher>(c).SceneObjectCtrl); }},
              {"EffectParents", R"([{"$node": "Slot"}])",
               [](auto& c, Root& root) {
                   const auto& parents = As<UIEffAttacher>(c).EffectParents;
                   ASSERT_EQ(parents.size(), 1u);
                   EXPECT_EQ(parents[0].Get(), NodeObject(root, "Slot"));
               }}},
         .children = R"([{"name": "Spark", "active": false}, {"name": "Slot"}])"},
        {.type = "UIMultiEffAttacher",
         .fields = {{"Nodes",
                     R"([{"_template": {"$node": "Spark"}, "EffectParents": [{"$node": "Slot"}], "InitOnAwake": false,
                          "_beginStop": true, "ChangeEffTransform": true, "EffectPos": [1, 0, 0],
                          "EffectScale": [3, 3, 3], "SceneObjectCtrl": true}])",
                     [](auto& c, Root& root) {
                         const auto& nodes = As<UIMultiEffAttacher>(c).Nodes;
                         ASSERT_EQ(nodes.size(), 1u);
                         const YarvGame::Effects::Node& n = *nodes[0];
                         EXPECT_EQ(n._template.Get(), NodeObject(root, "Spark"));
                         ASSERT_EQ(n.EffectParents.size(), 1u);
                         EXPECT_EQ(n.EffectParents[0].Get(), NodeObject(root, "Slot"));
                         EXPECT_FALSE(n.InitOnAwake);
                         EXPECT_TRUE(n._beginStop);
                         EXPECT_TRUE(n.ChangeEffTransform);
                         EXPECT_EQ(n.EffectPos, glm::vec3(1, 0, 0));
                         EXPECT_EQ(n.EffectScale, glm::vec3(3));
                         EXPECT_TRUE(n.SceneObjectCtrl);
                     }}},
         .children = R"([{"name": "Spark", "active": false}, {"name": "Slot"}])"},
        {.type = "UIBlink",
         .fields = {Number<UIBlink>("BlinkFrequency", &UIBlink::BlinkFrequency, 4),
                    {"IsRandomFrequency", "true",
                     [](auto& c, Root&) { EXPECT_TRUE(As<UIBlink>(c).IsRandomFrequency); }},
                    Number<UIBlink>("AlphaScale", &UIBlink::AlphaScale, 0.5),
                    {"IsInfinite", "false", [](auto& c, Root&) { EXPECT_FALSE(As<UIBlink>(c).IsInfinite); }},
                    Number<UIBlink>("Duration", &UIBlink::Duration, 3),
                    {"AutoStart", "false", [](auto& c, Root&) { EXPECT_FALSE(As<UIBlink>(c).AutoStart); }}}},
        {.type = "NormalItemEffect",
         .fields = {{"_effect", "", {}, "the effect id the scripts pass when they start it"},
                    {"_luaFunc", "", {}, "the script function the scripts pass when they start it"}}},
        {.type = "EffectPlayer",
         .fields =
             {{"holdEffect", R"({"$node": "Hold"})",
               [](auto& c, Root& root) { EXPECT_EQ(As<EffectPlayer>(c).holdEffect.Get(), NodeObject(root, "Hold")); }},
              {"moveEffect", R"({"$node": "Move"})",
               [](auto& c, Root& root) { EXPECT_EQ(As<EffectPlayer>(c).moveEffect.Get(), NodeObject(root, "Move")); }},
              {"highlightEffect", R"({"$node": "Glow"})",
               [](auto& c, Root& root) {
                   EXPECT_EQ(As<EffectPlayer>(c).highlightEffect.Get(), NodeObject(root, "Glow"));
               }},
              {"intervalTrans", R"({"$node": "Mid"})",
               [](auto& c, Root& root) { EXPECT_EQ(As<EffectPlayer>(c).intervalTrans.Get(), Node(root, "Mid")); }},
              {"toTrans", R"({"$node": "To"})",
               [](auto& c, Root& root) { EXPECT_EQ(As<EffectPlayer>(c).toTrans.Get(), Node(root, "To")); }},
              Number<EffectPlayer>("highlightTime", &EffectPlayer::highlightTime, 0.25)},
         .children = R"([{"name": "Hold"}, {"name": "Move"}, {"name": "Glow"}, {"name": "Mid"}, {"name": "To"}])"},
        {.type = "EffectAlphaCtrl", .fields = {Number<EffectAlphaCtrl>("m_alpha", &EffectAlphaCtrl::m_alpha, 0.5)}},
        {.type = "ZQRFX4_ScaleCurves",
         .fields = {{"FloatCurve", "[[0, 1], [2, 3]]",
                     [](auto& c, Root&) {
                         const auto& curve = As<ZQRFX4_ScaleCurves>(c).FloatCurve;
                         ASSERT_EQ(curve.keys().size(), 2u);
                         EXPECT_FLOAT_EQ(curve.Evaluate(2.0f), 3.0f);
                     }},
                    Number<ZQRFX4_ScaleCurves>("GraphTimeMultiplier", &ZQRFX4_ScaleCurves::GraphTimeMultiplier, 2),
                    Number<ZQRFX4_ScaleCurves>("GraphIntensityMultiplier",
                                               &ZQRFX4_ScaleCurves::GraphIntensityMultiplier, 3),
                    {"IsLoop", "true", [](auto& c, Root&) { EXPECT_TRUE(As<ZQRFX4_ScaleCurves>(c).IsLoop); }}}},
    };
    for (auto& row : GlitchRows()) rows.push_back(std::move(row));
    return rows;
}

ScriptRows EffectsScriptRows() {
    return {
        {"EffectLevelCtrl",
         {"SetEffectLevel", "isLowEffectLevel", "curEffectLevel", "lowNodeList", "middleNodeList", "highNodeList",
          "LowNode", "MiddleNode", "HighNode", "GetPriority", "SetLowNodeShow", "SetMiddleNodeShow", "SetHighNodeShow",
          "SetEffectShow"}},
    };
}

}  // namespace reachable
