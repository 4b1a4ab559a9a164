/*
 * Exercises the effect controller and the effect property through small scenes built in memory.
 * The fixture hangs entries under one node of a model; the tests create, hide or remove effects by
 * type, pass time to the controller by hand, and look at the instances under that node. Removal
 * without the immediate flag hands an instance over to a timed fade, and its object goes when the
 * world ends the frame, so a test ends the frame before it expects a handle to be empty. The last
 * test needs no scene.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "actor/core/ResidentEffects.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/render/CameraRig.h"

namespace {

using namespace YarvGame::Actor;
using engine::Handle;
using engine::SceneObject;

class EffectTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::World::Reset();
        shader = engine::Shader::Create("Fx", {"UniversalForward"});
        // Alpha starts at 1, so during a fade the expected alpha equals the share of time left.
        // The other channels differ from it and from each other, so a fade that touched them would
        // show.
        shader->AddColor("_Color", glm::vec4(1, 0.5f, 0.25f, 1));
        material = engine::Material::Create("Glow", shader.get());
        aura = MakeTemplate("Aura");
        trail = MakeTemplate("Trail");
        model = SceneObject::Create("Model");
        hand = SceneObject::Create("Hand", model->transform());
    }
    void TearDown() override {
        // The controller goes while the world holding its instances still stands.
        ctrl.reset();
        engine::World::Reset();
    }

    // Both templates point at the one shared material, so a fade that wrote to it directly would
    // change the template and any other instance using it.
    SceneObject* MakeTemplate(const std::string& name) {
        SceneObject* t = SceneObject::CreateTemplate(name);
        t->AddComponent<engine::MeshRenderer>()->sharedMaterials = {Handle<engine::Material>(material.get())};
        return t;
    }
    // The node is the hand in each entry, so LiveInstances sees what any of them creates. Offset,
    // rotation, scale and time keep their defaults unless the test sets them.
    std::shared_ptr<SpecialEffect> Entry(SceneObject* effect, SpecialEffectType type) {
        auto e = std::make_shared<SpecialEffect>();
        e->node = Handle<engine::Transform>(hand->transform());
        e->effect = Handle<SceneObject>(effect);
        e->type = type;
        return e;
    }
    // Instances under the node that are not being destroyed.
    size_t LiveInstances() const {
        // An object marked for destruction stays a child until the frame ends, so childCount alone
        // would be too high before EndFrame.
        size_t n = 0;
        for (size_t i = 0; i < hand->transform()->childCount(); ++i)
            if (!hand->transform()->GetChild(i)->sceneObject()->IsDestroyPending()) ++n;
        return n;
    }
    static void EndFrame() { engine::World::Get().EndFrame(); }

    std::unique_ptr<engine::Shader> shader;
    // Declared after the shader it refers to, so it is destroyed before it.
    std::unique_ptr<engine::Material> material;
    SceneObject* aura = nullptr;
    SceneObject* trail = nullptr;
    SceneObject* model = nullptr;
    SceneObject* hand = nullptr;
    std::unique_ptr<SpecialEffectCtrl> ctrl = std::make_unique<SpecialEffectCtrl>();
};

TEST_F(EffectTest, ATypeIsCreatedOnceAndTheWalkStopsAtAnEntryAlreadyThere) {
    SpecialEffectCtrl::EffectList list{Entry(aura, SpecialEffectType::Special1),
                                       Entry(trail, SpecialEffectType::Common)};
    ctrl->CreateSpecialEffect(&list, SpecialEffectType::Special1);
    ctrl->CreateSpecialEffect(&list, SpecialEffectType::Special1);
    EXPECT_EQ(LiveInstances(), 1u);
    EXPECT_EQ(list[0]->instanceEffect->transform()->parent(), hand->transform());
    // The list holds both types, but a call creates just the entries of the type it was given.
    EXPECT_FALSE(list[1]->instanceEffect);

    // Matching entries A, A, B: the second A stops the walk, so B is never made.
    auto a = Entry(aura, SpecialEffectType::Special2);
    auto b = Entry(trail, SpecialEffectType::Special2);
    SpecialEffectCtrl::EffectList aab{a, a, b};
    ctrl->CreateSpecialEffect(&aab, SpecialEffectType::Special2);
    EXPECT_EQ(ctrl->specialEffectDict().at(SpecialEffectType::Special2).size(), 1u);
    EXPECT_TRUE(a->instanceEffect);
    EXPECT_FALSE(b->instanceEffect);
    // Entries without a node or template are skipped; an empty list does nothing.
    auto bare = Entry(aura, SpecialEffectType::Special4);
    bare->node = nullptr;
    SpecialEffectCtrl::EffectList skipped{bare}, none;
    ctrl->CreateSpecialEffect(&skipped, SpecialEffectType::Special4);
    ctrl->CreateSpecialEffect(&none, SpecialEffectType::Special4);
    ctrl->CreateSpecialEffect(nullptr, SpecialEffectType::Special4);
    // Not even an empty record is left for a type that produced no instance.
    EXPECT_EQ(ctrl->specialEffectDict().count(SpecialEffectType::Special4), 0u);
}

TEST_F(EffectTest, PlacementAndAZeroScaleThatMeansOne) {
    auto e = Entry(aura, SpecialEffectType::Common);
    e->offsetPosition = {0, 1, 0};
    e->rotation = {0, 90, 0};
    e->scale = {0, 0, 0};
    SpecialEffectCtrl::EffectList list{e};
    ctrl->CreateSpecialEffect(&list, SpecialEffectType::Common);
    engine::Transform* t = list[0]->instanceEffect->transform();
    EXPECT_EQ(t->localPosition(), glm::vec3(0, 1, 0));
    EXPECT_EQ(t->localScale(), glm::vec3(1, 1, 1));
    EXPECT_NEAR(t->localEulerAngles().y, 90.0f, 1e-3f);
    // Nothing here sets the time, so 0.7 s is what a new entry brings; the step lengths in the
    // fade tests are chosen against it.
    EXPECT_FLOAT_EQ(list[0]->remainTime, 0.7f);
}

TEST_F(EffectTest, ARemovedEffectFadesItsColourAndGoesTheFrameAfterItsTime) {
    SpecialEffectCtrl::EffectList list{Entry(aura, SpecialEffectType::Common)};
    ctrl->CreateSpecialEffect(&list, SpecialEffectType::Common);
    // Kept apart from the entry, so the instance can still be followed after its removal.
    Handle<SceneObject> instance = list[0]->instanceEffect;
    ctrl->DestorySpecialEffect(SpecialEffectType::Common, false);
    // A removed effect leaves the dictionary at once and is counted as fading until its time has
    // run out.
    EXPECT_TRUE(ctrl->specialEffectDict().empty());
    ASSERT_EQ(ctrl->fadingCount(), 1u);

    auto* r = instance->GetComponent<engine::MeshRenderer>();
    // After 0.35 s of 0.7 s half the time is left, giving alpha 0.5; the second step leaves
    // exactly 0, giving alpha 0.
    const float steps[] = {0.35f, 0.35f};
    const float alphas[] = {0.5f, 0.0f};
    for (int i = 0; i < 2; ++i) {
        ctrl->OnUpdate(steps[i]);
        EXPECT_NEAR(r->sharedMaterials[0]->GetColor("_Color").a, alphas[i], 1e-4f);
    }
    // The colour's other channels stay, and the template's material is untouched.
    EXPECT_FLOAT_EQ(r->sharedMaterials[0]->GetColor("_Color").g, 0.5f);
    EXPECT_FLOAT_EQ(material->GetColor("_Color").a, 1.0f);
    // With exactly 0 s left the instance still lives; it takes a further step, however short, to
    // go below zero and remove it.
    EXPECT_TRUE(instance);
    ctrl->OnUpdate(0.01f);
    EndFrame();
    EXPECT_FALSE(instance);
    EXPECT_EQ(ctrl->fadingCount(), 0u);
    // The fade works on material copies, and these must be released along with the instance.
    EXPECT_EQ(engine::Material::CopyCount(), 0u);
}

TEST_F(EffectTest, AHiddenFadingEffectCollectsNoMaterialsAndJustGoes) {
    SpecialEffectCtrl::EffectList list{Entry(aura, SpecialEffectType::Common)};
    ctrl->CreateSpecialEffect(&list, SpecialEffectType::Common);
    Handle<SceneObject> instance = list[0]->instanceEffect;
    // Hidden before its removal, so the fade starts on an inactive object.
    ctrl->SetEffectVisible(SpecialEffectType::Common, false);
    EXPECT_FALSE(instance->activeSelf());
    ctrl->DestorySpecialEffect(SpecialEffectType::Common, false);
    ctrl->OnUpdate(0.5f);
    EXPECT_EQ(engine::Material::CopyCount(), 0u);
    // Showing a removed type does nothing.
    ctrl->SetEffectVisible(SpecialEffectType::Common, true);
    EXPECT_FALSE(instance->activeSelf());
    // 0.5 s and 0.3 s make 0.8 s, past the 0.7 s, so this single update ends the fade without an
    // extra step.
    ctrl->OnUpdate(0.3f);
    EndFrame();
    EXPECT_FALSE(instance);
}

TEST_F(EffectTest, AnEntryMadeAgainWhileItFadesKeepsBothInstances) {
    SpecialEffectCtrl::EffectList list{Entry(aura, SpecialEffectType::Common)};
    ctrl->CreateSpecialEffect(&list, SpecialEffectType::Common);
    Handle<SceneObject> old = list[0]->instanceEffect;
    ctrl->DestorySpecialEffect(SpecialEffectType::Common, false);
    // Half of the fade is over: the old instance has 0.35 s left when the entry is created again.
    ctrl->OnUpdate(0.35f);
    ctrl->CreateSpecialEffect(&list, SpecialEffectType::Common);
    Handle<SceneObject> fresh = list[0]->instanceEffect;
    ASSERT_TRUE(fresh);
    EXPECT_NE(fresh, old);
    // Longer than the 0.35 s left to the old instance. The new one is not fading, so the same step
    // leaves it alone.
    ctrl->OnUpdate(0.5f);
    EndFrame();
    // The old one finished its fade and went; the new one stays, at full colour.
    EXPECT_FALSE(old);
    EXPECT_TRUE(fresh);
    EXPECT_FLOAT_EQ(fresh->GetComponent<engine::MeshRenderer>()->sharedMaterials[0]->GetColor("_Color").a, 1.0f);
}

TEST_F(EffectTest, RemovingAllAtOnceTakesTheFadingOnesToo) {
    SpecialEffectCtrl::EffectList list{Entry(aura, SpecialEffectType::Common),
                                       Entry(trail, SpecialEffectType::Special3)};
    ctrl->CreateSpecialEffect(&list, SpecialEffectType::Common);
    ctrl->CreateSpecialEffect(&list, SpecialEffectType::Special3);
    // One effect is now fading and the other still in the dictionary, so the removal below has to
    // reach both places.
    ctrl->DestorySpecialEffect(SpecialEffectType::Common, false);
    ctrl->OnUpdate(0.1f);
    ctrl->DestoryAllSpecialEffect(true);
    EndFrame();
    EXPECT_EQ(hand->transform()->childCount(), 0u);
    EXPECT_EQ(ctrl->fadingCount(), 0u);
    EXPECT_TRUE(ctrl->specialEffectDict().empty());
    // The entry's own handle is empty as well, so the entry does not keep pointing at a destroyed
    // instance.
    EXPECT_FALSE(list[1]->instanceEffect);
}

TEST(EffectPropertyTest, DirtyRules) {
    engine::ScopedLogCapture log;
    EXPECT_FALSE(EffectProperty(PropType::FLOAT, "_A", 0.0f).Dirty);
    EXPECT_TRUE(EffectProperty(PropType::FLOAT, "_A", 0.5f).Dirty);
    EXPECT_FALSE(EffectProperty(PropType::VECTOR, "_V", glm::vec4(0.0f)).Dirty);
    // 1e-3 counts as different from zero, while the 1e-6 used further down does not.
    EXPECT_TRUE(EffectProperty(PropType::VECTOR, "_V", glm::vec4(1e-3f)).Dirty);
    // A texture property starts dirty even with a null texture, unlike a zero number or vector.
    EXPECT_TRUE(EffectProperty(PropType::TEXTURE, "_T", static_cast<engine::Texture*>(nullptr)).Dirty);

    EffectProperty p(PropType::FLOAT, "_A", 0.0f);
    p.SetFloatValue(0.0f);
    EXPECT_FALSE(p.Dirty);
    p.SetFloatValue(1.0f);
    EXPECT_TRUE(p.Dirty);
    // Cleared by hand, so the next check shows the effect of the vector setter alone.
    p.Dirty = false;
    p.SetVectorValue(glm::vec4(1e-6f));  // within the engine's vector equality
    EXPECT_FALSE(p.Dirty);
    // Setting a texture marks the property dirty without comparing: null is set here where no
    // texture was before.
    p.SetTextureValue(nullptr);
    EXPECT_TRUE(p.Dirty);

    // A value outside the known types leaves the property not dirty although 1.0 is not zero, and
    // is reported as a warning instead of being raised.
    EffectProperty bad(static_cast<PropType>(7), "_X", 1.0f);
    EXPECT_FALSE(bad.Dirty);
    EXPECT_TRUE(log->Contains(engine::LogLevel::Warning, "该特效属性值的类型不存在！"));
}

}  // namespace
