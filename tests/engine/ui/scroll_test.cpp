/*
 * Checks scrolling first as plain formulas and then on a live view, together with the grid layout
 * and the held state of mouse buttons. In the fixture a drag or a new normalised position moves
 * the content at once, while the change event and the scrollbar follow when a frame is stepped.
 * For that reason the tests call Frame once to settle the view before they measure. The grid and
 * input tests stand outside the fixture and reset the static state they use themselves.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Player.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/ui/Layout.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"

namespace {

using engine::RectTransform;
using engine::SceneObject;
using engine::ScrollBounds;
using engine::ScrollMath;
using engine::ScrollRect;

class ScrollTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::World::Reset();
        engine::LayoutRebuilder::Reset();
        // A 400 x 300 view whose 400 x 1000 content hangs from its top edge.
        SceneObject* view = SceneObject::Create("View");
        viewRect = view->AddComponent<RectTransform>();
        viewRect->SetSizeDelta({400, 300});
        SceneObject* c = SceneObject::Create("Content", view->transform());
        content = c->AddComponent<RectTransform>();
        // The anchors stretch along the view's top edge and the pivot is the upper left, so
        // position 0 shows the top. 1000 - 300 leaves 700 units hidden, the largest y the content
        // can scroll to.
        content->Set({0, 1}, {1, 1}, {0, 1}, {0, 0}, {0, 1000});
        scroll = view->AddComponent<ScrollRect>();
        scroll->content = engine::Handle<RectTransform>(content);
        scroll->horizontal = false;
        bar = view->AddComponent<engine::Scrollbar>();
        scroll->verticalScrollbar = engine::Handle<engine::Scrollbar>(bar);
        // Counts the raises and keeps the latest position, to tell a missing event from a repeated
        // one.
        scroll->onValueChanged.AddListener([this](glm::vec2 v) {
            ++changes;
            last = v;
        });
    }
    void TearDown() override { engine::World::Reset(); }
    static void Frame(float dt = 1.0f / 60.0f) { engine::Player::Step(dt); }
    // Begins a drag and moves it once, but does not end it. The caller sends OnEndDrag when the
    // release matters; a second call starts afresh from its own first point.
    void Drag(glm::vec2 from, glm::vec2 to) {
        engine::PointerEventData data;
        data.position = from;
        scroll->OnBeginDrag(data);
        data.position = to;
        scroll->OnDrag(data);
    }

    RectTransform* viewRect = nullptr;
    RectTransform* content = nullptr;
    ScrollRect* scroll = nullptr;
    engine::Scrollbar* bar = nullptr;
    int changes = 0;
    // Starts outside the normalised range of 0 to 1, so it can't pass for a reported position.
    glm::vec2 last{-1.0f};
};

TEST(ScrollMathTest, FormulasOfOffsetRubberBandNormalizedPositionAndInertia) {
    const ScrollBounds view{{0, 0}, {100, 100}};
    using M = ScrollMath::MovementType;
    struct Case {
        ScrollBounds content;
        M movement;
        glm::vec2 offset;
    } cases[] = {
        {{{0, -50}, {100, 100}}, M::Elastic, {0, 0}},      // covers the view
        {{{0, 20}, {100, 170}}, M::Elastic, {0, -20}},     // pulled above its lower edge
        {{{0, -90}, {100, 60}}, M::Clamped, {0, 40}},      // dropped below its upper edge
        {{{0, 20}, {100, 170}}, M::Unrestricted, {0, 0}},  // free content is never pulled
    };
    // The offset is what must be added to the content to cover the view's 0 to 100 again: content
    // from 20 to 170 needs -20, content from -90 to 60 needs +40. Horizontal movement is off, so x
    // stays 0.
    for (const auto& c : cases) {
        glm::vec2 got = ScrollMath::CalculateOffset(view, c.content, false, true, c.movement, {0, 0});
        EXPECT_FLOAT_EQ(got.x, c.offset.x);
        EXPECT_FLOAT_EQ(got.y, c.offset.y);
    }
    // Pulling by a full view length stretches by about 35.5 of 100. The sign follows the pull, and
    // a view of size 0 gives 0 rather than a division by zero.
    EXPECT_FLOAT_EQ(ScrollMath::RubberDelta(100, 100), (1 - 1 / 1.55f) * 100);
    EXPECT_FLOAT_EQ(ScrollMath::RubberDelta(-100, 100), -(1 - 1 / 1.55f) * 100);
    EXPECT_FLOAT_EQ(ScrollMath::RubberDelta(5, 0), 0.0f);

    // Of 200 units of content 100 are hidden. With all of them below the view the position is 1;
    // with 50 below and 50 above it is 0.5.
    EXPECT_FLOAT_EQ(ScrollMath::NormalizedPosition(view, {{0, -100}, {100, 100}}, 1), 1.0f);
    EXPECT_FLOAT_EQ(ScrollMath::NormalizedPosition(view, {{0, -50}, {100, 150}}, 1), 0.5f);
    // Nothing hidden: 0 or 1 by which edge is past the view's start.
    EXPECT_FLOAT_EQ(ScrollMath::NormalizedPosition(view, {{0, 0}, {100, 100}}, 1), 0.0f);

    // Content 40 high is grown to the view's 100. With the pivot at the top its upper edge stays
    // at 100 and the lower one goes from 60 to 0.
    ScrollBounds small = ScrollMath::FitContent(view, {{0, 60}, {100, 100}}, {0, 1});
    EXPECT_FLOAT_EQ(small.min.y, 0.0f);
    EXPECT_FLOAT_EQ(small.max.y, 100.0f);

    // Speed is multiplied by the rate raised to the elapsed time: 0.135 to the power 0.5 leaves
    // about 367 of 1000.
    EXPECT_NEAR(ScrollMath::Decelerate(1000, 0.135f, 0.5f), 1000 * std::sqrt(0.135f), 1e-2);
    // 1.5 would fall to about 0.2, which is cut to exactly 0 so that a slowing view comes to rest.
    EXPECT_EQ(ScrollMath::Decelerate(1.5f, 0.135f, 1.0f), 0.0f);
}

TEST_F(ScrollTest, NormalizedPositionMovesTheContentAndTheBarFollowsEveryMove) {
    Frame();
    EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 1.0f);  // at the top
    scroll->SetVerticalNormalizedPosition(0.0f);
    EXPECT_FLOAT_EQ(content->anchoredPosition().y, 700.0f);
    // Taken after the position was set, so the difference counts just what the next frame raises.
    const int before = changes;
    Frame();
    EXPECT_EQ(changes, before + 1);
    EXPECT_FLOAT_EQ(last.y, 0.0f);
    EXPECT_FLOAT_EQ(bar->value, 0.0f);
    // The handle takes the visible share of the content, 300 / 1000.
    EXPECT_FLOAT_EQ(bar->size, 0.3f);
    Frame();
    EXPECT_EQ(changes, before + 1);  // nothing moved, nothing raised
}

TEST_F(ScrollTest, ElasticDragStretchesPastTheEdgeAndSpringsBack) {
    Frame();
    Drag({0, 0}, {0, -100});  // pull the top down by 100
    // The drag is damped by the view's height of 300, so 100 units of pull move the content about
    // 46.5 past its edge.
    EXPECT_NEAR(content->anchoredPosition().y, -ScrollMath::RubberDelta(100, 300), 1e-3);
    scroll->OnEndDrag({});
    // Two seconds at 60 frames each give the spring time to settle; the half unit of tolerance
    // allows for its slow last stretch.
    for (int i = 0; i < 120; ++i) Frame();
    EXPECT_NEAR(content->anchoredPosition().y, 0.0f, 0.5f);
}

TEST_F(ScrollTest, ClampedDragStopsAtTheEdgeAndInertiaCarriesARelease) {
    scroll->movementType = ScrollRect::MovementType::Clamped;
    Frame();
    Drag({0, 0}, {0, -100});
    EXPECT_FLOAT_EQ(content->anchoredPosition().y, 0.0f);

    // Drags upward by 50, away from the edge, so that the release has room to move in.
    Drag({0, 0}, {0, 50});
    Frame();
    // Set after the frame and just before the release, so the test starts from a known speed and
    // not from one measured during the drag.
    scroll->SetVelocity({0, 600});
    scroll->OnEndDrag({});
    const float released = content->anchoredPosition().y;
    Frame();
    EXPECT_GT(content->anchoredPosition().y, released);
    // Ten seconds of frames are enough for the speed to reach exactly 0, and the content must not
    // have run past its 700 limit on the way.
    for (int i = 0; i < 600; ++i) Frame();
    EXPECT_EQ(scroll->velocity(), glm::vec2(0.0f));
    EXPECT_LE(content->anchoredPosition().y, 700.0f);

    // With inertia off a given speed moves nothing, even when no drag is under way.
    scroll->inertia = false;
    scroll->SetVelocity({0, 600});
    const float still = content->anchoredPosition().y;
    Frame();
    EXPECT_FLOAT_EQ(content->anchoredPosition().y, still);
}

TEST_F(ScrollTest, AFixedAxisDoesNotMove) {
    Frame();
    // A sideways drag on a view whose horizontal flag the fixture has turned off.
    Drag({0, 0}, {80, 0});
    EXPECT_FLOAT_EQ(content->anchoredPosition().x, 0.0f);
}

TEST(GridLayoutTest, CellsRunFromTheTopLeftSkippingIgnoredChildren) {
    engine::World::Reset();
    SceneObject* grid = SceneObject::Create("Grid");
    grid->AddComponent<RectTransform>()->SetSizeDelta({300, 300});
    RectTransform* items[4];
    for (int i = 0; i < 4; ++i)
        items[i] = SceneObject::Create("Item", grid->transform())->AddComponent<RectTransform>();
    // Set before the group is added, so the first layout already leaves this item out.
    items[1]->sceneObject()->AddComponent<engine::LayoutElement>()->ignoreLayout = true;
    auto* group = grid->AddComponent<engine::GridLayoutGroup>();
    group->cellSize = {100, 50};
    group->spacing = {10, 5};
    // Adding the group and changing two of its settings leaves one rebuild waiting, not three;
    // forcing the canvases to update then works it off.
    EXPECT_EQ(engine::LayoutRebuilder::pending(), 1u);
    engine::CanvasUpdate::ForceUpdateCanvases();
    EXPECT_EQ(engine::LayoutRebuilder::pending(), 0u);
    // Two columns fit 300 (100 + 10 + 100 + 10 + 100 = 320 does not).
    EXPECT_FLOAT_EQ(items[0]->anchoredPosition().x, 50.0f);
    // Positions are cell centres. The ignored item takes no cell, so item 2 is second in the first
    // row at 100 + 10 + 50 = 160, and item 3 opens the second row at -(50 + 5 + 25) = -80.
    EXPECT_FLOAT_EQ(items[2]->anchoredPosition().x, 160.0f);
    EXPECT_FLOAT_EQ(items[3]->anchoredPosition().x, 50.0f);
    EXPECT_FLOAT_EQ(items[3]->anchoredPosition().y, -80.0f);
    EXPECT_FLOAT_EQ(items[1]->sizeDelta().x, 100.0f);  // untouched: still the default size
    EXPECT_FLOAT_EQ(items[1]->anchoredPosition().x, 0.0f);
    engine::World::Reset();
}

TEST(InputTest, MouseButtonsAreHeldUntilReleasedOrReset) {
    engine::Input::SetMouseButton(0, true);
    EXPECT_TRUE(engine::Input::GetMouseButton(0));
    EXPECT_FALSE(engine::Input::GetMouseButton(1));
    // A button that was never pressed simply reads as not held.
    EXPECT_FALSE(engine::Input::GetMouseButton(7));
    // Button state is static, so the reset also keeps the press from reaching later tests.
    engine::Input::Reset();
    EXPECT_FALSE(engine::Input::GetMouseButton(0));
}

}  // namespace
