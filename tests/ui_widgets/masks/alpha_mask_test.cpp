/*
 * Exercises alpha masking of UI content through a small scene that each test builds from
 * rectangles, images, labels and particle renderers. A mask hands out a copy of a source material
 * with the mask keyword and parameters set, and the checks compare handles with the source
 * material to tell masked from restored. Some tests ask the mask for copies directly, while others
 * activate an item under it and let the item register its content. Frames are stepped by hand
 * wherever a delay or a recomputation has to happen.
 */
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>

#include "engine/assets/AssetTypes.h"
#include "engine/core/Player.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/time/Time.h"
#include "engine/ui/Graphic.h"
#include "engine/log/Log.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "tests/support/ManualClock.h"
#include "ui/root/UITools.h"
#include "ui_widgets/masks/AlphaMask.h"

namespace {

using engine::SceneObject;
using YarvGame::UI::ParticleSystemMask;
using YarvGame::UI::UIAlphaMask;
using YarvGame::UI::UIAlphaMaskItem;

// Resets the world around each test and supplies one source material whose shader declares the
// mask's texture, vector and float properties. Tests compare against this material by pointer, so
// "restored" means the very same object and not an equal one.
class AlphaMaskTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::World::Reset();
        shader = engine::Shader::Create("UI/Masked", {""});
        shader->AddTexture(UIAlphaMask::TexProperty)
            .AddVector(UIAlphaMask::RangeProperty)
            .AddVector(UIAlphaMask::UVLimitProperty)
            .AddFloat(UIAlphaMask::ScaleXProperty)
            .AddFloat(UIAlphaMask::ScaleYProperty);
        material = engine::Material::Create("ui", shader.get());
    }
    // Runs before the fixture's members are destroyed, so the world is reset while the source
    // material and its shader still exist.
    void TearDown() override { engine::World::Reset(); }

    // A rectangle of the given size centred at `at` (world units equal local ones at the root).
    static SceneObject* Rect(const std::string& name, glm::vec2 size, glm::vec2 at = {0, 0},
                             SceneObject* parent = nullptr) {
        auto* go = SceneObject::Create(name, parent ? parent->transform() : nullptr);
        // The 0.5 vectors keep the rectangle centred, so its lower-left corner lies at `at` minus
        // half the size: (50, 20) with size 200x100 gives (-50, -30). Expected mask ranges are
        // written as that corner followed by width and height.
        go->AddComponent<engine::RectTransform>()->Set(glm::vec2(0.5f), glm::vec2(0.5f), glm::vec2(0.5f), at, size);
        return go;
    }
    // Passing a null material is a case of its own: the image then has no material to go back to,
    // and restoring must leave it null again.
    static engine::UiImage* Image(SceneObject* parent, engine::Material* m) {
        auto* img = Rect("Image", {10, 10}, {0, 0}, parent)->AddComponent<engine::UiImage>();
        img->material = engine::Handle<engine::Material>(m);
        return img;
    }

    // Members are destroyed in reverse order, so the material goes before the shader it was
    // created from. Keep this order.
    std::unique_ptr<engine::Shader> shader;
    std::unique_ptr<engine::Material> material;
    testsupport::ScopedManualClock clock;
};

