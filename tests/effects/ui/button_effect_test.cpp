// The button press effect: which template a button takes, where its nodes sit, and the press, drag and
// release sequence.

#include <memory>
#include <string>
#include <vector>

#include "effects/ui/UIButtonEffect.h"
#include "engine/assets/AssetTypes.h"
#include "engine/core/World.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Pointer.h"
#include "tests/effects/ui/EffectsFixture.h"

namespace {

using engine::SceneObject;
using YarvGame::Effects::UIButtonEffect;

constexpr const char* kLoop = "P_FX_UI_Btn_anniu_loop_01";
constexpr const char* kBlue = "P_FX_UI_Btn_anniu_once_01";
constexpr const char* kYellow = "P_FX_UI_Btn_anniu_once_02";

// MakeButton builds a button and delivers its templates, engine::Pointer plays the gestures, and
// Shown reports which template's copy is visible under a node. `button` and `image` refer to the
// latest button made, so a test that needs a second one destroys the first before making it.
class ButtonEffectTest : public fxtest::EffectsTest {
protected:
    void SetUp() override {
        fxtest::EffectsTest::SetUp();
        AddEffectTemplate(kLoop);
        AddEffectTemplate(kBlue);
        AddEffectTemplate(kYellow);
        // The two materials differ only in their names, and both have empty data.
        gray = std::make_unique<engine::Material>("DefaultGray", std::vector<uint8_t>{});
        plain = std::make_unique<engine::Material>("UIPlain", std::vector<uint8_t>{});
    }

    engine::Sprite* SpriteNamed(const std::string& name) {
        // The image keeps a raw pointer to its sprite, so the fixture owns every sprite until the
        // test ends. Growth of the vector moves the unique_ptrs but not the sprites they hold.
        sprites.push_back(std::make_unique<engine::RectSprite>(name, glm::vec2(228.0f, 80.0f)));
        return sprites.back().get();
    }

    // A 456-wide button; `configure` sets the template values before the component wakes.
    UIButtonEffect* MakeButton(const std::string& sprite, engine::Material* material,
                               void (*configure)(UIButtonEffect&) = nullptr) {
        button = SceneObject::Create("Button");
        button->AddComponent<engine::RectTransform>()->SetSizeDelta(glm::vec2(456.0f, 80.0f));
        image = button->AddComponent<engine::UiImage>();
        image->sprite = SpriteNamed(sprite);
        image->material = material;
        button->SetActive(false);
        auto* effect = button->AddComponent<UIButtonEffect>();
        if (configure) configure(*effect);
        button->SetActive(true);
        // The loads wait in the fixture's loader until they are delivered here, so the templates
        // that exist are in place before the first press.
        loader->DeliverAll();
        return effect;
    }

    SceneObject* Node(const char* name) { return Child(button, name); }
    // The tag of the effect copy shown by the node ("" when it shows none).
    std::string Shown(const char* node) {
        // An empty result covers three cases: no such node, a hidden node, or a visible node
        // without an "Efx" child. Otherwise the tag equals the name of the template the copy was
        // made from.
        SceneObject* n = Node(node);
        if (!n || !n->activeSelf()) return "";
        SceneObject* efx = Child(n, "Efx");
        return efx ? efx->tag() : "";
    }

