// Effect templates as the client restores them: the components the effects installer registers, with the
// node lists and assets they point at.

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "effects/install/Install.h"
#include "effects/level/EffectLevelCtrl.h"
#include "effects/motion/EffectPlayer.h"
#include "effects/motion/ZQRFX4_ScaleCurves.h"
#include "effects/ui/UIEffAttacher.h"
#include "engine/assets/TemplateFormat.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/wiring/Slot.h"

namespace {

using engine::SceneObject;
using YarvGame::EffectLevelCtrl;

// The effect level is a static value shared by all copies and all tests, so the teardown puts it
// back to 1. The slots are reset as well, because each test runs the installer anew.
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
    // Uses EXPECT because gtest's ASSERT macros cannot return from a function that has a result. A
    // failed restore therefore comes back as null with its error reported, and each caller asserts
    // on the root before using it.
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
    // The size is asserted first, since the next check reads element 0.
    ASSERT_EQ(ctrl->highNodeList.size(), 1u);
    EXPECT_EQ(ctrl->highNodeList[0].Get(), fx->transform()->Find("Smoke")->sceneObject())
        << "a node reference in a list names the node's object";

    struct Case {
        int level;
        std::array<bool, 3> shown;  // Base, Sparks, Smoke
    };
    // The tiers add up: level 1 shows the first list, level 2 the first two, level 3 all three.
    // Each level gets its own copy because the tiers are switched when a copy is enabled, so the
    // level has to be set before the copy is made.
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
        // This is the one child whose name the named-children rule would match. It starts hidden,
        // and at levels 2 and 3 that rule would show it, so finding it hidden proves that the
        // lists alone were used.
        EXPECT_FALSE(t->Find("Middle")->sceneObject()->activeSelf()) << "the lists replace the named children";
    }
    EXPECT_TRUE(fx->transform()->Find("Smoke")->sceneObject()->activeSelf()) << "the template keeps its tiers";
}

TEST_F(EffectTemplates, AnEnabledCopyTakesANewLevelWhenItIsNextEnabled) {
    SceneObject* fx = Restore(kTieredEffect);
    ASSERT_NE(fx, nullptr);
    // The copy is made at the highest level so that the later drop to 1 has something to hide.
    EffectLevelCtrl::SetEffectLevel(3);
    SceneObject* copy = engine::InstantiateObject(*fx);
    SceneObject* smoke = copy->transform()->Find("Smoke")->sceneObject();
    ASSERT_TRUE(smoke->activeSelf());
    EffectLevelCtrl::SetEffectLevel(1);
    EXPECT_TRUE(smoke->activeSelf()) << "an effect already shown is not revisited";
    // Switching the object off and on enables the component again, and that is when it reads the
    // stored level. Effects that are reused from a pool pick up a changed setting in this way.
    copy->SetActive(false);
    copy->SetActive(true);
    EXPECT_FALSE(smoke->activeSelf());
}

TEST_F(EffectTemplates, ANodeListRefusesWhatIsNoNode) {
    // A material where a node belongs leaves the list as it was; the component still arrives.
    SceneObject* fx = Restore(R"({"name": "Fx", "materials": [{"name": "Glow"}], "components": [
        {"type": "EffectLevelCtrl", "fields": {"lowNodeList": [{"$material": "Glow"}], "highNodeList": 3}}]})");
    // A field that is refused must not cost the whole template. The number given for the second
    // list is turned down in the same way as the material in the first.
    ASSERT_NE(fx, nullptr);
    auto* ctrl = fx->GetComponent<EffectLevelCtrl>();
    ASSERT_NE(ctrl, nullptr);
    EXPECT_TRUE(ctrl->lowNodeList.empty());
    EXPECT_TRUE(ctrl->highNodeList.empty());
}

// The motion helpers and attachers point at nodes of their own template; a copy points at its own.
TEST_F(EffectTemplates, MotionHelpersAndAttachersPointAtTheirCopysNodes) {
    // The curve is a list of time and value pairs, so its two keys are (0, 1) and (2, 3). Both
    // attachers use the same hidden Spark node as their template, and SlotA appears in both parent
    // lists.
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
    // The checks run on a copy, and the lookup below searches that copy alone. A reference still
    // pointing into the template would be another object of the same name and would fail the
    // comparison.
    SceneObject* copy = engine::InstantiateObject(*fx);
    auto node = [&](const char* name) { return copy->transform()->Find(name)->sceneObject(); };

    auto* player = copy->GetComponent<YarvGame::Effects::EffectPlayer>();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->holdEffect.Get(), node("Hold"));
    EXPECT_EQ(player->moveEffect.Get(), node("Move"));
    EXPECT_EQ(player->highlightEffect.Get(), node("Glow"));
    // The template names a node here as well, but the field holds a transform, so restoring has to
    // go from the node to its transform.
    EXPECT_EQ(player->intervalTrans.Get(), node("Mid")->transform());
    EXPECT_EQ(player->toTrans.Get(), node("To")->transform());
    EXPECT_EQ(player->highlightTime, 0.25f);

    auto* curves = copy->GetComponent<YarvGame::Effects::ZQRFX4_ScaleCurves>();
    ASSERT_EQ(curves->FloatCurve.keys().size(), 2u);
    // Evaluated at the time of the last key, where the curve gives that key's own value of 3. This
    // shows that the pairs were read as time first and value second.
    EXPECT_FLOAT_EQ(curves->FloatCurve.Evaluate(2.0f), 3.0f);

    auto* attacher = copy->GetComponent<YarvGame::Effects::UIEffAttacher>();
    EXPECT_EQ(attacher->_template.Get(), node("Spark"));
    ASSERT_EQ(attacher->EffectParents.size(), 1u);
    EXPECT_EQ(attacher->EffectParents[0].Get(), node("SlotA"));
    EXPECT_EQ(attacher->EffectPos, glm::vec3(1, 2, 3));
    EXPECT_TRUE(attacher->SceneObjectCtrl);
    // This child is not in the template text. It appears under the slot while the copy is being
    // made, so the attacher's fields must already point at the copy's nodes when it wakes.
    EXPECT_NE(node("SlotA")->transform()->Find("Spark"), nullptr) << "the attacher filled its parent on waking";

    auto* multi = copy->GetComponent<YarvGame::Effects::UIMultiEffAttacher>();
    ASSERT_EQ(multi->Nodes.size(), 1u);
    // The entries are held by pointer, each one a nested record with node references of its own.
    // Those have to be redirected to the copy just like the fields directly on a component.
    const YarvGame::Effects::Node& n = *multi->Nodes[0];
    EXPECT_EQ(n._template.Get(), node("Spark"));
    ASSERT_EQ(n.EffectParents.size(), 2u);
    EXPECT_EQ(n.EffectParents[1].Get(), node("SlotB"));
    EXPECT_FALSE(n.InitOnAwake);
    EXPECT_TRUE(n._beginStop);
    // The entry has no name of its own in the template text; it takes that of its template node.
    EXPECT_EQ(n.Name(), "Spark");
}

}  // namespace