TEST_F(AlphaMaskTest, ImagesOfOneMaterialShareOneMaskedCopyWithTheParameters) {
    auto tex = std::make_unique<engine::PixelTexture>("mask", 128, 128);
    auto* root = Rect("Mask", {200, 100}, {50, 20});
    auto* mask = root->AddComponent<UIAlphaMask>();
    mask->MaskTex = engine::Handle<engine::Texture>(tex.get());
    engine::UiImage* a = Image(root, material.get());
    engine::UiImage* b = Image(root, material.get());
    // Two graphics with the same source material must get the same pointer back. The copy is
    // looked up by source and not by graphic, which is why the mask's count stays at 1.
    engine::Material* copyA = mask->GenMaterial(a->material.Get(), a);
    engine::Material* copyB = mask->GenMaterial(b->material.Get(), b);
    ASSERT_NE(copyA, nullptr);
    EXPECT_EQ(copyA, copyB);
    EXPECT_NE(copyA, material.get());
    EXPECT_EQ(mask->copyCount(), 1u);
    EXPECT_TRUE(copyA->IsKeywordEnabled(UIAlphaMask::Keyword));
    EXPECT_EQ(copyA->GetTexture(UIAlphaMask::TexProperty), tex.get());
    EXPECT_EQ(copyA->GetVector(UIAlphaMask::RangeProperty), glm::vec4(-50, -30, 200, 100));
    EXPECT_EQ(copyA->GetVector(UIAlphaMask::UVLimitProperty), glm::vec4(0, 1, 0, 1));
    // The scale is rectangle size over texture size, but at least 1. Across, 200 / 128 = 1.5625;
    // down, 100 / 128 is below 1, so it stays 1.0.
    EXPECT_FLOAT_EQ(copyA->GetFloat(UIAlphaMask::ScaleXProperty), 1.5625f);
    EXPECT_FLOAT_EQ(copyA->GetFloat(UIAlphaMask::ScaleYProperty), 1.0f);
    EXPECT_FALSE(material->IsKeywordEnabled(UIAlphaMask::Keyword)) << "the source is untouched";

    // A larger texture: no scaling up.
    auto big = std::make_unique<engine::PixelTexture>("big", 512, 512);
    mask->MaskTex = engine::Handle<engine::Texture>(big.get());
    root->transform()->SetPosition({51, 20, 0});
    // The copy is updated in place during a frame, so the pointer taken earlier shows the new
    // values. With the 512 texture 200 / 512 falls below 1 and the scale becomes 1.0; the move by
    // one unit shifts the left edge from -50 to -49.
    engine::Player::Step(0.02f);
    EXPECT_FLOAT_EQ(copyA->GetFloat(UIAlphaMask::ScaleXProperty), 1.0f);
    EXPECT_EQ(copyA->GetVector(UIAlphaMask::RangeProperty), glm::vec4(-49, -30, 200, 100)) << "moved: recomputed";

    // Destroying the mask frees its copy.
    size_t copies = engine::Material::CopyCount();
    // The total is compared as a difference, so copies that exist for other reasons do not disturb
    // the check.
    engine::DestroyImmediate(root);
    EXPECT_EQ(engine::Material::CopyCount(), copies - 1);
}

TEST_F(AlphaMaskTest, ANestedMaskIsClippedByItsEnabledOuterMask) {
    auto* outer = Rect("Outer", {100, 100});
    outer->AddComponent<UIAlphaMask>();
    struct Case {
        // The outer mask spans -50 to 50 on both axes. An inner one at x = 50 spans 0 to 100, so
        // the overlap starts at 0 and is 50 wide and 100 high. At x = 300 it spans 250 to 350 and
        // misses the outer one, which yields the special range instead of an empty rectangle.
        glm::vec2 at;
        glm::vec4 range;
    } cases[] = {{{50, 0}, {0, -50, 50, 100}}, {{300, 0}, UIAlphaMask::NoIntersectionRange}};
    for (const Case& c : cases) {
        auto* inner = Rect("Inner", {100, 100}, c.at, outer)->AddComponent<UIAlphaMask>();
        // Called for its effect on maskRange(); the returned copy is not needed. The inner mask of
        // the first case stays in the scene, but as a sibling of the second it is no ancestor and
        // does not clip it.
        inner->GenMaterial(material.get(), static_cast<engine::Graphic*>(nullptr));
        EXPECT_EQ(inner->maskRange(), c.range) << c.at.x;
    }
    EXPECT_EQ(UIAlphaMask::NoIntersectionRange,
              glm::vec4(0, 0, std::numeric_limits<float>::max(), std::numeric_limits<float>::max()));
}

TEST_F(AlphaMaskTest, DisablingRestoresEveryGraphicAndADefaultOneToNone) {
    auto* root = Rect("Mask", {100, 100});
    auto* mask = root->AddComponent<UIAlphaMask>();
    engine::UiImage* own = Image(root, material.get());
    engine::UiImage* plain = Image(root, nullptr);
    own->material = engine::Handle<engine::Material>(mask->GenMaterial(own->material.Get(), own));
    // The image has no material of its own, so the source comes from materialForRendering().
    // Disabling must still put back null and not that fallback, so the mask has to tell the two
    // situations apart.
    plain->material = engine::Handle<engine::Material>(mask->GenMaterial(plain->materialForRendering(), plain));
    ASSERT_NE(plain->material.Get(), nullptr);
    EXPECT_TRUE(plain->material->IsKeywordEnabled(UIAlphaMask::Keyword));
    mask->SetEnabled(false);
    EXPECT_EQ(own->material.Get(), material.get());
    EXPECT_EQ(plain->material.Get(), nullptr);
}

