// Effect templates as the client restores them: the components the effects installer registers, with the
// node lists and assets they point at.

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "effects/install/Install.h"
#include "effects/level/EffectLevelCtrl.h"
#include "effects/level/UIEffectResourceData.h"
#include "effects/motion/EffectPlayer.h"
#include "effects/motion/ZQRFX4_ScaleCurves.h"
#include "effects/ui/UIEffAttacher.h"
#include "effects/ui_glitch/UIGlitchEffects.h"
#include "engine/assets/TemplateFormat.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/render/CoreUtils.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UiComponents.h"
#include "engine/wiring/Slot.h"

namespace {

using engine::SceneObject;
using YarvGame::EffectLevelCtrl;

class EffectTemplates : public ::testing::Test {
protected:
    void SetUp() override {
        engine::World::Reset();
        effects::Install();
    }
    void TearDown() override {
        EffectLevelCtrl::curEffectLevel = 1;
        engine::Slots::ResetAll();
        engine::World::Reset();
    }
    static SceneObject* Restore(const std::string& json) {
        engine::TemplateRestoreResult r = engine::RestoreTemplate(json);
        EXPECT_NE(r.root, nullptr) << r.error;
        return r.root;
    }
};

// The tiers are listed under names the named-children rule would not find, so only the lists can switch them.
constexpr const char* kTieredEffect = R"({"name": "Fx", "children": [
    {"name": "Base"}, {"name": "Sparks"}, {"name": "Smoke"}, {"name": "Middle", "active": false}],
  "components": [{"type": "EffectLevelCtrl", "fields": {
    "lowNodeList": [{"$node": "Base"}], "middleNodeList": [{"$node": "Sparks"}],
    "highNodeList": [{"$node": "Smoke"}]}}]})";

TEST_F(EffectTemplates, ACopyShowsTheTiersOfTheLevelItIsEnabledAt) {
    SceneObject* fx = Restore(kTieredEffect);
    ASSERT_NE(fx, nullptr);
    auto* ctrl = fx->GetComponent<EffectLevelCtrl>();
    ASSERT_NE(ctrl, nullptr);
    ASSERT_EQ(ctrl->highNodeList.size(), 1u);
    EXPECT_EQ(ctrl->highNodeList[0].Get(), fx->transform()->Find("Smoke")->sceneObject())
        << "a node reference in a list names the node's object";

    struct Case {
        int level;
        std::array<bool, 3> shown;  // Base, Sparks, Smoke
    };
    for (const Case& c : {Case{3, {true, true, true}}, Case{2, {true, true, false}}, Case{1, {true, false, false}}}) {
        EffectLevelCtrl::SetEffectLevel(c.level);
        SceneObject* copy = engine::InstantiateObject(*fx);
        ASSERT_NE(copy, nullptr);
        engine::Transform* t = copy->transform();
        EXPECT_EQ((std::array<bool, 3>{t->Find("Base")->sceneObject()->activeSelf(),
                                       t->Find("Sparks")->sceneObject()->activeSelf(),
                                       t->Find("Smoke")->sceneObject()->activeSelf()}),
                  c.shown)
            << "level " << c.level;
        EXPECT_FALSE(t->Find("Middle")->sceneObject()->activeSelf()) << "the lists replace the named children";
    }
    EXPECT_TRUE(fx->transform()->Find("Smoke")->sceneObject()->activeSelf()) << "the template keeps its tiers";
}

TEST_F(EffectTemplates, AnEnabledCopyTakesANewLevelWhenItIsNextEnabled) {
    SceneObject* fx = Restore(kTieredEffect);
    ASSERT_NE(fx, nullptr);
    EffectLevelCtrl::SetEffectLevel(3);
    SceneObject* copy = engine::InstantiateObject(*fx);
    SceneObject* smoke = copy->transform()->Find("Smoke")->sceneObject();
    ASSERT_TRUE(smoke->activeSelf());
    EffectLevelCtrl::SetEffectLevel(1);
    EXPECT_TRUE(smoke->activeSelf()) << "an effect already shown is not revisited";
    copy->SetActive(false);
    copy->SetActive(true);
    EXPECT_FALSE(smoke->activeSelf());
}

