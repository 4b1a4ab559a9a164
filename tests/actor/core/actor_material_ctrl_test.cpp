/*
 * Exercises the material operations of an actor on a small scene with one skinned renderer and one
 * plain mesh renderer. The usual path is to open an operation and get an id, give it a target with
 * an Init call, drive it with a Modify call and then cancel it, which puts back what each material
 * had before. Appends, replacements and effect types hand out ids too, and an operation opened
 * from an append or replacement id works on the copies made for it. Results are read from the
 * renderers' current arrays, because the actor swaps copies in for the shared materials. Stale and
 * refused ids are passed on purpose to show that they reach nothing.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "actor/core/ActorCtrl.h"
#include "actor/core/ActorMaterialCtrl.h"
#include "engine/assets/AssetTypes.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/render/CameraRig.h"

using engine::Material;
using engine::SceneObject;
using YarvGame::Actor::ActorCtrl;
using YarvGame::Actor::ActorMaterialCtrl;
using YarvGame::Actor::CharacterSpecialEffectType;
using YarvGame::Actor::MatPropValueType;

namespace {

// Actor "a": Model/Body (skinned, one material at _Value 0) and Model/Weapon (mesh, one material at _Value 8).
class MatCtrlTest : public ::testing::Test {
protected:
    // The world is reset before anything is built, and the actor is added last, when the renderers
    // below it already hold their materials.
    void SetUp() override {
        engine::World::Reset();
        shader = engine::Shader::Create("Char", {"UniversalForward"});
        shader->AddFloat("_Value")
            .AddFloat("_SpecialEffect")
            .AddColor("_Tint")
            .AddVector("_Dir")
            .AddTexture("_MainTex");
        skin = Material::Create("Skin", shader.get());
        steel = Material::Create("Steel", shader.get());
        // Skin stays at 0 while Steel gets 8, so a test can tell a blend from each material's own
        // value from a blend with a common start.
        steel->SetFloat("_Value", 8.0f);
        glow = Material::Create("Glow", shader.get());
        root = SceneObject::Create("a");
        SceneObject* model = SceneObject::Create("Model", root->transform());
        body = SceneObject::Create("Body", model->transform())->AddComponent<engine::SkinnedMeshRenderer>();
        body->sharedMaterials = {engine::Handle<Material>(skin.get())};
        weapon = SceneObject::Create("Weapon", model->transform())->AddComponent<engine::MeshRenderer>();
        weapon->sharedMaterials = {engine::Handle<Material>(steel.get())};
        actor = root->AddComponent<ActorCtrl>();
        ctrl = actor->MatCtrl();
    }
    // TearDown runs before the fixture's members are destroyed, so the world is reset while the
    // shader and materials still exist.
    void TearDown() override { engine::World::Reset(); }

    // Looks the slot up again on each call, since an operation may have put a different material
    // there; at() throws if the slot does not exist.
    static Material* Shown(engine::Renderer* r, size_t slot = 0) { return r->sharedMaterials.at(slot).Get(); }
    float BodyValue() const { return Shown(body)->GetFloat("_Value"); }
    float WeaponValue() const { return Shown(weapon)->GetFloat("_Value"); }

    // Declared before the materials and so destroyed after them: they were created with a raw
    // pointer to this shader.
    std::unique_ptr<engine::Shader> shader;
    std::unique_ptr<Material> skin, steel, glow;
    // The pointers from here on refer to objects of the scene; the fixture does not own them and
    // never deletes them.
    SceneObject* root = nullptr;
    engine::SkinnedMeshRenderer* body = nullptr;
    engine::MeshRenderer* weapon = nullptr;
    ActorCtrl* actor = nullptr;
    ActorMaterialCtrl* ctrl = nullptr;
};

TEST_F(MatCtrlTest, FloatOperationsBlendFromTheBeginValueOrEachMaterialsOwnAndCancelRestores) {
    const int32_t fromBegin = ctrl->GetPropOp("_Value", false, false, "");
    // A live operation has an id above 0. GetPropOp answers 0 when it cannot open one, while the
    // append and replace calls answer -1.
    ASSERT_GT(fromBegin, 0);
    // The target comes first and the begin value second: from 2 to 4 at factor 0.5 gives 2 + (4 -
    // 2) * 0.5 = 3 on both materials, whatever they held before.
    ctrl->InitPropOp(fromBegin, 4.0f, 2.0f);
    ctrl->ModifyProp(fromBegin, 0.5f);
    EXPECT_FLOAT_EQ(BodyValue(), 3.0f);
    EXPECT_FLOAT_EQ(WeaponValue(), 3.0f);
    ctrl->CancelPropOp(fromBegin);
    // Each material gets its own earlier value back, not the common begin value 2.
    EXPECT_FLOAT_EQ(BodyValue(), 0.0f);
    EXPECT_FLOAT_EQ(WeaponValue(), 8.0f);

    // Without a begin value each material starts from its own; factors clamp to 0..1.
    const int32_t own = ctrl->GetPropOp("_Value", false, false, "");
    ctrl->InitPropOp(own, 4.0f, std::nullopt, true);
    struct Case {
        float factor, body, weapon;
    };
    // With target 4 the body runs from 0 and the weapon from 8, so 0.5 gives 2 and 6. Factor -3
    // counts as 0 and 7 as 1. The second case also shows that the start is remembered: the weapon
    // stands at 6 by then and still returns to 8.
    for (const Case& c : {Case{0.5f, 2.0f, 6.0f}, Case{-3.0f, 0.0f, 8.0f}, Case{7.0f, 4.0f, 4.0f}}) {
        ctrl->ModifyProp(own, c.factor);
        EXPECT_FLOAT_EQ(BodyValue(), c.body) << c.factor;
        EXPECT_FLOAT_EQ(WeaponValue(), c.weapon) << c.factor;
    }
    ctrl->CancelPropOp(own);
    EXPECT_FLOAT_EQ(BodyValue(), 0.0f);
    EXPECT_FLOAT_EQ(WeaponValue(), 8.0f);
    // The template's materials were never touched: the operations work on the actor's copies.
    EXPECT_FLOAT_EQ(steel->GetFloat("_Value"), 8.0f);
    // The renderer shows a copy even after the cancel; cancelling restores values, not the shared
    // material.
    EXPECT_NE(Shown(weapon), steel.get());
}

TEST_F(MatCtrlTest, ColourVectorAndTextureOperations) {
    const int32_t tint = ctrl->GetPropOp("_Tint", true, false, "");  // skinned only: the body
    ctrl->InitPropOp(tint, engine::Color(1, 0, 0, 1));
    // Factor 2 is clamped to 1, so the colour lands exactly on the target and does not overshoot
    // it.
    ctrl->ModifyProp(tint, 2.0f);
    EXPECT_EQ(Shown(body)->GetColor("_Tint"), glm::vec4(1, 0, 0, 1));
    // The weapon is no skinned renderer and keeps the white that the shader's colour property
    // starts with.
    EXPECT_EQ(Shown(weapon)->GetColor("_Tint"), glm::vec4(1));

    // A gradient takes the place of the colour target.
    engine::Gradient gradient;
    // The colour keys run from black at 0 to red at 1 and the single alpha key holds 1, so
    // sampling at 0.25 gives a red of 0.25.
    gradient.SetKeys({{engine::Color(0, 0, 0, 1), 0.0f}, {engine::Color(1, 0, 0, 1), 1.0f}}, {{1.0f, 0.0f}});
    const int32_t ramp = ctrl->GetPropOp("_Tint", false, false, "Model/Weapon");
    ctrl->InitPropOp(ramp, gradient);
    ctrl->ModifyProp(ramp, 0.25f);
    EXPECT_FLOAT_EQ(Shown(weapon)->GetColor("_Tint").r, 0.25f);
    ctrl->CancelPropOp(ramp);
    EXPECT_EQ(Shown(weapon)->GetColor("_Tint"), glm::vec4(1));

    const int32_t dir = ctrl->GetPropOp("_Dir", false, false, "Model/Weapon");
    // Halfway from zero to (2, 4, 6, 8) is (1, 2, 3, 4): the blend works per component.
    ctrl->InitPropOp(dir, glm::vec4(2, 4, 6, 8), glm::vec4(0));
    ctrl->ModifyProp(dir, 0.5f);
    EXPECT_EQ(Shown(weapon)->GetVector("_Dir"), glm::vec4(1, 2, 3, 4));

    // This texture dies at the end of the test body, before TearDown. The cancel below takes it
    // off the material first.
    auto texture = std::make_unique<engine::Texture2D>("Rust", std::vector<uint8_t>{});
    const int32_t tex = ctrl->GetPropOp("_MainTex", false, false, "Model/Weapon");
    ctrl->InitPropOp(tex, texture.get());
    // Textures are not blended: the target is shown even at factor 0.
    ctrl->ModifyProp(tex, 0.0f);
    EXPECT_EQ(Shown(weapon)->GetTexture("_MainTex"), texture.get());
    ctrl->CancelPropOp(tex);
    EXPECT_EQ(Shown(weapon)->GetTexture("_MainTex"), nullptr);
}

TEST_F(MatCtrlTest, OverlappingOperationsComeBackToTheFirstValueOnlyWhenCancelledNewestFirst) {
    // An operation restores the value it found, so a remembers 8 and b remembers the 2 that a
    // wrote. Cancelling b and then a goes 5, 2, 8. Cancelling a first writes 8, and b then puts
    // its 2 on top.
    for (bool newestFirst : {true, false}) {
        const int32_t a = ctrl->GetPropOp("_Value", false, false, "Model/Weapon");
        ctrl->InitPropOp(a, 2.0f);
        ctrl->ModifyProp(a, 1.0f);
        const int32_t b = ctrl->GetPropOp("_Value", false, false, "Model/Weapon");
        ctrl->InitPropOp(b, 5.0f);
        ctrl->ModifyProp(b, 1.0f);
        ctrl->CancelPropOp(newestFirst ? b : a);
        ctrl->CancelPropOp(newestFirst ? a : b);
        EXPECT_FLOAT_EQ(WeaponValue(), newestFirst ? 8.0f : 2.0f) << newestFirst;
        // Sets the actor's copy to 8 again, so that a pass starts from the same value whatever
        // order the one before used.
        Shown(weapon)->SetFloat("_Value", 8.0f);
    }
}

TEST_F(MatCtrlTest, OperationsThatCannotBeOpenedAndIdsThatAreNotLive) {
    engine::ScopedLogCapture log;
    EXPECT_EQ(ctrl->GetPropOp("_Nothing", false, false, ""), 0);
    EXPECT_EQ(ctrl->GetPropOp("", false, false, ""), 0);
    // The filter picks the materials it returns true for. None is called x, so there is nothing to
    // operate on and no id is given.
    EXPECT_EQ(ctrl->GetPropOp("_Value", false, false, "", [](Material* m) { return m->name() == "x"; }), 0);
    EXPECT_EQ(ctrl->GetPropOp("_Value", false, false, "x"), 0);
    EXPECT_TRUE(log->Contains(engine::LogLevel::Error, "a上找不到名为x的节点!"));
    // The refused calls above have left no half-opened operation behind.
    EXPECT_EQ(ctrl->LiveOperationCount(), 0u);
    // Keywords are not checked against the shader.
    EXPECT_GT(ctrl->GetKeywordOp("_ANY_ON", false, "", false), 0);

    // Appends and replacements report failure with -1, unlike the 0 of GetPropOp.
    EXPECT_EQ(ctrl->AppendMaterial(nullptr, "", true, false, -1), -1);
    EXPECT_TRUE(log->Contains(engine::LogLevel::Error, "[ActorMaterialCtrl] Give a invalid material"));
    EXPECT_EQ(ctrl->ReplaceMaterial(nullptr, "", 0), -1);
    EXPECT_EQ(ctrl->AppendMaterial(glow.get(), "x", true, false, -1), -1);
    EXPECT_TRUE(log->Contains(engine::LogLevel::Error, "[ActorMaterialCtrl] Can`t find node:x"));
    // The node does have a MeshRenderer, but only skinned ones were asked for, so it is refused
    // although the message names both kinds.
    EXPECT_EQ(ctrl->AppendMaterial(glow.get(), "Model/Weapon", true, false, -1), -1);
    EXPECT_TRUE(
        log->Contains(engine::LogLevel::Error,
                      "[ActorMaterialCtrl] Can`t find SkinnedMeshRenderer or MeshRenderer on node:Model/Weapon"));

    // Operations derived from the failed append are refused and the -1 reaches nothing.
    EXPECT_EQ(ctrl->GetAppendPropOp(-1, "_Value"), -1);
    EXPECT_EQ(ctrl->GetReplaceKeywordOp(-1, "_ANY_ON"), -1);
    ctrl->InitPropOp(-1, 3.0f);
    ctrl->ModifyProp(-1, 1.0f);
    EXPECT_FLOAT_EQ(WeaponValue(), 8.0f);

    // Opened but never initialised: moving or cancelling it writes nothing.
    const int32_t texture = ctrl->GetPropOp("_MainTex", false, false, "");
    // White is put in after the operation was opened, as a marker: a cancel that wrote back the
    // empty texture from before would wipe it out.
    Shown(weapon)->SetTexture("_MainTex", engine::Handle<engine::Texture>(engine::WhiteTexture()));
    ctrl->ModifyProp(texture, 1.0f);
    ctrl->CancelPropOp(texture);
    EXPECT_EQ(Shown(weapon)->GetTexture("_MainTex"), engine::WhiteTexture());
    EXPECT_EQ(ctrl->LiveOperationCount(), 1u);  // the keyword operation
}

TEST_F(MatCtrlTest, EffectTypeStackShowsTheNewestAndLeavesATypeSetElsewhere) {
    // The default is what the actor falls back to once no type is left on the stack.
    actor->DefaultSpecialEffectType = CharacterSpecialEffectType::Evolve2;
    const int32_t a = ctrl->SetCharEffectType(CharacterSpecialEffectType::Dissolve);
    const int32_t b = ctrl->SetCharEffectType(CharacterSpecialEffectType::Hologram2);
    EXPECT_EQ(actor->SpecialEffect(), CharacterSpecialEffectType::Hologram2);
    EXPECT_TRUE(Shown(body)->IsKeywordEnabled("_HOLOGRAM2_ON"));
    // Taking out the older entry from underneath changes nothing visible, because the newer one is
    // still shown.
    ctrl->ResetCharEffectType(a);
    EXPECT_EQ(actor->SpecialEffect(), CharacterSpecialEffectType::Hologram2);
    ctrl->ResetCharEffectType(b);
    // Dissolve was removed before, so the fallback is the default type and not the entry that once
    // lay below.
    EXPECT_EQ(actor->SpecialEffect(), CharacterSpecialEffectType::Evolve2);
    ctrl->ResetCharEffectType(b);  // gone already
    EXPECT_EQ(actor->SpecialEffect(), CharacterSpecialEffectType::Evolve2);

    const int32_t c = ctrl->SetCharEffectType(CharacterSpecialEffectType::Dissolve);
    // This type is set on the actor directly, past the stack. Resetting c finds the actor showing
    // something other than c's Dissolve and leaves it alone.
    actor->SetSpecialEffect(CharacterSpecialEffectType::Hologram2);
    ctrl->ResetCharEffectType(c);
    EXPECT_EQ(actor->SpecialEffect(), CharacterSpecialEffectType::Hologram2);
}

TEST_F(MatCtrlTest, AppendedCopiesCarryTheirOwnOperationsUntilDestroyed) {
    // Index -1 puts the copy behind the existing materials, which is why it is looked up in slot 1
    // below.
    const int32_t append = ctrl->AppendMaterial(glow.get(), "", true, false, -1);
    ASSERT_GT(append, 0);
    // An empty path with skinned only takes the actor's whole renderer list, of any kind.
    ASSERT_EQ(weapon->sharedMaterials.size(), 2u);
    ASSERT_EQ(body->sharedMaterials.size(), 2u);
    // A raw pointer to the copy, valid only until DestroyAppend below.
    Material* copy = Shown(weapon, 1);
    EXPECT_NE(copy, glow.get());
    EXPECT_TRUE(actor->Collector()->IsAppendMat(copy));

    // An operation opened from the append id is limited to the copies which that append made.
    const int32_t op = ctrl->GetAppendPropOp(append, "_Value");
    ctrl->InitPropOp(op, 5.0f);
    ctrl->ModifyProp(op, 1.0f);
    EXPECT_FLOAT_EQ(copy->GetFloat("_Value"), 5.0f);
    EXPECT_FLOAT_EQ(WeaponValue(), 8.0f);  // the actor's own material is not among the copies

    ctrl->DestroyAppend(append);
    EXPECT_EQ(weapon->sharedMaterials.size(), 1u);
    EXPECT_EQ(body->sharedMaterials.size(), 1u);
    ctrl->ModifyProp(op, 0.0f);  // its materials are gone: nothing to reach
    ctrl->CancelPropOp(op);
    // The append id died with its copies, so no further operation can be derived from it.
    EXPECT_EQ(ctrl->GetAppendKeywordOp(append, "_ANY_ON"), -1);
}

TEST_F(MatCtrlTest, ReplacementsAreUndoneOnlyWithTheirSlot) {
    // The path names a parent node without a renderer of its own; the replacement reaches the
    // weapon below it.
    const int32_t first = ctrl->ReplaceMaterial(glow.get(), "Model", 0);
    const int32_t second = ctrl->ReplaceMaterial(glow.get(), "Model", 0);
    ASSERT_GT(first, 0);
    Material* top = Shown(weapon);
    EXPECT_TRUE(actor->Collector()->IsReplacedMat(top));
    // Writing through the second id changes the material on top, which proves that the newer
    // replacement is the visible one.
    const int32_t op = ctrl->GetReplacePropOp(second, "_Value");
    ctrl->InitPropOp(op, 3.0f);
    ctrl->ModifyProp(op, 1.0f);
    EXPECT_FLOAT_EQ(top->GetFloat("_Value"), 3.0f);

    // The older one first: the stack keeps showing the newer one.
    ctrl->CancelReplace(first, 0);
    EXPECT_EQ(Shown(weapon), top);
    // A wrong slot forgets the id and undoes nothing.
    ctrl->CancelReplace(second, 1);
    EXPECT_EQ(Shown(weapon), top);
    // The right slot no longer helps, because the call before already used up the id, so the
    // replacement stays until something else removes it.
    ctrl->CancelReplace(second, 0);
    EXPECT_EQ(Shown(weapon), top);

    // A node without renderers still yields an id.
    SceneObject::Create("Empty", root->transform());
    // A positive id therefore does not prove that any material was replaced.
    EXPECT_GT(ctrl->ReplaceMaterial(glow.get(), "Empty", 0), 0);
}

TEST_F(MatCtrlTest, ResetDropsEverythingBackToSharedAndIdsKeepRising) {
    actor->DefaultSpecialEffectType = CharacterSpecialEffectType::None;
    ctrl->SetCharEffectType(CharacterSpecialEffectType::Dissolve);
    ctrl->AppendMaterial(glow.get(), "", true, false, 0);
    const int32_t op = ctrl->GetPropOp("_Value", false, false, "");
    ctrl->InitPropOp(op, 1.0f);
    ctrl->ModifyProp(op, 1.0f);
    // Without copies at this point, the count of 0 after the reset would prove nothing.
    ASSERT_GT(Material::CopyCount(), 0u);
    actor->SetDitherOpacity(0.5f);

    actor->ResetEffect();
    EXPECT_EQ(ctrl->LiveOperationCount(), 0u);
    EXPECT_EQ(actor->SpecialEffect(), CharacterSpecialEffectType::None);
    // Compared by address: the renderer shows the shared material itself again, not a copy with
    // equal values.
    EXPECT_EQ(Shown(weapon), steel.get());
    EXPECT_EQ(body->sharedMaterials.size(), 1u);
    EXPECT_EQ(Material::CopyCount(), 0u);
    EXPECT_FLOAT_EQ(actor->DitherOpacity(), 1.0f);
    EXPECT_FLOAT_EQ(actor->SpecialEffectPercent(), 1.0f);

    ctrl->ModifyProp(op, 0.0f);
    EXPECT_FLOAT_EQ(steel->GetFloat("_Value"), 8.0f);
    // Numbering goes on after a reset, so an id kept from before cannot hit an operation opened
    // later.
    EXPECT_GT(ctrl->GetKeywordOp("_ANY_ON", false, "", false), op);
}

TEST_F(MatCtrlTest, KeywordOperationsRestoreEachMaterialsState) {
    const int32_t op = ctrl->GetKeywordOp("_GLOW_ON", false, "Model", false);
    // Switched on after the operation was opened but before it was initialised, and the cancel
    // still brings it back: the state to restore is not the one at opening.
    Shown(weapon)->EnableKeyword("_GLOW_ON");
    // The value given here is the state to apply, so this operation switches the keyword off. The
    // weapon goes on, off, on, while the body was off and stays off.
    ctrl->InitKeywordOp(op, false);
    ctrl->ModifyKeyword(op);
    EXPECT_FALSE(Shown(weapon)->IsKeywordEnabled("_GLOW_ON"));
    ctrl->CancelKeyword(op);
    EXPECT_TRUE(Shown(weapon)->IsKeywordEnabled("_GLOW_ON"));
    EXPECT_FALSE(Shown(body)->IsKeywordEnabled("_GLOW_ON"));
}

TEST_F(MatCtrlTest, ASpawnMakesNoCopies) {
    YarvGame::ConfigurableEnum names;
    names.Pairs = {{"Body", 0, 1}};
    actor->SetNodeNames(&names);
    actor->SetSpecialEffect(CharacterSpecialEffectType::Dissolve);
    // Drops the copies which setting the effect made, so the count below starts from none.
    actor->ResetEffect();
    // A marker value: the 0 expected at the end can only come from a write during Initialize or
    // OnUpdate.
    steel->SetFloat("_SpecialEffect", 9.0f);
    actor->Initialize(0, 1);
    actor->OnUpdate(0.016f);
    EXPECT_EQ(Material::CopyCount(), 0u);
    EXPECT_EQ(Shown(weapon), steel.get());
    // The spawn's reset to no effect landed on the template's own material.
    EXPECT_FLOAT_EQ(steel->GetFloat("_SpecialEffect"), 0.0f);
}

}  // namespace
