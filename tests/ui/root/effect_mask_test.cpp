// The effect clipping mask: stencil values per canvas, the mask image's one material copy, the particles'
// stencil test, the rectangle clip of nested sorting canvases and their removal without particles.

#include <memory>
#include <vector>

#include "engine/assets/AssetTypes.h"
#include "engine/core/SceneObject.h"
#include "engine/layers/LayerMask.h"
#include "engine/layers/SortingLayer.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Masks.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "assets/resource/LocalResources.h"
#include "host/views/LuaBehaviour.h"
#include "tests/ui/UiFixture.h"
#include "ui/root/SortingLayerController.h"
#include "ui/root/YarvEffectMask.h"

namespace {

using engine::Canvas;
using engine::SceneObject;
using YarvGame::SortingLayerController;
using YarvGame::YarvEffectMask;

// Provides a bag panel whose canvas sorts on the Panel layer at order 200, and a particle material
// that can hold stencil settings. The helpers build masks, particles and nested controllers
// beneath it. The fixture owns the shader and the material; renderers only get a handle.
class EffectMaskTest : public uitest::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // The layer table is static, so it is reset before use and again in TearDown. Panel must
        // be registered for the canvas below to name it.
        engine::SortingLayer::Reset();
        engine::SortingLayer::Add("Panel");
        BuildRoot();
        particleShader = engine::Shader::Create("Particles/Masked", {""});
        // The shader has to declare both floats, since they are what the tests read back from the
        // particle material.
        particleShader->AddFloat(YarvEffectMask::kStencilProperty).AddFloat(YarvEffectMask::kStencilCompProperty);
        particleMat = engine::Material::Create("fx", particleShader.get());
        bag = Node("BagPanel", YarvGame::UIManager::Root());
        auto* c = bag->AddComponent<Canvas>();
        c->sortingLayerName = "Panel";
        c->sortingOrder = 200;
    }
    void TearDown() override {
        // The scene is torn down while its sorting layers still exist; only then is the table
        // emptied.
        UiTest::TearDown();
        engine::SortingLayer::Reset();
    }

    // Anchors and pivot are all at the centre, so the position is the distance from the parent's
    // centre and the size is the real size.
    static SceneObject* Node(const char* name, engine::Transform* parent, glm::vec2 at = {0, 0},
                             glm::vec2 size = {100, 100}) {
        SceneObject* o = SceneObject::Create(name, parent);
        o->SetLayer(engine::LayerMask::NameToLayer("UI"));
        o->AddComponent<engine::RectTransform>()->Set(glm::vec2(0.5f), glm::vec2(0.5f), glm::vec2(0.5f), at, size);
        return o;
    }
    // Every particle system made here starts from the same fixture material. Adding one does not
    // notify a mask that is already active: a test either adds it before activating the mask or
    // asks for a pass afterwards.
    engine::ParticleSystem* Particles(SceneObject* parent) {
        SceneObject* fx = Node("Fx", parent->transform());
        auto* ps = fx->AddComponent<engine::ParticleSystem>();
        fx->AddComponent<engine::ParticleSystemRenderer>()->sharedMaterials = {
            engine::Handle<engine::Material>(particleMat.get())};
        return ps;
    }
    // Reads through materials(), not through the sharedMaterials list that the helper fills. It
    // takes the first entry, so the renderer must have at least one material.
    static engine::Material* MaterialOf(engine::ParticleSystem* ps) {
        return ps->sceneObject()->GetComponent<engine::ParticleSystemRenderer>()->materials().front().Get();
    }
    // A nested sorting controller with one image, its settings in place before it wakes.
    static SortingLayerController* Nested(SceneObject* parent, const char* name = "Nested") {
        SceneObject* o = Node(name, parent->transform());
        o->SetActive(false);
        o->AddComponent<SortingLayerController>();
        Node("Icon", o->transform())->AddComponent<engine::UiImage>();
        // Under an inactive mask this does not wake the controller yet, which leaves the test time
        // to change layerSettingType. Under an active mask it wakes here.
        o->SetActive(true);
        return o->GetComponent<SortingLayerController>();
    }
    // The mask on an object of the list, under the bag panel's canvas.
    YarvEffectMask* Mask(SceneObject* parent, bool active = true) {
        // The area is 300 x 200, the size the clip rectangle is checked against later. Pass active
        // as false to add children first, so that the pass run on activation finds them.
        SceneObject* o = Node("Viewport", parent->transform(), {10, 20}, {300, 200});
        o->SetActive(false);
        auto* m = o->AddComponent<YarvEffectMask>();
        o->SetActive(active);
        return m;
    }

    std::unique_ptr<engine::Shader> particleShader;
    std::unique_ptr<engine::Material> particleMat;
    SceneObject* bag = nullptr;
};