TEST_F(EffectTemplates, ANodeListRefusesWhatIsNoNode) {
    // A material where a node belongs leaves the list as it was; the component still arrives.
    SceneObject* fx = Restore(R"({"name": "Fx", "materials": [{"name": "Glow"}], "components": [
        {"type": "EffectLevelCtrl", "fields": {"lowNodeList": [{"$material": "Glow"}], "highNodeList": 3}}]})");
    ASSERT_NE(fx, nullptr);
    auto* ctrl = fx->GetComponent<EffectLevelCtrl>();
    ASSERT_NE(ctrl, nullptr);
    EXPECT_TRUE(ctrl->lowNodeList.empty());
    EXPECT_TRUE(ctrl->highNodeList.empty());
}

// A panel element with a glitch effect that names the template's shader list.
std::string GlitchPanel(const std::string& type, const std::string& shaderRes) {
    return R"({"name": "Panel", "layer": 5,
      "assets": [{"type": "UIEffectResourceData", "name": "GlitchShaders", "fields": {"shaderRes": )" +
           shaderRes + R"(}}],
      "components": [{"type": "Canvas", "fields": {"additionalShaderChannels": 1}}],
      "children": [{"name": "Element", "layer": 5, "components": [
        {"type": "RectTransform"}, {"type": "Image"},
        {"type": ")" +
           type + R"(", "fields": {"Resource": {"$asset": "GlitchShaders"}}}]}]})";
}

TEST_F(EffectTemplates, EachGlitchEffectDrawsWithTheShaderItsListNames) {
    engine::RegisterUiComponents();
    const std::string list = R"([
        {"name": "GlitchDigitalStripe", "shader": "UI/Glitch/DigitalStripe"},
        {"name": "GlitchScanLineJitter", "shader": "UI/Glitch/ScanLineJitter"},
        {"name": "GlitchDigitalStripeAndScanlineJitter", "shader": "UI/Glitch/Both"},
        {"name": "GlitchScanLineJitterAndLineBlock", "shader": "UI/Glitch/LineBlock"},
        {"name": "ScanAndMosaic", "shader": "UI/Glitch/Mosaic"},
        {"name": "GlitchUber", "shader": "UI/Glitch/Old"},
        {"name": "GlitchUber", "shader": "UI/Glitch/Uber"}])";
    struct Case {
        const char* type;
        const char* shader;
    };
    for (const Case& c : {Case{"UIGlitchDigitalStripe", "UI/Glitch/DigitalStripe"},
                          Case{"UIGlitchScanLineJitter", "UI/Glitch/ScanLineJitter"},
                          Case{"UIGlitchDigitalStripeAndScanlineJitter", "UI/Glitch/Both"},
                          Case{"UIGlitchScanLineJitterAndLineBlock", "UI/Glitch/LineBlock"},
                          Case{"UIScanAndMosaic", "UI/Glitch/Mosaic"}, Case{"UIGlitchUber", "UI/Glitch/Uber"}}) {
        SceneObject* panel = Restore(GlitchPanel(c.type, list));
        ASSERT_NE(panel, nullptr) << c.type;
        SceneObject* copy = engine::InstantiateObject(*panel);
        auto* fx =
            copy->transform()->Find("Element")->sceneObject()->GetComponent<YarvGame::UI::Effect::YarvUIEffectBase>();
        ASSERT_NE(fx, nullptr) << c.type;
        ASSERT_NE(fx->Resource.Get(), nullptr) << c.type;
        engine::Material* drawn = fx->sceneObject()->GetComponent<engine::Graphic>()->materialForRendering();
        ASSERT_NE(drawn, nullptr) << c.type;
        ASSERT_NE(drawn->shader.Get(), nullptr) << c.type;
        EXPECT_EQ(drawn->shader->name(), c.shader) << c.type << ": the later of two entries of a name wins";
        EXPECT_EQ(drawn->shader.Get(), engine::ShaderLibrary::Find(c.shader)) << c.type;
    }
}

TEST_F(EffectTemplates, AShaderListOfAnotherShapeRefusesTheTemplate) {
    for (const char* list : {R"("GlitchUber")", R"(["GlitchUber"])", R"([{"name": 3}])",
                             R"([{"name": "GlitchUber", "shader": ["a", "b", "c", "d", "e"]}])"})
        EXPECT_EQ(engine::RestoreTemplate(GlitchPanel("UIGlitchUber", list)).root, nullptr) << list;
    // An entry without a shader, or naming a shader the build left out, gives none for its name.
    engine::ShaderLibrary::Strip("UI/Glitch/Gone");
    SceneObject* panel = Restore(GlitchPanel(
        "UIGlitchUber", R"([{"name": "GlitchUber"}, {"name": "ScanAndMosaic", "shader": "UI/Glitch/Gone"}])"));
    ASSERT_NE(panel, nullptr);
    auto* fx = panel->transform()->Find("Element")->sceneObject()->GetComponent<YarvGame::UI::Effect::UIGlitchUber>();
    ASSERT_NE(fx->Resource.Get(), nullptr);
    EXPECT_EQ(fx->Resource->shaderRes.size(), 2u);
    EXPECT_EQ(fx->Resource->GetShader("GlitchUber"), nullptr);
    EXPECT_EQ(fx->Resource->GetShader("ScanAndMosaic"), nullptr);
}

