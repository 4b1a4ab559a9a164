/*
 * Checks how an actor passes its parameters on to the materials of its renderers. A value setter
 * such as the rim width only queues a write, and OnUpdate flushes the queue, while keywords and
 * effect types change the materials at once. Creating the actor and refreshing its parameters
 * write to the shared materials, whereas the setters make the actor switch to copies of its own.
 * For that reason the tests fetch the shown material after the call that creates the copy. The
 * remaining cases cover value lookup, bounds, destruction and access from Lua.
 */
#include <gtest/gtest.h>

#include <memory>

#include "actor/core/ActorCtrl.h"
#include "engine/script/LuaClass.h"
#include "engine/script/LuaState.h"
#include "engine/assets/AssetTypes.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/render/CameraRig.h"

using engine::Material;
using engine::SceneObject;
using YarvGame::Actor::ActorCtrl;
using YarvGame::Actor::CharacterSpecialEffectType;
using YarvGame::Actor::PropType;

namespace {

// Body shows Other and then First, Face shows Second. Other uses a shader that declares no
// properties and sits in front, so parameter code has to get past a material lacking what it looks
// for or writes.
class ActorParamsTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::World::Reset();
        shader = engine::Shader::Create("Char", {"UniversalForward"});
        // The blend, depth and TAA defaults differ from what the tests expect later, for example
        // _SrcBlend 5 against 1 and _TAAStencil 16 against 0, so a missing write cannot pass
        // unnoticed.
        shader->AddFloat("_ActorRimWidth")
            .AddFloat("_DitherOpacity", 1.0f)
            .AddFloat("_DissolvePercent", 1.0f)
            .AddFloat("_SpecialEffect")
            .AddFloat("_Mode")
            .AddInt("_SrcBlend", 5)
            .AddInt("_DstBlend", 10)
            .AddInt("_ZWrite", 0)
            .AddFloat("_SkipTAA", 0.0f)
            .AddInt("_TAAStencil", 16)
            .AddInt("_TAAStencilMask", 16)
            .AddInt("_TAAStencilPassOperate", 2)
            .AddColor("_ActorRimColor")
            .AddTexture("_MainTex");
        plain = engine::Shader::Create("Plain", {"UniversalForward"});
        first = Material::Create("First", shader.get());
        second = Material::Create("Second", shader.get());
        other = Material::Create("Other", plain.get());
        root = SceneObject::Create("a");
        SceneObject* model = SceneObject::Create("Model", root->transform());
        r1 = SceneObject::Create("Body", model->transform())->AddComponent<engine::MeshRenderer>();
        r1->sharedMaterials = {engine::Handle<Material>(other.get()), engine::Handle<Material>(first.get())};
        r2 = SceneObject::Create("Face", model->transform())->AddComponent<engine::MeshRenderer>();
        r2->sharedMaterials = {engine::Handle<Material>(second.get())};
        // Added last, because creation already refreshes the materials found on the renderers.
        actor = root->AddComponent<ActorCtrl>();
    }
    void TearDown() override { engine::World::Reset(); }

    // The shaders are declared before the materials and so outlive them on destruction.
    std::unique_ptr<engine::Shader> shader, plain;
    std::unique_ptr<Material> first, second, other;
    SceneObject* root = nullptr;
    engine::MeshRenderer* r1 = nullptr;
    engine::MeshRenderer* r2 = nullptr;
    ActorCtrl* actor = nullptr;
};

TEST_F(ActorParamsTest, CreationRefreshesTheSharedMaterialsWithoutCopies) {
    EXPECT_EQ(actor->Renderers().size(), 2u);
    // Same address as the original: the values checked below were written into the shared material
    // itself.
    EXPECT_EQ(r1->sharedMaterials[1].Get(), first.get());
    EXPECT_EQ(Material::CopyCount(), 0u);
    // allowSkipTAA is off: the refresh unmarks every material.
    EXPECT_EQ(first->GetFloat("_SkipTAA"), 1.0f);
    EXPECT_EQ(first->GetInt("_TAAStencil"), 0);
    EXPECT_EQ(second->GetInt("_TAAStencilPassOperate"), 0);
}