TEST_F(AlphaMaskTest, GreyingAnImageThroughTheUiToolsMasksOnlyGraphicsUnderTheMask) {
    auto* root = Rect("Mask", {100, 100});
    auto* mask = root->AddComponent<UIAlphaMask>();
    engine::UiImage* inside = Image(root, nullptr);
    engine::UiImage* outside = Image(nullptr, nullptr);
    // Both images get the same call with the same mask; they differ only in their parent. The one
    // outside the mask's hierarchy must keep its null material.
    YarvGame::UITools::SetImageGray(inside, false, mask);
    YarvGame::UITools::SetImageGray(outside, false, mask);
    ASSERT_NE(inside->material.Get(), nullptr);
    EXPECT_TRUE(inside->material->IsKeywordEnabled(UIAlphaMask::Keyword));
    EXPECT_EQ(outside->material.Get(), nullptr);
    mask->ResetGraphMat(inside);
    EXPECT_EQ(inside->material.Get(), nullptr);
}

TEST_F(AlphaMaskTest, AnItemRegistersItsContentAfterADelayAndUnregistersWhenDisabled) {
    auto* root = Rect("Mask", {100, 100});
    auto* mask = root->AddComponent<UIAlphaMask>();
    auto* itemGo = Rect("Item", {10, 10}, {0, 0}, root);
    // The object is inactive while it is put together, so that activating it later enables the
    // item with its image and particle renderer already in place.
    itemGo->SetActive(false);
    auto* item = itemGo->AddComponent<UIAlphaMaskItem>();
    engine::UiImage* img = Image(itemGo, material.get());
    auto* fx = SceneObject::Create("Fx", itemGo->transform());
    fx->AddComponent<engine::ParticleSystem>();
    auto* renderer = fx->AddComponent<engine::ParticleSystemRenderer>();
    renderer->sharedMaterials = {engine::Handle<engine::Material>(material.get())};

    itemGo->SetActive(true);
    EXPECT_EQ(img->material.Get(), material.get());
    engine::Player::Step(0.03f);
    EXPECT_EQ(img->material.Get(), material.get()) << "not yet";
    // The two steps add up to 0.06, past the delay that 0.03 did not reach. The zero step then
    // runs one more frame without moving time.
    engine::Player::Step(0.03f);
    engine::Player::Step(0.0f);
    EXPECT_EQ(item->mask(), mask);
    ASSERT_NE(img->material.Get(), material.get());
    EXPECT_TRUE(img->material->IsKeywordEnabled(UIAlphaMask::Keyword));
    EXPECT_TRUE(renderer->materials()[0]->IsKeywordEnabled(UIAlphaMask::Keyword));

    // Deactivating restores at once, with no frame stepped. The renderer is checked by keyword and
    // not by pointer.
    itemGo->SetActive(false);
    EXPECT_EQ(img->material.Get(), material.get());
    EXPECT_FALSE(renderer->materials()[0]->IsKeywordEnabled(UIAlphaMask::Keyword));

    item->DelayEnableRefresh = false;
    itemGo->SetActive(true);
    EXPECT_NE(img->material.Get(), material.get()) << "at once without the delay";
}

// A particle mask clips its range against the outer one as a UI mask does: 0 to 50 across and -50
// to 50 up. Refreshing and toggling it must leave the renderer's shared material in place and free
// of keywords.
TEST_F(AlphaMaskTest, AParticleMaskWorksOutItsClippedRangeAndChangesNoMaterial) {
    auto* outer = Rect("Outer", {100, 100});
    outer->AddComponent<ParticleSystemMask>();
    auto* innerGo = Rect("Inner", {100, 100}, {50, 0}, outer);
    auto* inner = innerGo->AddComponent<ParticleSystemMask>();
    auto* fx = SceneObject::Create("Fx", innerGo->transform());
    auto* renderer = fx->AddComponent<engine::ParticleSystemRenderer>();
    renderer->sharedMaterials = {engine::Handle<engine::Material>(material.get())};
    engine::Player::Step(0.02f);
    EXPECT_EQ(inner->maskRange(), glm::vec4(0, -50, 50, 100));
    inner->RefreshMask();
    inner->SetEnabled(false);
    inner->SetEnabled(true);
    EXPECT_EQ(renderer->sharedMaterials[0].Get(), material.get());
    EXPECT_TRUE(material->shaderKeywords().empty());
}