// The motion helpers and attachers point at nodes of their own template; a copy points at its own.
TEST_F(EffectTemplates, MotionHelpersAndAttachersPointAtTheirCopysNodes) {
    SceneObject* fx = Restore(R"({"name": "Icon", "children": [
        {"name": "Hold"}, {"name": "Move"}, {"name": "Glow"}, {"name": "Mid"}, {"name": "To"},
        {"name": "Spark", "active": false}, {"name": "SlotA"}, {"name": "SlotB"}],
      "components": [
        {"type": "EffectPlayer", "fields": {"holdEffect": {"$node": "Hold"}, "moveEffect": {"$node": "Move"},
            "highlightEffect": {"$node": "Glow"}, "intervalTrans": {"$node": "Mid"}, "toTrans": {"$node": "To"},
            "highlightTime": 0.25}},
        {"type": "ZQRFX4_ScaleCurves", "fields": {"FloatCurve": [[0, 1], [2, 3]],
            "GraphTimeMultiplier": 2}},
        {"type": "UIEffAttacher", "fields": {"_template": {"$node": "Spark"}, "EffectParents": [{"$node": "SlotA"}],
            "EffectPos": [1, 2, 3], "SceneObjectCtrl": true}},
        {"type": "UIMultiEffAttacher", "fields": {"Nodes": [
            {"_template": {"$node": "Spark"}, "EffectParents": [{"$node": "SlotA"}, {"$node": "SlotB"}],
             "InitOnAwake": false, "_beginStop": true}]}}]})");
    ASSERT_NE(fx, nullptr);
    SceneObject* copy = engine::InstantiateObject(*fx);
    auto node = [&](const char* name) { return copy->transform()->Find(name)->sceneObject(); };

    auto* player = copy->GetComponent<YarvGame::Effects::EffectPlayer>();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->holdEffect.Get(), node("Hold"));
    EXPECT_EQ(player->moveEffect.Get(), node("Move"));
    EXPECT_EQ(player->highlightEffect.Get(), node("Glow"));
    EXPECT_EQ(player->intervalTrans.Get(), node("Mid")->transform());
    EXPECT_EQ(player->toTrans.Get(), node("To")->transform());
    EXPECT_EQ(player->highlightTime, 0.25f);

    auto* curves = copy->GetComponent<YarvGame::Effects::ZQRFX4_ScaleCurves>();
    ASSERT_EQ(curves->FloatCurve.keys().size(), 2u);
    EXPECT_FLOAT_EQ(curves->FloatCurve.Evaluate(2.0f), 3.0f);

    auto* attacher = copy->GetComponent<YarvGame::Effects::UIEffAttacher>();
    EXPECT_EQ(attacher->_template.Get(), node("Spark"));
    ASSERT_EQ(attacher->EffectParents.size(), 1u);
    EXPECT_EQ(attacher->EffectParents[0].Get(), node("SlotA"));
    EXPECT_EQ(attacher->EffectPos, glm::vec3(1, 2, 3));
    EXPECT_TRUE(attacher->SceneObjectCtrl);
    EXPECT_NE(node("SlotA")->transform()->Find("Spark"), nullptr) << "the attacher filled its parent on waking";

    auto* multi = copy->GetComponent<YarvGame::Effects::UIMultiEffAttacher>();
    ASSERT_EQ(multi->Nodes.size(), 1u);
    const YarvGame::Effects::Node& n = *multi->Nodes[0];
    EXPECT_EQ(n._template.Get(), node("Spark"));
    ASSERT_EQ(n.EffectParents.size(), 2u);
    EXPECT_EQ(n.EffectParents[1].Get(), node("SlotB"));
    EXPECT_FALSE(n.InitOnAwake);
    EXPECT_TRUE(n._beginStop);
    EXPECT_EQ(n.Name(), "Spark");
}

}  // namespace