TEST_F(EffectMaskTest, CanvasesGetStencilSlotsInTheOrderSeenAndTheTableStartsOverBefore256) {
    // Each call makes a new canvas that stays in the scene, so no two calls can share a slot.
    auto canvas = [&] {
        SceneObject* o = SceneObject::Create("C");
        return o->AddComponent<Canvas>();
    };
    Canvas* a = canvas();
    Canvas* b = canvas();
    struct Step {
        Canvas* canvas;
        int offset;
        int expected;
    };
    // The value is twice the sum of slot and offset: a has slot 1, so it gives 2, and with offset
    // 3 it gives 2 * (1 + 3) = 8. Asking for a again returns its old slot, and a null canvas gives
    // 0.
    for (const Step& s : {Step{a, 0, 2}, Step{b, 0, 4}, Step{a, 0, 2}, Step{a, 3, 8}, Step{nullptr, 0, 0}})
        EXPECT_EQ(YarvEffectMask::StencilValueOf(s.canvas, s.offset), s.expected);

    // Canvases a and b hold slots 1 and 2, so this fills 3 to 127, and the last value is 254. An
    // ASSERT stops the loop at the first wrong slot, as the later ones would all be off as well.
    for (int slot = 3; slot <= 127; ++slot) ASSERT_EQ(YarvEffectMask::StencilValueOf(canvas(), 0), 2 * slot);
    EXPECT_EQ(YarvEffectMask::StencilValueOf(canvas(), 0), 2) << "the 128th canvas would reach 256";
    EXPECT_EQ(YarvEffectMask::StencilValueOf(a, 0), 4) << "an earlier canvas was forgotten: it gets a new slot";

    engine::Material* m = particleMat.get();
    YarvEffectMask::SetMatStencilValueByCanvas(m, b, 1);
    // The restart forgot b too. The new canvas has slot 1 and a has slot 2, so b now gets slot 3,
    // and offset 1 makes it 2 * (3 + 1) = 8.
    EXPECT_EQ(m->GetFloat(YarvEffectMask::kStencilProperty), 8.0f);
}

TEST_F(EffectMaskTest, APassGivesTheAreaAnUnhitImageWithTheStencilMaterialAndParticlesTheEqualTest) {
    SceneObject* list = Node("List", bag->transform());
    YarvEffectMask* mask = Mask(list, false);
    engine::ParticleSystem* ps = Particles(mask->sceneObject());
    // Activation runs the pass. The particles are already in place, so no further call is needed
    // for them.
    mask->sceneObject()->SetActive(true);

    // The mask has no canvas of its own, nor has the list, so the search upwards ends at the
    // panel's.
    EXPECT_EQ(mask->maskCanvas(), bag->GetComponent<Canvas>());
    auto* image = mask->sceneObject()->GetComponent<engine::UiImage>();
    ASSERT_NE(image, nullptr);
    // The added image covers the whole area and would otherwise take the clicks meant for the
    // content.
    EXPECT_FALSE(image->raycastTarget);
    engine::Material* copy = mask->maskMaterialCopy();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(image->material.Get(), copy);
    // The stencil value differs between canvases, so it is written to a copy. Writing it to the
    // loaded asset would change the value for other masks that use it.
    EXPECT_NE(copy, YarvGame::LocalResources::Load<engine::Material>(YarvEffectMask::kMaskMaterialPath));
    const float value = copy->GetFloat(YarvEffectMask::kStencilProperty);
    // Asking again is harmless: a canvas already in the table keeps its slot, so this is the value
    // the pass used.
    EXPECT_EQ(value, float(YarvEffectMask::StencilValueOf(bag->GetComponent<Canvas>(), 0)));

    ASSERT_NE(mask->rectMask2D.Get(), nullptr) << "a rectangle mask was added";
    EXPECT_EQ(mask->sceneObject()->GetComponent<engine::RectMask2D>(), mask->rectMask2D.Get());
    EXPECT_EQ(MaterialOf(ps)->GetFloat(YarvEffectMask::kStencilCompProperty), YarvEffectMask::kCompareEqual);
    // With the equal test and the same value as the mask image, particles are drawn only where
    // that image has marked the stencil.
    EXPECT_EQ(MaterialOf(ps)->GetFloat(YarvEffectMask::kStencilProperty), value);

    YarvEffectMask::ClearMatStencilValueByGo(mask->sceneObject());
    // Clearing goes back to a test that always passes with value 0, so the particles are no longer
    // limited to the area.
    EXPECT_EQ(MaterialOf(ps)->GetFloat(YarvEffectMask::kStencilCompProperty), YarvEffectMask::kCompareAlways);
    EXPECT_EQ(MaterialOf(ps)->GetFloat(YarvEffectMask::kStencilProperty), 0.0f);
}

