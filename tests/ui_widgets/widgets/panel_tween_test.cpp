/*
 * Plays the enter and leave tweens of a panel and compares its children's positions and alphas
 * with values worked out by hand for chosen times. Children are placed first, then the tween is
 * added and initialised, then played, and time moves through the fixture's frame helper. Enter
 * runs from outside to rest and leave from rest to outside, so both share the same two end points.
 */
#include <gtest/gtest.h>

#include "engine/core/Player.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/ui/Masks.h"
#include "engine/ui/RectTransform.h"
#include "tests/support/ManualClock.h"
#include "ui_widgets/widgets/PanelTweens.h"

namespace {

using engine::RectTransform;
using engine::SceneObject;
using namespace YarvGame::UI;

class PanelTweenTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::World::Reset();
        panel = SceneObject::Create("Panel");
        panel->AddComponent<RectTransform>()->SetSizeDelta({1000, 1000});
        // (300, 400) is 500 from the centre, which gives the round direction (0.6, 0.8); the
        // second child sits on the centre and has none.
        far = Child("Far", {300, 400});
        centre = Child("Centre", {0, 0});
    }
    void TearDown() override { engine::World::Reset(); }
    RectTransform* Child(const char* name, glm::vec2 at, engine::Transform* parent = nullptr) {
        auto* r = SceneObject::Create(name, parent ? parent : panel->transform())->AddComponent<RectTransform>();
        r->SetAnchoredPosition(at);
        return r;
    }
    // AutoPlay goes off before Init, so a test's own play call is what starts the motion.
    UIAnimationTween* Tween() {
        auto* t = panel->AddComponent<UIAnimationTween>();
        t->AutoPlay = false;
        t->Init();
        return t;
    }
    void Frame(float dt) {
        // Clock and player move by the same dt, clock first, so that the step sees the new time.
        clock->Advance(dt);
        engine::Player::Step(dt);
    }

    testsupport::ScopedManualClock clock;
    SceneObject* panel = nullptr;
    RectTransform* far = nullptr;
    RectTransform* centre = nullptr;
};

TEST_F(PanelTweenTest, ChildrenFlyInFromTheirDirectionWithAQuarticEaseIn) {
    UIAnimationTween* tween = Tween();
    EXPECT_FLOAT_EQ(tween->PlayEnterAnim({}), 0.5f);
    EXPECT_EQ(far->anchoredPosition(), glm::vec2(420, 560));  // 0.5 x 400 along (0.6, 0.8)
    EXPECT_EQ(centre->anchoredPosition(), glm::vec2(0, 0));   // no direction from the centre
    Frame(0.25f);
    // At half time the quartic has covered 0.5 to the fourth, or 0.0625, of the 120 to go, which
    // leaves x at 412.5.
    EXPECT_NEAR(far->anchoredPosition().x, 420.0f - 120.0f * 0.0625f, 1e-3f);
    Frame(0.25f);
    EXPECT_EQ(far->anchoredPosition(), glm::vec2(300, 400));
}

TEST_F(PanelTweenTest, LeaveDuringEnterStartsFromRestAndCallsBackAfterItsTime) {
    UIAnimationTween* tween = Tween();
    tween->PlayEnterAnim({});
    Frame(0.1f);
    int called = 0;
    EXPECT_FLOAT_EQ(tween->PlayLeaveAnim([&] { ++called; }), 0.5f);
    EXPECT_EQ(far->anchoredPosition(), glm::vec2(300, 400));  // the enter was snapped to its end first
    // 0.4 s is short of the 0.5 s returned; the next frame brings it to 0.6 s, past the end.
    Frame(0.4f);
    EXPECT_EQ(called, 0);
    Frame(0.2f);
    EXPECT_EQ(called, 1);
    EXPECT_EQ(far->anchoredPosition(), glm::vec2(420, 560));

    tween->PlayEnterAnim([&] { ++called; });
    // The forced stop puts the children at rest and drops the pending callback, so a whole second
    // later the count is unchanged.
    tween->ForceStop(true);
    Frame(1.0f);
    EXPECT_EQ(called, 1);  // cancelled
    EXPECT_EQ(far->anchoredPosition(), glm::vec2(300, 400));
}

TEST_F(PanelTweenTest, ANestedPanelAndMarkedChildrenAreLeftToThemselves) {
    RectTransform* nested = Child("Nested", {0, 200});
    RectTransform* inner = Child("Inner", {100, 0}, nested->transform());
    nested->sceneObject()->AddComponent<UIAnimationTween>()->AutoPlay = false;
    RectTransform* ignored = Child("Ignored", {-300, 0});
    ignored->sceneObject()->AddComponent<UIAnimationElement>()->IgnoreAnim = true;
    RectTransform* own = Child("Own", {-100, 0});
    own->sceneObject()->AddComponent<UIAnimationElement>()->DistanceFactor = 1.0f;
    UIAnimationTween* tween = Tween();
    tween->PlayEnterAnim({});
    // A child with a tween of its own is skipped, and so is what lies under it.
    EXPECT_EQ(nested->anchoredPosition(), glm::vec2(0, 200));
    EXPECT_EQ(inner->anchoredPosition(), glm::vec2(100, 0));
    EXPECT_EQ(ignored->anchoredPosition(), glm::vec2(-300, 0));
    EXPECT_EQ(own->anchoredPosition(), glm::vec2(-500, 0));  // its own factor: 400 out
}

TEST_F(PanelTweenTest, FadesStartFromTheCurrentAlpha) {
    auto* group = far->sceneObject()->AddComponent<engine::CanvasGroup>();
    UIAnimationTween* tween = Tween();
    tween->AnimationType = UIAnimType::AlphaAnim;
    tween->PlayEnterAnim({});
    Frame(0.25f);
    EXPECT_FLOAT_EQ(group->alpha, 1.0f);  // already opaque: no change
    tween->PlayLeaveAnim({});
    Frame(0.25f);
    // Leave fades from 1 to 0 on the same curve: at half time 0.0625 is gone.
    EXPECT_NEAR(group->alpha, 1.0f - 0.0625f, 1e-4f);
    Frame(0.25f);
    EXPECT_FLOAT_EQ(group->alpha, 0.0f);
}

}  // namespace