    std::unique_ptr<engine::Material> gray;
    std::unique_ptr<engine::Material> plain;
    std::vector<std::unique_ptr<engine::Sprite>> sprites;
    SceneObject* button = nullptr;
    engine::UiImage* image = nullptr;
};

TEST_F(ButtonEffectTest, TheReleaseEffectFollowsMaterialSpriteAndFlags) {
    struct Case {
        const char* material;
        const char* sprite;
        bool presetFirst;
        bool presetSecond;
        std::string shown;
    };
    // The gray material suppresses the effect even with a preset flag. Otherwise sprites 11 and 01
    // give blue, 22 and 02 give yellow, and any other sprite relies on the preset flags. With both
    // flags set, blue wins.
    const std::vector<Case> cases = {
        {"DefaultGray", "But_Normal_11_Sci", false, false, ""},
        {"DefaultGray", "Other", true, false, ""},
        {"UIPlain", "But_Normal_11_Sci", false, false, kBlue},
        {"UIPlain", "But_Normal_01_Sci", false, false, kBlue},
        {"UIPlain", "But_Normal_22_Sci", false, false, kYellow},
        {"UIPlain", "But_Normal_02_Sci", false, false, kYellow},
        {"UIPlain", "Other", false, false, ""},
        {"UIPlain", "Other", false, true, kYellow},
        {"UIPlain", "Other", true, true, kBlue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.material) + " " + c.sprite);
        engine::Material* material = std::string(c.material) == "DefaultGray" ? gray.get() : plain.get();
        UIButtonEffect* effect = MakeButton(c.sprite, material, nullptr);
        // The flags are set after the component has woken and its templates have arrived, so the
        // expected results need them to be read at the press or release.
        effect->isFirstEffect = c.presetFirst;
        effect->isSecondEffect = c.presetSecond;
        engine::Pointer::Down(button);
        // A button without a release effect shows no hold effect either, while both colours share
        // the same loop.
        EXPECT_EQ(Shown("NodeLongPressEffect"), c.shown.empty() ? "" : kLoop);
        engine::Pointer::Up(button);
        EXPECT_EQ(Shown("NodeOnButtonUpEffect"), c.shown);
        // The node is looked up in the gray cases too, so it must exist even when nothing is ever
        // shown in it.
        EXPECT_FALSE(Node("NodeLongPressEffect")->activeSelf()) << "the hold effect closes on release";
        engine::DestroyImmediate(button);
    }
}

TEST_F(ButtonEffectTest, ASpriteChangeKeepsTheFirstColourAndTheCopyIsMadeOnce) {
    UIButtonEffect* effect = MakeButton("But_Normal_11_Sci", plain.get());
    // A release without a press before it is enough to show the effect.
    engine::Pointer::Up(button);
    ASSERT_EQ(Shown("NodeOnButtonUpEffect"), kBlue);
    // The second sprite alone would give yellow. The flags add up instead of replacing each other:
    // the second becomes true, the first stays true, and blue still wins.
    image->sprite = SpriteNamed("But_Normal_22_Sci");
    engine::Pointer::Up(button);
    EXPECT_EQ(Shown("NodeOnButtonUpEffect"), kBlue);
    EXPECT_TRUE(effect->isFirstEffect);
    EXPECT_TRUE(effect->isSecondEffect);
    EXPECT_EQ(Node("NodeOnButtonUpEffect")->transform()->childCount(), 1u) << "the existing Efx is reused";
}

TEST_F(ButtonEffectTest, NodesSitAtTheBottomCentreScaledByWidthUnlessOverridden) {
    MakeButton("But_Normal_11_Sci", plain.get());
    for (const char* name : {"NodeLongPressEffect", "NodeOnButtonUpEffect"}) {
        SceneObject* node = Node(name);
        ASSERT_NE(node, nullptr) << name;
        EXPECT_FALSE(node->activeSelf()) << "hidden when the button is enabled";
        const engine::RectTransform* rect = engine::RectTransform::Of(node);
        ASSERT_NE(rect, nullptr);
        EXPECT_EQ(rect->anchorMin(), glm::vec2(0.5f, 0.0f));
        EXPECT_EQ(rect->anchorMax(), glm::vec2(0.5f, 0.0f));
        // With both anchors at the bottom centre, this places the node 45 units above the middle
        // of the button's lower edge.
        EXPECT_EQ(rect->anchoredPosition(), glm::vec2(0.0f, 45.0f));
        // The factor is 456 / 228 = 2 for x and y, and z stays 0.
        EXPECT_EQ(node->transform()->localScale(), glm::vec3(2.0f, 2.0f, 0.0f));
    }
    engine::DestroyImmediate(button);

    // The lambda captures nothing, so it converts to the plain function pointer MakeButton takes.
    // It runs while the button is inactive, before the nodes are placed.
    MakeButton("But_Normal_11_Sci", plain.get(), [](UIButtonEffect& e) {
        e.specialPosition = glm::vec2(10.0f, -5.0f);
        e.specialScale = glm::vec3(1.5f, 1.5f, 1.0f);
    });
    SceneObject* node = Node("NodeOnButtonUpEffect");
    EXPECT_EQ(engine::RectTransform::Of(node)->anchoredPosition(), glm::vec2(10.0f, -5.0f));
    // The special scale is taken as it is, z included, and is not multiplied by the width factor
    // of 2.
    EXPECT_EQ(node->transform()->localScale(), glm::vec3(1.5f, 1.5f, 1.0f));
    engine::Pointer::Up(button);
    SceneObject* efx = Child(node, "Efx");
    ASSERT_NE(efx, nullptr);
    const engine::RectTransform* rect = engine::RectTransform::Of(efx);
    // The copy is stretched over its node at scale 1, so its size on screen comes from the node's
    // scale alone.
    EXPECT_EQ(rect->anchorMin(), glm::vec2(0.0f));
    EXPECT_EQ(rect->anchorMax(), glm::vec2(1.0f));
    EXPECT_EQ(rect->anchoredPosition(), glm::vec2(0.0f));
    EXPECT_EQ(efx->transform()->localScale(), glm::vec3(1.0f));
}