TEST_F(EffectMaskTest, AMovedMaskKeepsOneMaterialCopyWhichGoesWithIt) {
    YarvEffectMask* mask = Mask(Node("List", bag->transform()));
    engine::Material* copy = mask->maskMaterialCopy();
    // Taken after the mask has made its copy, so the count includes it, and destroying the mask
    // must bring it down by exactly one.
    const size_t copies = engine::Material::CopyCount();
    for (int i = 0; i < 100; ++i) {
        // A real move in each frame gives the mask a reason to update. A new material per update
        // would show as up to 100 extra copies.
        mask->transform()->SetLocalPosition({float(i), 0, 0});
        Frame();
    }
    EXPECT_EQ(mask->maskMaterialCopy(), copy);
    EXPECT_EQ(engine::Material::CopyCount(), copies);
    engine::DestroyImmediate(mask->sceneObject());
    EXPECT_EQ(engine::Material::CopyCount(), copies - 1);
}

TEST_F(EffectMaskTest, NestedCanvasesAreRemovedWithoutParticlesAndComeBackWithThem) {
    SceneObject* list = Node("List", bag->transform());
    YarvEffectMask* mask = Mask(list, false);
    SortingLayerController* nested = Nested(mask->sceneObject());
    SortingLayerController* effect = Nested(mask->sceneObject(), "Effect");
    // Set while the mask is still inactive, so the controller wakes with this type already in
    // place.
    effect->layerSettingType = SortingLayerController::LayerSettingType::Effect;
    mask->sceneObject()->SetActive(true);
    Frame();
    EXPECT_EQ(nested->sceneObject()->GetComponent<Canvas>(), nullptr) << "no particles: the nested canvas goes";
    // The flag records that the canvas was taken away by the mask, which tells this case apart
    // from a controller that never had one.
    EXPECT_TRUE(nested->hasRemoveCanvas);

    Particles(mask->sceneObject());
    // Particles added after activation are not noticed by themselves; this call makes the mask
    // look again. The canvas then returns during the next Frame().
    mask->SetParticleClipByGO(mask->sceneObject());
    Frame();
    auto* canvas = nested->sceneObject()->GetComponent<Canvas>();
    ASSERT_NE(canvas, nullptr) << "restored by the controller's next application";
    // The restored canvas has the same order as the bag panel's, so the content does not jump in
    // front of or behind it.
    EXPECT_EQ(canvas->sortingOrder, 200);
}

