// The screen-tap effect: its root under the UI root, taps from touches and the mouse, the pool of copies,
// the UI tools' switch, and its wiring to the game manager.

#include <string>
#include <vector>

#include "effects/install/Install.h"
#include "effects/motion/EffectAlphaCtrl.h"
#include "effects/motion/EffectPlayer.h"
#include "effects/motion/ZQRFX4_ScaleCurves.h"
#include "effects/ui/NormalItemEffect.h"
#include "effects/ui/UIBlink.h"
#include "effects/ui/UIButtonEffect.h"
#include "effects/ui/UIClickEffect.h"
#include "effects/ui/UIEffAttacher.h"
#include "engine/assets/TemplateFormat.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Screen.h"
#include "engine/wiring/Slot.h"
#include "host/frame/AppFacade.h"
#include "host/frame/GameManager.h"
#include "startup/teardown/GameManagerReset.h"
#include "tests/effects/ui/EffectsFixture.h"
#include "tools/uicanvas/BuiltInCanvas.h"
#include "ui/root/UIManager.h"
#include "ui/root/UITools.h"

namespace {

using engine::SceneObject;
using YarvGame::Effects::UIClickEffect;

// AddEffectTemplate gives the template this same string as its tag, so one constant serves to
// register the template, to recognise its copies and to ask the loader for its reference count.
constexpr const char* kTap = "P_FX_UI_ClickOnTheScreen_01";

// Tests run on the fixture's manual clock, mostly in frames of 0.125 s, so how long a copy has
// been playing is counted in frames.
class ClickEffectTest : public fxtest::EffectsTest {
protected:
    void SetUp() override {
        fxtest::EffectsTest::SetUp();
        engine::Screen::SetSize(1280, 720);
        // The switch is static and outlives a test, so it is set on here and again in TearDown;
        // the test that turns it off cannot silence the taps of a later one.
        YarvGame::UITools::SetShowClickEffect(true);
    }
    void TearDown() override {
        YarvGame::UITools::SetShowClickEffect(true);
        // Slots, the facade and the manager's statics are process-wide, so wiring made by
        // effects::Install in one test would otherwise still be connected in the next.
        engine::Slots::ResetAll();
        LuaFramework::AppFacade::ResetInstance();
        LuaFramework::GameManager::ResetStatics();
        fxtest::EffectsTest::TearDown();
        engine::Screen::Reset();
    }

    // Kept apart from SetUp because one test needs Create to run without a UI root. A failed
    // assertion here returns from this helper only, not from the calling test.
    void BuildRoot() {
        YarvGame::UI::BuiltInCanvas::Register();
        ASSERT_NE(YarvGame::UIManager::GetInst(), nullptr);
    }

    // The effect made as the game makes it, its template loaded.
    UIClickEffect* Made() {
        // Returns null when no root was made, which callers must assert on, since gtest's fatal
        // assertions cannot be used in a function that returns a value.
        UIClickEffect::Create();
        SceneObject* root = SceneObject::Find("UICanvas/GUIRoot/ClickEffectRoot");
        if (!root) return nullptr;
        auto* effect = root->GetComponent<UIClickEffect>();
        // A deliberately wrong value, written before the first frame, so that a test can tell
        // whether the component sets its own offset.
        effect->offset = glm::vec2(7.0f, 7.0f);
        Frame();
        loader->DeliverAll();
        return effect;
    }

    // Each call also moves the clock on by 0.125 s, so copies already playing age with every tap.
    // The touches are cleared afterwards, so that later frames do not see the same ones again.
    void Tap(std::vector<glm::vec2> points) {
        std::vector<engine::Touch> touches;
        for (size_t i = 0; i < points.size(); ++i) {
            engine::Touch t;
            t.fingerId = int(i);
            t.position = points[i];
            touches.push_back(t);
        }
        engine::Input::SetTouches(std::move(touches));
        Frame(0.125f);
        engine::Input::SetTouches({});
    }

