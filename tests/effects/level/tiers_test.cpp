/*
 * Checks how EffectLevelCtrl switches the tiers of an effect, and which entry UIEffectResourceData
 * returns for a shader name. The level is a static value that the component reads when it is
 * enabled; after that, a new level reaches an effect at its next enable or through SetEffectShow.
 * The tiers are the children Low, Middle and High, or the objects in the node lists as soon as one
 * list is filled. For this reason the order of building children, setting the level and adding the
 * component matters throughout.
 */
#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "effects/level/EffectLevelCtrl.h"
#include "effects/level/UIEffectResourceData.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/script/LuaClass.h"
#include "engine/script/LuaState.h"

using engine::SceneObject;
using YarvGame::EffectLevelCtrl;
using YarvGame::UIEffectResourceData;

namespace {

class EffectTiersTest : public ::testing::Test {
protected:
    void SetUp() override { engine::World::Reset(); }
    void TearDown() override {
        engine::World::Reset();
        EffectLevelCtrl::curEffectLevel = 1;
    }

    // A template with the three named tier children, all shown, and the component added last (so that its
    // enable sees them).
    struct Template {
        SceneObject* root;
        std::array<SceneObject*, 3> tiers;
        EffectLevelCtrl* ctrl = nullptr;
        // Reads each tier's own flag, in the order low, middle, high, so the result does not
        // depend on whether the root is active.
        std::array<bool, 3> Shown() const {
            return {tiers[0]->activeSelf(), tiers[1]->activeSelf(), tiers[2]->activeSelf()};
        }
    };
    // Without the component the caller gets the bare children and can add it later itself.
    static Template MakeTemplate(bool addCtrl = true) {
        Template t{SceneObject::Create("Effect"), {}};
        const char* names[] = {"Low", "Middle", "High"};
        for (size_t i = 0; i < 3; ++i) t.tiers[i] = SceneObject::Create(names[i], t.root->transform());
        if (addCtrl) t.ctrl = t.root->AddComponent<EffectLevelCtrl>();
        return t;
    }
};

TEST_F(EffectTiersTest, EffectShowPicksTiersByLevel) {
    struct Case {
        int level;
        std::array<bool, 3> shown;
    };
    // Levels 0 and 4 are outside the range and show the low tier alone, just like level 1.
    const Case cases[] = {
        {0, {true, false, false}}, {1, {true, false, false}}, {2, {true, true, false}},
        {3, {true, true, true}},   {4, {true, false, false}},
    };
    Template t = MakeTemplate();
    // Priority 0 means that the named children are in use; a filled list changes it to 1.
    EXPECT_EQ(t.ctrl->GetPriority(), 0);
    for (const Case& c : cases) {
        // Shows all tiers first, so that each case has to hide what it should hide and cannot pass
        // on the state left by the one before.
        t.ctrl->SetEffectShow(3);
        t.ctrl->SetEffectShow(c.level);
        EXPECT_EQ(t.Shown(), c.shown) << "level " << c.level;
    }
    EXPECT_EQ(t.ctrl->LowNode(), t.tiers[0]);
    EXPECT_EQ(t.ctrl->HighNode(), t.tiers[2]);
}

TEST_F(EffectTiersTest, EnablingAppliesTheCurrentLevelAndLaterLevelsWaitForTheNextEnable) {
    // Set before the template is built, because adding the component to an active object enables
    // it at once.
    EffectLevelCtrl::curEffectLevel = 2;
    Template t = MakeTemplate();
    EXPECT_EQ(t.Shown(), (std::array<bool, 3>{true, true, false}));

    EffectLevelCtrl::curEffectLevel = 3;
    EXPECT_EQ(t.Shown(), (std::array<bool, 3>{true, true, false}));
    // Switching only the component off and on is enough to apply the new level; the object itself
    // stays active.
    t.ctrl->SetEnabled(false);
    t.ctrl->SetEnabled(true);
    EXPECT_EQ(t.Shown(), (std::array<bool, 3>{true, true, true}));

    // A pooled effect taken out again: its tiers switch while its object is being activated.
    t.root->SetActive(false);
    EffectLevelCtrl::curEffectLevel = 1;
    t.root->SetActive(true);
    EXPECT_EQ(t.Shown(), (std::array<bool, 3>{true, false, false}));
    // With the root active again, a tier's state in the hierarchy must match its own flag,
    // although the flags were changed in the middle of the activation.
    EXPECT_FALSE(t.tiers[1]->activeInHierarchy());
    EXPECT_TRUE(t.tiers[0]->activeInHierarchy());
}

TEST_F(EffectTiersTest, AnyFilledListReplacesTheNamedChildrenForEveryTier) {
    Template t = MakeTemplate();
    auto* listed = SceneObject::Create("ListedHigh");
    auto* gone = SceneObject::Create("Gone");
    // The list holds a live object, one that is destroyed on the next line, and a null. Switching
    // the tier has to pass over the last two and still reach the first.
    t.ctrl->highNodeList = {listed, gone, nullptr};
    engine::DestroyImmediate(gone);
    EXPECT_EQ(t.ctrl->GetPriority(), 1);
    // States no level would give, so that any switch of a named child shows.
    t.tiers[0]->SetActive(false);
    t.tiers[2]->SetActive(true);

    // Level 1 would show the named Low and hide the named High, the opposite of what was just set.
    // Level 3 would show Middle, which has been hidden since the component was added at level 1.
    // The final flags therefore prove that no named child was touched.
    t.ctrl->SetEffectShow(1);
    EXPECT_FALSE(listed->activeSelf());
    t.ctrl->SetEffectShow(3);
    EXPECT_TRUE(listed->activeSelf());
    EXPECT_EQ(t.Shown(), (std::array<bool, 3>{false, false, true}));
}

TEST_F(EffectTiersTest, MissingTiersAreNoOps) {
    auto* root = SceneObject::Create("Bare");
    SceneObject::Create("Other", root->transform());
    auto* ctrl = root->AddComponent<EffectLevelCtrl>();
    ctrl->SetEffectShow(3);
    // With no low tier to act on, the call must not fall back to the root, which is checked to be
    // active below.
    ctrl->SetLowNodeShow(false);
    EXPECT_EQ(ctrl->LowNode(), nullptr);
    EXPECT_TRUE(root->activeSelf());
}

TEST_F(EffectTiersTest, CopiesOfATemplateSwitchTheirOwnTiers) {
    auto* tmpl = SceneObject::CreateTemplate("Effect");
    auto* low = SceneObject::Create("Low", tmpl->transform());
    auto* high = SceneObject::Create("High", tmpl->transform());
    auto* ctrl = tmpl->AddComponent<EffectLevelCtrl>();
    // The lists are filled on the template, so the copy's lists must be redirected to the copy's
    // own children.
    ctrl->lowNodeList = {low};
    ctrl->highNodeList = {high};

    EffectLevelCtrl::curEffectLevel = 1;
    SceneObject* copy = engine::Instantiate(tmpl);
    // Were the copy's list still pointing at the template, enabling the copy at level 1 would hide
    // this object instead of the copy's.
    EXPECT_TRUE(high->activeSelf());
    EXPECT_FALSE(copy->transform()->Find("High")->sceneObject()->activeSelf());
}

TEST_F(EffectTiersTest, ScriptsSeeTheTiers) {
    Template t = MakeTemplate(false);
    auto* extra = SceneObject::Create("Extra");
    t.ctrl = t.root->AddComponent<EffectLevelCtrl>();
    engine::LuaState lua;
    lua.PublishClasses();
    lua.SetGlobal("ctrl", engine::LuaObject(t.ctrl));
    lua.SetGlobal("extra", engine::LuaObject(extra));
    lua.SetGlobal("middle", engine::LuaObject(t.tiers[1]));
    // A plain Lua table is accepted as a node list, and filling it moves the priority from 0 to 1.
    // After that, level 1 hides the extra object, since it now is the middle tier.
    lua.DoString(
        "before = ctrl:GetPriority(); found = ctrl.MiddleNode == middle; "
        "ctrl.middleNodeList = { extra }; after = ctrl:GetPriority(); ctrl:SetEffectShow(1)",
        "tiers");
    EXPECT_EQ(lua.GetPath("before").AsNumber(), 0);
    EXPECT_TRUE(lua.GetPath("found").AsBool());
    EXPECT_EQ(lua.GetPath("after").AsNumber(), 1);
    EXPECT_FALSE(extra->activeSelf());
    // The tier properties can be read from scripts but not assigned; the attempt surfaces as a C++
    // exception from DoString.
    EXPECT_THROW(lua.DoString("ctrl.LowNode = extra", "readonly"), std::exception);
}

TEST(UIEffectResourceDataTest, GetShaderTakesTheLastEntryOfTheNameAndDropsUnnamedOnes) {
    // The shaders' own names differ from the entry names used below, so a lookup by the shader's
    // name would not find them.
    auto first = engine::Shader::Create("GlitchUber.A", {""});
    auto later = engine::Shader::Create("GlitchUber.B", {""});
    auto other = engine::Shader::Create("Stripe", {""});
    UIEffectResourceData data;
    data.shaderRes = {{"Stripe", other.get()}, {"GlitchUber", first.get()}, {"GlitchUber", later.get()}, {"", {}}};

    EXPECT_EQ(data.GetShader("GlitchUber"), later.get());
    // Four entries went in and the first lookup removed the unnamed one. The earlier of the two
    // GlitchUber entries stays in the list, even though the later one wins.
    EXPECT_EQ(data.shaderRes.size(), 3u);
    EXPECT_EQ(data.GetShader("Stripe"), other.get());
    // Names are compared with their case. An unknown or empty name gives null.
    EXPECT_EQ(data.GetShader("glitchuber"), nullptr);
    EXPECT_EQ(data.GetShader("Unknown"), nullptr);
    EXPECT_EQ(data.GetShader(""), nullptr);
}

}  // namespace