TEST_F(EffectMaskTest, TheGraphicsOfNestedSortingCanvasesGetTheAreasRectangleClip) {
    YarvEffectMask* mask = Mask(Node("List", bag->transform()), false);
    SortingLayerController* nested = Nested(mask->sceneObject());
    SortingLayerController* effect = Nested(mask->sceneObject(), "Effect");
    effect->layerSettingType = SortingLayerController::LayerSettingType::Effect;
    // Particles are needed here: without them the mask would remove the nested canvas, as the test
    // above shows.
    Particles(mask->sceneObject());
    mask->sceneObject()->SetActive(true);
    Frame();
    // The clip is taken from the rectangle mask and compared as a whole, so the position must
    // match too and not just the size.
    const engine::Rect expected = mask->rectMask2D->canvasRect();
    EXPECT_NEAR(expected.width, 300.0f, 1e-3f);
    EXPECT_NEAR(expected.height, 200.0f, 1e-3f);
    auto* icon = nested->transform()->GetChild(0)->sceneObject()->GetComponent<engine::UiImage>();
    // Looked up as a component first, so that a missing renderer stops the test before the clip is
    // read.
    ASSERT_NE(icon->sceneObject()->GetComponent<engine::CanvasRenderer>(), nullptr);
    EXPECT_TRUE(icon->canvasRenderer()->hasRectClipping());
    EXPECT_EQ(icon->canvasRenderer()->clipRect(), expected);
    auto* effectIcon = effect->transform()->GetChild(0)->sceneObject()->GetComponent<engine::UiImage>();
    EXPECT_EQ(effectIcon->sceneObject()->GetComponent<engine::CanvasRenderer>(), nullptr)
        << "effect controllers are left alone";

    // Content added later: a controller mapped by hand, and a rich-text sub-mesh made under the mask.
    SortingLayerController* later = Nested(mask->sceneObject(), "Later");
    Frame();
    // This controller woke after the mask's pass, so its graphics are handed over explicitly.
    mask->SetImageClipByGO(later->sceneObject());
    auto* laterIcon = later->transform()->GetChild(0)->sceneObject()->GetComponent<engine::UiImage>();
    EXPECT_TRUE(laterIcon->canvasRenderer()->hasRectClipping());
    auto* sub = Node("TMP SubMeshUI", mask->transform())->AddComponent<engine::RichTextSubMesh>();
    // No call to the mask comes before this check: adding the sub-mesh below it is enough to get
    // the clip.
    EXPECT_TRUE(sub->canvasRenderer()->hasRectClipping());
    auto* outside = Node("Elsewhere", bag->transform())->AddComponent<engine::RichTextSubMesh>();
    EXPECT_EQ(outside->sceneObject()->GetComponent<engine::CanvasRenderer>(), nullptr);

    // A shadowed label's graphic moved in under the mask is clipped; one moved elsewhere is not.
    SceneObject* shadowed = Node("Shadowed", bag->transform());
    auto* shadowGraphic = shadowed->AddComponent<engine::UiImage>();
    shadowed->AddComponent<engine::DropShadow>();
    // Child 0 of the bag is the List, which is the mask's parent. The label is near the mask but
    // not under it, so it must stay without a renderer.
    shadowed->transform()->SetParent(bag->transform()->GetChild(0));
    EXPECT_EQ(shadowed->GetComponent<engine::CanvasRenderer>(), nullptr);
    shadowed->transform()->SetParent(nested->transform());
    // The nested controller is below the mask, and the clip is there as soon as the parent
    // changes, without a Frame().
    EXPECT_TRUE(shadowGraphic->canvasRenderer()->hasRectClipping());
}

TEST_F(EffectMaskTest, APanelSortingEventForAnAncestorPanelRunsAPass) {
    YarvEffectMask* mask = Mask(Node("List", bag->transform()));
    engine::Material* copy = mask->maskMaterialCopy();
    // Zero serves as a marker, because slots start at 1 and a pass therefore writes at least 2. If
    // it is still 0, no pass has run.
    copy->SetFloat(YarvEffectMask::kStencilProperty, 0.0f);
    // The test calls the listeners itself, as the event would. The mask gets both events and must
    // tell from the object passed whether it is one of its ancestors.
    for (auto& listener : LuaFramework::LuaBehaviour::onPanelSortingLayerChanged())
        listener(SceneObject::Create("OtherPanel"), "Panel", 1);
    EXPECT_EQ(copy->GetFloat(YarvEffectMask::kStencilProperty), 0.0f) << "another panel's event is not for it";
    for (auto& listener : LuaFramework::LuaBehaviour::onPanelSortingLayerChanged()) listener(bag, "Panel", 1);
    EXPECT_NE(copy->GetFloat(YarvEffectMask::kStencilProperty), 0.0f);
}

}  // namespace
