/*
 * Checks the small layout helpers: the tolerance comparison, the scaler's match setting, the fixed
 * aspect ratio, the grid cell size and the fitter that limits a child to a share of its parent.
 * Tests build rect objects in a fresh world, set the widget's fields, then trigger it by enabling
 * it, stepping the player, refreshing it or forcing a canvas update, and read the resulting rect.
 * The trigger has to follow the field changes, because the widgets compute their result at that
 * moment. World, screen and layout queue are shared static state, so the fixture resets them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Player.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Layout.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Screen.h"
#include "ui_widgets/widgets/Fitters.h"
#include "ui_widgets/widgets/Precision.h"

namespace {

using engine::RectTransform;
using engine::SceneObject;
using YarvGame::UI::Precision;

class FittersTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::World::Reset();
        engine::Screen::Reset();
        engine::LayoutRebuilder::Reset();
    }
    void TearDown() override {
        engine::World::Reset();
        engine::Screen::Reset();
    }
    // The parent is optional. Tests read the given size back as the rect's size, which holds while
    // the anchors of an axis coincide, as they do until the fitter moves them.
    static RectTransform* Rect(const char* name, glm::vec2 size, engine::Transform* parent = nullptr) {
        auto* r = SceneObject::Create(name, parent)->AddComponent<RectTransform>();
        r->SetSizeDelta(size);
        return r;
    }
};

TEST(PrecisionTest, ToleranceOfScalarsAndVectors) {
    EXPECT_TRUE(Precision::Equal(1.0f, 1.009f));
    EXPECT_FALSE(Precision::Equal(1.0f, 1.02f));
    EXPECT_TRUE(Precision::Equal(1.0f, 1.5f, 1.0f));
    // A negative tolerance selects the default: 0.005 passes here, and the 0.02 below fails, just
    // as for scalars without a tolerance.
    EXPECT_TRUE(Precision::Equal(glm::vec2(0, 0), glm::vec2(0.005f, 0.005f), -1.0f));
    EXPECT_FALSE(Precision::Equal(glm::vec2(0, 0), glm::vec2(0.005f, 0.005f), 0.001f));
    EXPECT_FALSE(Precision::Equal(glm::vec2(0, 0), glm::vec2(0.0f, 0.02f), -1.0f));  // one component is enough
}

// The reference is 1334 / 750, about 1.78. A 2400x1080 screen is wider at 2.22, so height is the
// tighter side and the match is 1; 1024x768 is narrower at 1.33, so width decides and the match is
// 0.
TEST_F(FittersTest, MatchFollowsTheTighterSideOfTheScreen) {
    SceneObject* canvas = SceneObject::Create("Canvas");
    auto* scaler = canvas->AddComponent<engine::CanvasScaler>();
    scaler->referenceResolution = {1334, 750};
    canvas->AddComponent<YarvGame::UI::UpdateMatchWidthOrHeight>();
    struct Case {
        int w, h;
        float match;
    } cases[] = {{2400, 1080, 1.0f}, {1024, 768, 0.0f}};
    for (const auto& c : cases) {
        engine::Screen::SetSize(c.w, c.h);
        engine::Player::Step(1.0f / 60.0f);
        EXPECT_FLOAT_EQ(scaler->matchWidthOrHeight, c.match) << c.w << "x" << c.h;
    }
}

TEST_F(FittersTest, FixedAspectAndGridCells) {
    RectTransform* r = Rect("Fixed", {320, 10});
    auto* fixed = r->sceneObject()->AddComponent<YarvGame::UI::RectFixedScale>();
    fixed->StandSize = {16, 9};
    // Switching off and on runs the enabling step again, now with StandSize set: 320 * 9 / 16 =
    // 180. The second round goes the other way, 90 * 16 / 9 = 160.
    fixed->SetEnabled(false);
    fixed->SetEnabled(true);
    EXPECT_FLOAT_EQ(r->rect().height, 180.0f);
    fixed->BaseOnWidth = false;
    r->SetSizeDelta({0, 90});
    fixed->SetEnabled(false);
    fixed->SetEnabled(true);
    EXPECT_FLOAT_EQ(r->rect().width, 160.0f);

    RectTransform* g = Rect("Grid", {600, 400});
    auto* grid = g->sceneObject()->AddComponent<engine::GridLayoutGroup>();
    auto* view = g->sceneObject()->AddComponent<YarvGame::UI::AutoLayoutGridView>();
    view->col = 3;
    // With a row count of zero the cell size is left as the grid had it, so there is no division
    // by zero.
    view->row = 0;
    engine::Player::Step(1.0f / 60.0f);  // Start
    EXPECT_EQ(grid->cellSize, glm::vec2(100, 100));
    view->row = 2;
    // Applies the counts at once, without a step: 600 / 3 = 200 wide and 400 / 2 = 200 high.
    view->Refresh();
    EXPECT_EQ(grid->cellSize, glm::vec2(200, 200));
}

TEST_F(FittersTest, RatioFitterKeepsThePreferredSizeWithinTheParentsLimits) {
    RectTransform* parent = Rect("Parent", {400, 300});
    RectTransform* child = Rect("Child", {10, 10}, parent->transform());
    auto* element = child->sceneObject()->AddComponent<engine::LayoutElement>();
    auto* fitter = child->sceneObject()->AddComponent<YarvGame::UI::ContentRatioFitter>();
    fitter->_horFit = true;
    // Shares of the parent's width of 400, so the child stays between 80 and 320: a preferred 500
    // is cut to 320, 50 is raised to 80, and 200 passes unchanged.
    fitter->_horLimit = {0.2f, 0.8f};
    struct Case {
        float preferred, width;
    } cases[] = {{500, 320}, {50, 80}, {200, 200}};
    for (const auto& c : cases) {
        element->preferredWidth = c.preferred;
        // The changed preference reaches the rect only through a rebuild, so the child is marked
        // first and the update is then forced.
        engine::LayoutRebuilder::MarkLayoutForRebuild(child);
        engine::CanvasUpdate::ForceUpdateCanvases();
        EXPECT_FLOAT_EQ(child->rect().width, c.width) << c.preferred;
    }
    EXPECT_FLOAT_EQ(child->rect().height, 10.0f);  // the vertical axis is not fitted
    EXPECT_EQ(fitter->tracker().DrivenOn(child), engine::DrivenRectTransformTracker::SizeDeltaX);
    // Disabling the fitter must release the driven width, or the axis would stay claimed by a
    // component that no longer sets it.
    fitter->SetEnabled(false);
    EXPECT_EQ(fitter->tracker().DrivenOn(child), 0u);
}

TEST_F(FittersTest, RatioFitterWithAnchorsStretchesWhereItStands) {
    RectTransform* parent = Rect("Parent", {400, 300});
    RectTransform* child = Rect("Child", {10, 10}, parent->transform());
    child->SetAnchoredPosition({100, 0});
    child->sceneObject()->AddComponent<engine::LayoutElement>()->preferredWidth = 100;
    auto* fitter = child->sceneObject()->AddComponent<YarvGame::UI::ContentRatioFitter>();
    fitter->_horFit = true;
    fitter->_useAnchors = true;
    engine::CanvasUpdate::ForceUpdateCanvases();
    // 100 wide about x = 100 in a parent spanning -200..200.
    EXPECT_FLOAT_EQ(child->anchorMin().x, 0.625f);
    // The edges lie at 50 and 150, measured from the parent's left side at -200: 250 / 400 = 0.625
    // and 350 / 400 = 0.875.
    EXPECT_FLOAT_EQ(child->anchorMax().x, 0.875f);
    EXPECT_FLOAT_EQ(child->rect().width, 100.0f);
    // The anchors now carry the whole width, so no offset is left over; the vertical anchors stay
    // at 0.5 because that axis is not fitted.
    EXPECT_FLOAT_EQ(child->offsetMin().x, 0.0f);
    EXPECT_FLOAT_EQ(child->anchorMin().y, 0.5f);
}

TEST_F(FittersTest, RelativeRectOfARotatedChildIsItsBoundingBox) {
    RectTransform* parent = Rect("Parent", {400, 300});
    RectTransform* child = Rect("Child", {100, 40}, parent->transform());
    // A quarter turn swaps the sides, so the 100 by 40 child covers 40 by 100 about the centre,
    // from -20 and -50.
    child->transform()->SetLocalEulerAngles({0, 0, 90});
    engine::Rect r = YarvGame::UI::ContentRatioFitter::CalculateRelativeRect(parent, child);
    EXPECT_NEAR(r.xMin(), -20.0f, 1e-3);
    EXPECT_NEAR(r.yMin(), -50.0f, 1e-3);
    EXPECT_NEAR(r.width, 40.0f, 1e-3);
    EXPECT_NEAR(r.height, 100.0f, 1e-3);
    // A null child gives a rect of zero width instead of failing.
    engine::Rect none = YarvGame::UI::ContentRatioFitter::CalculateRelativeRect(parent, nullptr);
    EXPECT_EQ(none.width, 0.0f);
}

}  // namespace