TEST_F(ActorParamsTest, WritesAreQueuedCoalescedAndFlushedOncePerFrame) {
    actor->SetRimWidth(0.1f);
    actor->SetRimWidth(0.2f);
    actor->SetRimWidth(0.3f);
    // The queue holds one entry per parameter, not per call, and a later value takes the place of
    // an earlier one: 0.1 and 0.2 are never written.
    EXPECT_EQ(actor->PendingWrites(), 1u);
    EXPECT_EQ(first->GetFloat("_ActorRimWidth"), 0.0f);  // nothing touched before the frame
    actor->OnUpdate(0.016f);
    EXPECT_EQ(actor->PendingWrites(), 0u);
    // Fetched after the update, because the flush is what puts the copy into the slot.
    Material* own = r1->sharedMaterials[1].Get();
    EXPECT_NE(own, first.get());  // outside shared mode the actor writes its own copies
    EXPECT_FLOAT_EQ(own->GetFloat("_ActorRimWidth"), 0.3f);
    EXPECT_FLOAT_EQ(actor->RimWidth(), 0.3f);

    // Percent already at 1: no noticeable change, nothing queued.
    actor->SetSpecialEffectPercent(1.0f);
    EXPECT_EQ(actor->PendingWrites(), 0u);
}

TEST_F(ActorParamsTest, DitherSwitchesItsKeywordAtOnceAndTheValueNextUnpausedFrame) {
    // Pausing stops OnUpdate from flushing, so the opacity stays queued while the keyword goes
    // through.
    actor->Pause(true);
    actor->SetDitherOpacity(0.5f);
    // The keyword switch has already made the copy by now, so this pointer stays the shown
    // material for the rest of the test.
    Material* own = r2->sharedMaterials[0].Get();
    EXPECT_TRUE(own->IsKeywordEnabled("_DITHER_FADEOUT"));
    actor->OnUpdate(0.016f);
    // Still the shader's default of 1, although a frame has passed.
    EXPECT_EQ(own->GetFloat("_DitherOpacity"), 1.0f);
    actor->Pause(false);
    actor->OnUpdate(0.016f);
    EXPECT_FLOAT_EQ(own->GetFloat("_DitherOpacity"), 0.5f);
    actor->SetDitherOpacity(1.0f);
    // Full opacity switches the keyword off without waiting for a frame.
    EXPECT_FALSE(own->IsKeywordEnabled("_DITHER_FADEOUT"));
}

TEST_F(ActorParamsTest, SpecialEffectTypesSwitchKeywordsAndRestoreOpaqueBlending) {
    // Only queued; no frame runs before the type changes below.
    actor->SetSpecialEffectPercent(0.2f);
    actor->SetSpecialEffect(CharacterSpecialEffectType::Dissolve);
    Material* own = r2->sharedMaterials[0].Get();
    EXPECT_TRUE(own->IsKeywordEnabled("_DISSOLVE_ON"));
    EXPECT_EQ(own->GetFloat("_SpecialEffect"), 4.0f);
    // _Mode is 0 here, so choosing an effect moves the material from 5, 10 and 0 to the opaque set
    // 1, 0 and 1.
    EXPECT_EQ(own->GetInt("_SrcBlend"), 1);
    EXPECT_EQ(own->GetInt("_DstBlend"), 0);
    EXPECT_EQ(own->GetInt("_ZWrite"), 1);

    // Back to None: the percent goes back to 1 through the queue, no effect keyword stays.
    actor->SetSpecialEffect(CharacterSpecialEffectType::None);
    EXPECT_FALSE(own->IsKeywordEnabled("_DISSOLVE_ON"));
    actor->OnUpdate(0.016f);
    // No update ran since 0.2 was queued, so this single flush has to end on the 1 queued by None
    // and not on the older value.
    EXPECT_EQ(own->GetFloat("_DissolvePercent"), 1.0f);

    // A blended material (_Mode 1) keeps its blending.
    own->SetFloat("_Mode", 1.0f);
    own->SetInt("_SrcBlend", 5);
    own->EnableKeyword("_ALPHABLEND_ON");
    // Set by hand so that the return to opaque further down has an override to clear.
    own->renderQueueOverride = 3000;
    actor->SetSpecialEffect(CharacterSpecialEffectType::Evolve2);
    EXPECT_TRUE(own->IsKeywordEnabled("_EVOLVE2_ON"));
    EXPECT_TRUE(own->IsKeywordEnabled("_ALPHABLEND_ON"));
    EXPECT_EQ(own->GetInt("_SrcBlend"), 5);
    // With _Mode back at 0 the next effect change treats the material as opaque again, dropping
    // the blend keyword and setting the queue override to -1.
    own->SetFloat("_Mode", 0.0f);
    actor->SetSpecialEffect(CharacterSpecialEffectType::Hologram2);
    EXPECT_FALSE(own->IsKeywordEnabled("_ALPHABLEND_ON"));
    EXPECT_EQ(own->renderQueueOverride, -1);

    // Evolve2 also reaches a material without "_SpecialEffect".
    auto bare = Material::Create("Bare", plain.get());
    // Called without an actor: the keyword is set even though the plain shader has no property to
    // store the type in.
    ActorCtrl::ApplySpecialEffect(bare.get(), CharacterSpecialEffectType::Evolve2);
    EXPECT_TRUE(bare->IsKeywordEnabled("_EVOLVE2_ON"));
}