TEST_F(ButtonEffectTest, TheImageInAChildCarriesTheNodesAndAnExistingNodeIsKept) {
    // The button is built by hand because the image must sit on a child and one effect node must
    // exist before the component wakes, which MakeButton doesn't offer.
    button = SceneObject::Create("Button");
    SceneObject::Create("Label", button->transform());
    SceneObject* art = SceneObject::Create("Art", button->transform());
    art->AddComponent<engine::RectTransform>()->SetSizeDelta(glm::vec2(114.0f, 40.0f));
    art->AddComponent<engine::UiImage>()->sprite = SpriteNamed("But_Normal_12_Sci");
    SceneObject* existing = SceneObject::Create("NodeLongPressEffect", art->transform());
    button->SetActive(false);
    auto* effect = button->AddComponent<UIButtonEffect>();
    effect->isImageInChild = true;
    // The index counts the button's children from zero: Label is 0 and Art is 1.
    effect->imageInWhichChild = 1;
    button->SetActive(true);
    loader->DeliverAll();
    EXPECT_EQ(effect->sceneObjectRoot.Get(), art);
    // The node made beforehand is adopted, and only the missing release node is created next to
    // it.
    EXPECT_EQ(effect->longPressEffectRoot.Get(), existing);
    ASSERT_NE(effect->upPressEffectRoot.Get(), nullptr);
    // The width comes from the child that carries the image: 114 / 228 = 0.5.
    EXPECT_EQ(effect->upPressEffectRoot->transform()->localScale(), glm::vec3(0.5f, 0.5f, 0.0f));
    engine::Pointer::Up(button);
    // Sprite 12 takes yellow, like 22 and 02 in the table above.
    EXPECT_EQ(Child(Child(art, "NodeOnButtonUpEffect"), "Efx")->tag(), kYellow);
}

TEST_F(ButtonEffectTest, ADragEndsThePressWithoutTheReleaseEffectAndTheNextPressShowsIt) {
    UIButtonEffect* effect = MakeButton("But_Normal_11_Sci", plain.get());
    engine::Pointer::Down(button);
    EXPECT_EQ(Shown("NodeLongPressEffect"), kLoop);
    // The move hides the loop at once, without waiting for the release.
    engine::Pointer::Move(button);
    EXPECT_EQ(Shown("NodeLongPressEffect"), "");
    engine::Pointer::Up(button);
    EXPECT_EQ(Shown("NodeOnButtonUpEffect"), "") << "no release effect after a drag";
    // The flag is true again after the release, so the drag cancels the effect for its own gesture
    // only and the next press and release show blue.
    EXPECT_TRUE(effect->showPointUpEffect);

    engine::Pointer::Down(button);
    engine::Pointer::Up(button);
    EXPECT_EQ(Shown("NodeOnButtonUpEffect"), kBlue);
}

TEST_F(ButtonEffectTest, TemplatesStayLoadedUntilTheButtonIsDestroyed) {
    MakeButton("But_Normal_11_Sci", plain.get());
    // The templates are already delivered here, so the references counted belong to finished loads
    // that the button still holds.
    EXPECT_FALSE(loader->AllZero()) << "three loads are booked";
    engine::DestroyImmediate(button);
    EXPECT_TRUE(loader->AllZero()) << "each of the three names released once";
}

TEST_F(ButtonEffectTest, AFailedLoadShowsNothingForThatEffect) {
    // With its template gone, the blue load delivers nothing while the loop still loads. A failed
    // name must not affect the other effects.
    loader->templates.erase(kBlue);
    MakeButton("But_Normal_11_Sci", plain.get());
    engine::Pointer::Down(button);
    EXPECT_EQ(Shown("NodeLongPressEffect"), kLoop);
    engine::Pointer::Up(button);
    // The node itself exists, but no copy was put under it.
    EXPECT_EQ(Child(Node("NodeOnButtonUpEffect"), "Efx"), nullptr);
}

}  // namespace