    // The copies on screen, in sibling order.
    static std::vector<SceneObject*> Showing(const UIClickEffect& effect) {
        // Inactive children are passed over, so a copy waiting for reuse does not count even if it
        // stays under the child root.
        std::vector<SceneObject*> out;
        engine::Transform* root = effect.childRoot->transform();
        for (size_t i = 0; i < root->childCount(); ++i)
            if (root->GetChild(i)->sceneObject()->activeSelf()) out.push_back(root->GetChild(i)->sceneObject());
        return out;
    }
};

TEST_F(ClickEffectTest, CreateMakesOneTopLayerRootUnderTheGuiRoot) {
    UIClickEffect::Create();
    EXPECT_EQ(SceneObject::Find("ClickEffectRoot"), nullptr) << "nothing without the UI root";

    BuildRoot();
    UIClickEffect::Create();
    UIClickEffect::Create();
    engine::Transform* gui = SceneObject::Find("UICanvas/GUIRoot")->transform();
    int roots = 0;
    // Counted by hand because Find returns a single match and would hide a duplicate made by the
    // second Create.
    for (size_t i = 0; i < gui->childCount(); ++i)
        roots += gui->GetChild(i)->sceneObject()->name() == "ClickEffectRoot";
    EXPECT_EQ(roots, 1);
    SceneObject* root = gui->Find("ClickEffectRoot")->sceneObject();
    const auto* canvas = root->GetComponent<engine::Canvas>();
    ASSERT_NE(canvas, nullptr);
    EXPECT_TRUE(canvas->overrideSorting);
    EXPECT_EQ(canvas->sortingLayerName, "TopLayer");
    EXPECT_EQ(canvas->sortingOrder, 50);
    const auto* rect = engine::RectTransform::Of(root);
    // Anchors from (0, 0) to (1, 1) stretch the rectangle with its parent.
    EXPECT_EQ(rect->anchorMin(), glm::vec2(0.0f));
    EXPECT_EQ(rect->anchorMax(), glm::vec2(1.0f));
    EXPECT_EQ(rect->anchoredPosition(), glm::vec2(0.0f));
    EXPECT_NE(root->GetComponent<UIClickEffect>(), nullptr);
}

TEST_F(ClickEffectTest, TapsCycleCopiesThroughTheIdleListOldestFirst) {
    AddEffectTemplate(kTap);
    BuildRoot();
    UIClickEffect* effect = Made();
    ASSERT_NE(effect, nullptr);
    ASSERT_NE(effect->itemPool, nullptr);
    EXPECT_EQ(effect->offset, glm::vec2(-45.0f, 45.0f)) << "whatever the component held";
    EXPECT_EQ(engine::RectTransform::Of(effect->sceneObject())->pivot(), glm::vec2(0.0f, 1.0f));

    Tap({{100.0f, 200.0f}});
    Tap({{300.0f, 400.0f}});
    // The first copy is a frame older than the second and still playing, so the second tap could
    // not reuse it. Sibling order puts the older one at index 0.
    std::vector<SceneObject*> shown = Showing(*effect);
    ASSERT_EQ(shown.size(), 2u) << "two taps within the duration use two copies";
    SceneObject* first = shown[0];
    EXPECT_EQ(first->tag(), kTap);
    EXPECT_EQ(first->transform()->localScale(), glm::vec3(0.9f));
    const glm::vec3 at = first->transform()->localPosition();
    EXPECT_EQ(at.z, 0.0f);
    // Only the difference is checked, as different taps must land in different places; the exact
    // converted coordinates are left open.
    EXPECT_NE(at, shown[1]->transform()->localPosition());

    // Four frames add 0.5 s, enough for the later copy to finish too. The earlier one finishes
    // first and so stands at the front of the idle list.
    for (int i = 0; i < 4; ++i) Frame(0.125f);
    EXPECT_TRUE(Showing(*effect).empty());
    ASSERT_EQ(effect->itemPool->_pool.size(), 2u);
    EXPECT_EQ(effect->itemPool->_pool.front().Get(), first);
    // The 0.9 scale applies while a copy shows; an idle one is back at 1.
    EXPECT_EQ(first->transform()->localScale(), glm::vec3(1.0f));

    // Reuse takes from the front: the list goes from two entries to one, and no third copy is
    // made.
    Tap({{50.0f, 50.0f}});
    ASSERT_EQ(Showing(*effect).size(), 1u);
    EXPECT_EQ(Showing(*effect)[0], first) << "the oldest idle copy is reused";
    EXPECT_EQ(effect->itemPool->_pool.size(), 1u);
}

TEST_F(ClickEffectTest, AMousePressWithoutTouchesTapsOnce) {
    AddEffectTemplate(kTap);
    BuildRoot();
    UIClickEffect* effect = Made();
    ASSERT_NE(effect, nullptr);
    engine::Input::SetMousePosition({640.0f, 360.0f});
    engine::Input::SetMouseButton(0, true);
    Frame(0.125f);
    // The copy from the first frame is still showing here, so a second press wrongly read from the
    // held button would make the count 2.
    Frame(0.125f);
    EXPECT_EQ(Showing(*effect).size(), 1u) << "held is not pressed again";
    engine::Input::SetMouseButton(0, false);
    engine::Input::SetMouseButton(1, true);
    // Third frame, 0.25 s after the press: the first copy must still be playing for the count to
    // stay at 1.
    Frame(0.125f);
    EXPECT_EQ(Showing(*effect).size(), 1u) << "only the primary button taps";
}

TEST_F(ClickEffectTest, TheSwitchStopsNewTapsWhilePlayingCopiesStillReturn) {
    AddEffectTemplate(kTap);
    BuildRoot();
    UIClickEffect* effect = Made();
    ASSERT_NE(effect, nullptr);
    Tap({{10.0f, 10.0f}});
    YarvGame::UITools::SetShowClickEffect(false);
    // Two points while switched off: had they been accepted, three copies would show.
    Tap({{20.0f, 20.0f}, {30.0f, 30.0f}});
    EXPECT_EQ(Showing(*effect).size(), 1u);
    for (int i = 0; i < 4; ++i) Frame(0.125f);
    EXPECT_TRUE(Showing(*effect).empty());
    // One idle entry proves both that the playing copy was returned and that the refused taps made
    // none.
    EXPECT_EQ(effect->itemPool->_pool.size(), 1u);
}

TEST_F(ClickEffectTest, AFailedLoadNeverShowsTapsAndDestroyReleasesTheNameOnce) {
    // No template is registered yet, so the load fails and the pool stays null, while the
    // component itself exists and must survive a tap.
    BuildRoot();
    UIClickEffect* effect = Made();
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->itemPool, nullptr);
    Tap({{10.0f, 10.0f}});
    EXPECT_TRUE(Showing(*effect).empty());
    // The old root has to go first, because Create adds no second one while it exists and Made
    // would return the failed effect.
    engine::DestroyImmediate(effect->sceneObject());

