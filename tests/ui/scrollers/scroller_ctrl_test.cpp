// Arrow buttons beside a scroll view.
#include <gtest/gtest.h>

#include "engine/core/Player.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/ui/Pointer.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Widgets.h"
#include "ui/scrollers/UI_ScrollerCtrl.h"

namespace {

using engine::SceneObject;
using YarvGame::UI::UI_ScrollerCtrl;

// Puts a scroll view, its content, a horizontal bar and two arrow buttons together without a
// control. Each test first sets what the control reads when it starts, then calls Make.
class ScrollerCtrlTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::World::Reset();
        view = SceneObject::Create("View");
        view->AddComponent<engine::RectTransform>()->SetSizeDelta({400, 400});
        content = SceneObject::Create("Content", view->transform());
        content->AddComponent<engine::RectTransform>();
        scroll = view->AddComponent<engine::ScrollRect>();
        barH = SceneObject::Create("BarH")->AddComponent<engine::Scrollbar>();
        scroll->horizontalScrollbar = engine::Handle<engine::Scrollbar>(barH);
        auto button = [this](const char* name) {
            return engine::Handle<engine::Button>(
                SceneObject::Create(name, view->transform())->AddComponent<engine::Button>());
        };
        left = button("L");
        right = button("R");
    }
    void TearDown() override { engine::World::Reset(); }
    // The view is inactive while the control gets its buttons and content, so it starts with these
    // in place. The step of zero seconds runs one frame without moving time on.
    UI_ScrollerCtrl* Make() {
        view->SetActive(false);
        auto* c = view->AddComponent<UI_ScrollerCtrl>();
        c->button_L = left;
        c->button_R = right;
        c->obj_Content = engine::Handle<SceneObject>(content);
        view->SetActive(true);
        engine::Player::Step(0.0f);
        return c;
    }

    SceneObject* view = nullptr;
    SceneObject* content = nullptr;
    engine::ScrollRect* scroll = nullptr;
    engine::Scrollbar* barH = nullptr;
    engine::Handle<engine::Button> left, right;
};

TEST_F(ScrollerCtrlTest, ArrowsShowWhereThereIsSomethingToScrollTo) {
    barH->size = 0.5f;
    Make();
    barH->SetValue(0.0f);
    // 1 is the right end: nothing is left to scroll to there, so the right arrow goes and the left
    // one stays.
    barH->SetValue(1.0f);
    EXPECT_FALSE(right->sceneObject()->activeSelf());
    EXPECT_TRUE(left->sceneObject()->activeSelf());
    barH->SetValue(0.0f);
    EXPECT_TRUE(right->sceneObject()->activeSelf());
    EXPECT_FALSE(left->sceneObject()->activeSelf());
}

TEST_F(ScrollerCtrlTest, ABarThatHardlyScrollsGetsNoListener) {
    // Set before Make because the size decides whether the control listens at all. At 0.98 nearly
    // everything is in view, so moving to the end hides neither arrow.
    barH->size = 0.98f;
    Make();
    barH->SetValue(1.0f);
    EXPECT_TRUE(right->sceneObject()->activeSelf());
    EXPECT_TRUE(left->sceneObject()->activeSelf());
}

// One press moves the content by 200 over half a second. The second press comes at -100, half way,
// and aims at -100 - 200 = -300, not at -400; pressing left at the end goes from -300 back to
// -100.
TEST_F(ScrollerCtrlTest, ASecondPressMovesOnFromWhereTheFirstGotTo) {
    Make();
    engine::Pointer::Click(right->sceneObject());
    engine::Player::Step(0.25f);
    EXPECT_NEAR(content->transform()->localPosition().x, -100.0f, 1e-3);
    engine::Pointer::Click(right->sceneObject());
    engine::Player::Step(0.25f);
    EXPECT_NEAR(content->transform()->localPosition().x, -200.0f, 1e-3);
    engine::Player::Step(0.25f);
    EXPECT_NEAR(content->transform()->localPosition().x, -300.0f, 1e-3);
    engine::Player::Step(0.25f);
    EXPECT_NEAR(content->transform()->localPosition().x, -300.0f, 1e-3) << "done";
    engine::Pointer::Click(left->sceneObject());
    engine::Player::Step(0.5f);
    EXPECT_NEAR(content->transform()->localPosition().x, -100.0f, 1e-3);
}

}  // namespace