TEST_F(ActorParamsTest, MaterialValuesEffectPropsAndBounds) {
    auto texture = std::make_unique<engine::Texture2D>("Skin", std::vector<uint8_t>{});
    second->SetTexture("_MainTex", engine::Handle<engine::Texture>(texture.get()));
    // Other lacks the property and First has no texture in it, so the value has to come from
    // Second, on the other renderer.
    auto found = actor->GetMaterialValue("_MainTex", PropType::TEXTURE);
    // Stops the test here if nothing was found, since the next line dereferences the result.
    ASSERT_TRUE(found);
    EXPECT_EQ(std::get<engine::Texture*>(*found), texture.get());
    EXPECT_FALSE(actor->GetMaterialValue("_Nothing", PropType::FLOAT));

    // A texture entry without its texture writes white.
    actor->EffectPropList.emplace_back(PropType::TEXTURE, "_MainTex", YarvGame::Actor::EffectProperty::Value{});
    // The refresh writes the entries straight to the shared materials, with no frame and no
    // copies.
    actor->RefreshMaterialParams();
    EXPECT_EQ(second->GetTexture("_MainTex"), engine::WhiteTexture());
    EXPECT_EQ(Material::CopyCount(), 0u);

    EXPECT_FLOAT_EQ(actor->GetCharacterBoundRadius(), 2.0f);
    root->transform()->SetLocalScale(glm::vec3(0.001f));
    // Scaling 2 by 0.001 would give 0.002; the actor answers 0.01 instead.
    EXPECT_FLOAT_EQ(actor->GetCharacterBoundRadius(), 0.01f);
}

TEST_F(ActorParamsTest, BoundCentreIsTheUnionOfRendererBoundsOrTheCustomNode) {
    r1->transform()->SetPosition({-2, 0, 0});
    r2->transform()->SetPosition({4, 2, 0});
    // The two bounds are equally large, so the centre of their union is midway between the
    // positions: (-2 + 4) / 2 = 1 and (0 + 2) / 2 = 1.
    EXPECT_EQ(actor->GetCharacterBoundCenter(), glm::vec3(1, 1, 0));
    SceneObject* centre = SceneObject::Create("Centre", root->transform());
    centre->transform()->SetPosition({0, 5, 0});
    actor->customCharacterBoundCenter = engine::Handle<engine::Transform>(centre->transform());
    EXPECT_EQ(actor->GetCharacterBoundCenter(), glm::vec3(1, 1, 0));  // only when asked for
    // Both the node and this flag are needed; the node alone was ignored above.
    actor->useCustomShadowBoundCenter = true;
    EXPECT_EQ(actor->GetCharacterBoundCenter(), glm::vec3(0, 5, 0));
}

TEST_F(ActorParamsTest, DestroyingTheActorDestroysItsCopiesOnly) {
    actor->SetRimWidth(0.5f);
    actor->OnUpdate(0.016f);
    // The flush must have made copies, or the count of 0 after destruction would say nothing.
    ASSERT_GT(Material::CopyCount(), 0u);
    // Takes the actor and its child nodes along, so root, r1, r2 and actor must not be used after
    // this.
    engine::DestroyImmediate(root);
    EXPECT_EQ(Material::CopyCount(), 0u);
    EXPECT_EQ(first->name(), "First");
    EXPECT_FALSE(first->IsDestroyed());
}

TEST_F(ActorParamsTest, ScriptsSetParametersAndReachNodesAndEffects) {
    YarvGame::ConfigurableEnum names;
    names.Pairs = {{"Body", 0, 1}};
    actor->SetNodeNames(&names);
    engine::LuaState lua;
    lua.PublishClasses();
    engine::LuaPush(lua.L(), actor);
    // Pops the actor pushed just before and binds it to the global name the script uses.
    lua_setglobal(lua.L(), "actor");
    // The script reads the opacity back before any frame has run and still gets 0.5: getters
    // answer with the value set, not with what the material holds.
    lua.DoString(R"lua(
        actor.DitherOpacity = 0.5
        actor.RimColor = Vector4.New(1, 0, 0, 1)
        root = actor:GetRoot(0).name
        actor:CreateSpecialEffect(SpecialEffectType.Special1)
        dither = actor.DitherOpacity
    )lua",
                 "fixture");
    EXPECT_FLOAT_EQ(static_cast<float>(lua.GetPath("dither").AsNumber()), 0.5f);
    EXPECT_EQ(actor->RimColor(), glm::vec4(1, 0, 0, 1));
    // One entry for the opacity and one for the rim colour; creating the effect adds none.
    EXPECT_EQ(actor->PendingWrites(), 2u);
    EXPECT_EQ(lua.GetPath("root").AsString(), "Body");
}

}  // namespace