TEST_F(AlphaMaskTest, LabelsAreMaskedThroughTheirFontMaterialAndRestoredWithIt) {
    auto* root = Rect("Mask", {100, 100});
    auto* mask = root->AddComponent<UIAlphaMask>();
    auto* itemGo = Rect("Item", {10, 10}, {0, 0}, root);
    itemGo->SetActive(false);
    auto* item = itemGo->AddComponent<UIAlphaMaskItem>();
    item->DelayEnableRefresh = false;
    auto* label = Rect("Name", {10, 10}, {0, 0}, itemGo)->AddComponent<engine::RichText>();
    label->fontSharedMaterial = engine::Handle<engine::Material>(material.get());
    engine::UiImage* img = Image(itemGo, material.get());

    itemGo->SetActive(true);
    // A label is masked by replacing fontSharedMaterial, whereas an image has its material
    // replaced. Both start from the same source here, so they end up with one common copy.
    engine::Material* copy = label->fontSharedMaterial.Get();
    ASSERT_NE(copy, material.get());
    EXPECT_TRUE(copy->IsKeywordEnabled(UIAlphaMask::Keyword));
    EXPECT_EQ(img->material.Get(), copy) << "one copy per source material, labels included";
    itemGo->SetActive(false);
    EXPECT_EQ(label->fontSharedMaterial.Get(), material.get());

    // Set by hand, a label needs a material; disabling the mask restores it too.
    engine::ScopedLogCapture log;
    mask->SetGraphicMaterial(label, nullptr);
    EXPECT_EQ(log->Count(engine::LogLevel::Error), 1u);
    EXPECT_EQ(label->fontSharedMaterial.Get(), material.get());
    // Masks the label and the image again, so that disabling the mask, with the item still active,
    // has something to restore.
    itemGo->SetActive(true);
    mask->SetEnabled(false);
    EXPECT_EQ(label->fontSharedMaterial.Get(), material.get());
    EXPECT_EQ(img->material.Get(), material.get());
}

// The label is created before the image and the particles. Its missing font material produces a
// warning and ends the registration there, so the content after it stays unmasked too.
TEST_F(AlphaMaskTest, AFirstLabelWithoutFontMaterialStopsTheItemsRegistration) {
    auto* root = Rect("Mask", {100, 100});
    root->AddComponent<UIAlphaMask>();
    auto* itemGo = Rect("Item", {10, 10}, {0, 0}, root);
    itemGo->SetActive(false);
    itemGo->AddComponent<UIAlphaMaskItem>()->DelayEnableRefresh = false;
    Rect("Title", {10, 10}, {0, 0}, itemGo)->AddComponent<engine::RichText>();
    engine::UiImage* img = Image(itemGo, material.get());
    auto* fx = SceneObject::Create("Fx", itemGo->transform());
    fx->AddComponent<engine::ParticleSystem>();
    auto* renderer = fx->AddComponent<engine::ParticleSystemRenderer>();
    renderer->sharedMaterials = {engine::Handle<engine::Material>(material.get())};

    // Must exist before the activation, because without the delay the warning is logged inside
    // SetActive.
    engine::ScopedLogCapture log;
    itemGo->SetActive(true);
    EXPECT_TRUE(log->Contains(engine::LogLevel::Warning, "UIAlphaMaskItem txt:Title fontSharedMaterial is null"));
    EXPECT_EQ(img->material.Get(), material.get());
    EXPECT_FALSE(renderer->materials()[0]->IsKeywordEnabled(UIAlphaMask::Keyword));
}

TEST_F(AlphaMaskTest, ARecordedSubMeshIsMaskedWhenItReportsAChange) {
    auto* root = Rect("Mask", {100, 100});
    root->AddComponent<UIAlphaMask>();
    auto* itemGo = Rect("Item", {10, 10}, {0, 0}, root);
    itemGo->SetActive(false);
    auto* item = itemGo->AddComponent<UIAlphaMaskItem>();
    item->DelayEnableRefresh = false;
    itemGo->SetActive(true);
    // Made after the item's refresh: its creation notice finds it unrecorded.
    auto* sub = Rect("Sprites", {10, 10}, {0, 0}, itemGo)->AddComponent<engine::RichTextSubMesh>();
    sub->sharedMaterial = engine::Handle<engine::Material>(material.get());
    auto* stray = Rect("Stray", {10, 10}, {0, 0}, root)->AddComponent<engine::RichTextSubMesh>();
    stray->sharedMaterial = engine::Handle<engine::Material>(material.get());
    EXPECT_EQ(sub->material.Get(), nullptr);

    // Masking a sub-mesh takes two steps: the refresh records it, and its next change notice makes
    // the item assign the masked material. The stray one lies under the mask but outside the item,
    // so its notice has no effect.
    item->Refresh();
    EXPECT_EQ(sub->material.Get(), nullptr) << "a refresh only records it";
    sub->NotifyChanged();
    stray->NotifyChanged();
    ASSERT_NE(sub->material.Get(), nullptr);
    EXPECT_TRUE(sub->material->IsKeywordEnabled(UIAlphaMask::Keyword));
    EXPECT_EQ(stray->material.Get(), nullptr) << "not recorded by the item";
    itemGo->SetActive(false);
    // Cleared by hand first, so a listener still attached would show itself by filling the
    // material again.
    sub->material = {};
    sub->NotifyChanged();
    EXPECT_EQ(sub->material.Get(), nullptr) << "a disabled item listens no more";
}

}  // namespace
