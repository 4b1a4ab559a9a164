// The effects/ rows of the reachability check (Rows.h): effect templates' tiers, the interface effect
// components and the effect motion helpers.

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
#include "tests/app/reachable/Rows.h"

namespace reachable {

namespace {

using namespace YarvGame::Effects;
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