    AddEffectTemplate(kTap);
    UIClickEffect* loaded = Made();
    ASSERT_NE(loaded, nullptr);
    Tap({{10.0f, 10.0f}});
    // Still one reference after a tap: showing a copy takes no further reference on the template.
    EXPECT_EQ(loader->Refs(kTap, restest::FakeLoader::kRoot), 1);
    // Capture starts just before the destroy, so that only messages from this release are
    // examined.
    engine::ScopedLogCapture log;
    engine::DestroyImmediate(loaded->sceneObject());
    EXPECT_EQ(loader->Refs(kTap, restest::FakeLoader::kRoot), 0);
    EXPECT_FALSE(YarvGame::ResourceModule::CheckIsPreloadPrefab(kTap));
    EXPECT_FALSE(log->Contains(engine::LogLevel::Error, "[ReleaseResource]")) << "each releases its own load once";
}

TEST_F(ClickEffectTest, TheInstallerWiresReadinessToCreateAndTheResetToTheEmptyDestroy) {
    // No template is added in this test, since only the presence of the root matters, not whether
    // taps show.
    effects::Install();
    BuildRoot();
    SceneObject::Create("GameManager");
    auto* gm = LuaFramework::AppFacade::Instance().AddManager<LuaFramework::GameManager>("GameManager");
    ASSERT_EQ(SceneObject::Find("UICanvas/GUIRoot/ClickEffectRoot"), nullptr);
    gm->LuaOK();
    ASSERT_NE(SceneObject::Find("UICanvas/GUIRoot/ClickEffectRoot"), nullptr);
    // Checks that the slot is bound before it is called on the next line.
    ASSERT_TRUE(LuaFramework::GameManagerReset::uiClickEffectDestroy);
    LuaFramework::GameManagerReset::uiClickEffectDestroy();
    EXPECT_NE(SceneObject::Find("UICanvas/GUIRoot/ClickEffectRoot"), nullptr) << "the effect lives with the UI root";
}

}  // namespace

namespace {

// A plain TEST without the fixture, so it resets the world and the slots itself.
TEST(EffectsInstall, SavedTreesCarryTheEffectComponentsWithTheirSettings) {
    engine::World::Reset();
    effects::Install();
    engine::TemplateRestoreResult r = engine::RestoreTemplate(R"({"name": "Fx", "components": [
        {"type": "UIEffAttacher", "fields": {"ChangeEffTransform": true, "EffectPos": [1, 2, 3]}},
        {"type": "UIBlink", "fields": {"BlinkFrequency": 4, "IsInfinite": false}},
        {"type": "UIButtonEffect", "fields": {"showPointUpEffect": false, "specialPosition": [3, 4]}},
        {"type": "EffectAlphaCtrl", "fields": {"m_alpha": 0.5}},
        {"type": "ZQRFX4_ScaleCurves", "fields": {"IsLoop": true}},
        {"type": "EffectPlayer"}, {"type": "UIMultiEffAttacher"}, {"type": "NormalItemEffect"},
        {"type": "UIClickEffect", "fields": {"scale": 2}}]})");
    ASSERT_NE(r.root, nullptr) << r.error;
    // Nine components are listed in the text and the tenth comes with the object. The three listed
    // without fields are covered by this count alone.
    EXPECT_EQ(r.root->componentCount(), 10u) << "every type known";
    auto* attacher = r.root->GetComponent<YarvGame::Effects::UIEffAttacher>();
    ASSERT_NE(attacher, nullptr);
    EXPECT_TRUE(attacher->ChangeEffTransform);
    EXPECT_EQ(attacher->EffectPos, glm::vec3(1, 2, 3));
    EXPECT_EQ(r.root->GetComponent<YarvGame::Effects::UIBlink>()->BlinkFrequency, 4.0f);
    EXPECT_EQ(r.root->GetComponent<YarvGame::Effects::UIButtonEffect>()->specialPosition, glm::vec2(3, 4));
    EXPECT_EQ(r.root->GetComponent<YarvGame::Effects::EffectAlphaCtrl>()->m_alpha, 0.5f);
    EXPECT_TRUE(r.root->GetComponent<YarvGame::Effects::ZQRFX4_ScaleCurves>()->IsLoop);
    EXPECT_EQ(r.root->GetComponent<UIClickEffect>()->scale, 2.0f);
    engine::DestroyImmediate(r.root);
    engine::Slots::ResetAll();
    engine::World::Reset();
}

}  // namespace
