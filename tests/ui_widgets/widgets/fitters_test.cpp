/*
 * Checks the layout helpers by setting sizes and fields, letting the engine react, and reading
 * back the rects, anchors and meshes that result. What makes the engine react differs: a player
 * step for components that work per frame, a disable and enable for the fixed aspect, a forced
 * canvas update for the ratio fitter. The mask tests reuse the same fixture and follow the hole
 * from a plain quad, through a timed move, to a frame of eight vertices.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/assets/TemplateFormat.h"
#include "engine/core/Player.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Layout.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Screen.h"
#include "engine/ui/UiComponents.h"
#include "ui_widgets/widgets/Fitters.h"
#include "ui_widgets/widgets/HollowOutMask.h"
#include "ui/scrollers/Precision.h"
#include "ui_widgets/widgets/WidgetComponents.h"

namespace {

using engine::RectTransform;
using engine::SceneObject;
using YarvGame::UI::Precision;

// World, Screen and LayoutRebuilder keep global state. A screen size or queued rebuild left by an
// earlier test would change the numbers expected here, so all three start fresh.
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
    // A null parent makes a root object. The size goes in as a size delta, which is the real size
    // only while the anchors coincide.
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
    // A negative tolerance is not taken literally, since no distance is below -1: 0.005 passes and
    // 0.02 fails, as with the scalar default.
    EXPECT_TRUE(Precision::Equal(glm::vec2(0, 0), glm::vec2(0.005f, 0.005f), -1.0f));
    EXPECT_FALSE(Precision::Equal(glm::vec2(0, 0), glm::vec2(0.005f, 0.005f), 0.001f));
    EXPECT_FALSE(Precision::Equal(glm::vec2(0, 0), glm::vec2(0.0f, 0.02f), -1.0f));  // one component is enough
}

TEST_F(FittersTest, MatchFollowsTheTighterSideOfTheScreen) {
    SceneObject* canvas = SceneObject::Create("Canvas");
    auto* scaler = canvas->AddComponent<engine::CanvasScaler>();
    scaler->referenceResolution = {1334, 750};
    canvas->AddComponent<YarvGame::UI::UpdateMatchWidthOrHeight>();
    // By width the scale is 2400 / 1334 = 1.80, by height 1080 / 750 = 1.44; height is the
    // smaller, so the match is 1. For 1024 x 768 the ratios are 0.77 and 1.02, so width decides
    // and the match is 0.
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
    // StandSize was set after the component was added, so it is switched off and on to fit again:
    // 320 x 9 / 16 = 180.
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
    // With a row count of zero the cell is 100 x 100, not the 200 wide that 600 / 3 would make it.
    view->col = 3;
    view->row = 0;
    engine::Player::Step(1.0f / 60.0f);  // Start
    EXPECT_EQ(grid->cellSize, glm::vec2(100, 100));
    view->row = 2;
    view->Refresh();
    EXPECT_EQ(grid->cellSize, glm::vec2(200, 200));
}

TEST_F(FittersTest, RatioFitterKeepsThePreferredSizeWithinTheParentsLimits) {
    RectTransform* parent = Rect("Parent", {400, 300});
    RectTransform* child = Rect("Child", {10, 10}, parent->transform());
    auto* element = child->sceneObject()->AddComponent<engine::LayoutElement>();
    auto* fitter = child->sceneObject()->AddComponent<YarvGame::UI::ContentRatioFitter>();
    fitter->_horFit = true;
    // The limits are shares of the parent's width: 0.2 and 0.8 of 400 are 80 and 320. So 500 is
    // cut to 320, 50 is raised to 80 and 200 stays.
    fitter->_horLimit = {0.2f, 0.8f};
    struct Case {
        float preferred, width;
    } cases[] = {{500, 320}, {50, 80}, {200, 200}};
    for (const auto& c : cases) {
        element->preferredWidth = c.preferred;
        // The preferred width is written straight to a field, so the child is marked by hand; the
        // forced update then runs the layout without a player frame.
        engine::LayoutRebuilder::MarkLayoutForRebuild(child);
        engine::CanvasUpdate::ForceUpdateCanvases();
        EXPECT_FLOAT_EQ(child->rect().width, c.width) << c.preferred;
    }
    EXPECT_FLOAT_EQ(child->rect().height, 10.0f);  // the vertical axis is not fitted
    // The fitter claims just the x size, and must give that up when disabled, or the width would
    // still count as driven.
    EXPECT_EQ(fitter->tracker().DrivenOn(child), engine::DrivenRectTransformTracker::SizeDeltaX);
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
    // The edges at x = 50 and 150 lie 250 and 350 from the parent's left side; over 400 that is
    // 0.625 and 0.875. The anchors carry the whole width, so the offset is zero.
    EXPECT_FLOAT_EQ(child->anchorMax().x, 0.875f);
    EXPECT_FLOAT_EQ(child->rect().width, 100.0f);
    EXPECT_FLOAT_EQ(child->offsetMin().x, 0.0f);
    EXPECT_FLOAT_EQ(child->anchorMin().y, 0.5f);
}

TEST_F(FittersTest, RelativeRectOfARotatedChildIsItsBoundingBox) {
    RectTransform* parent = Rect("Parent", {400, 300});
    RectTransform* child = Rect("Child", {100, 40}, parent->transform());
    child->transform()->SetLocalEulerAngles({0, 0, 90});
    // Turned 90 degrees about its centre, 100 x 40 covers 40 x 100, which puts the low corner at
    // (-20, -50).
    engine::Rect r = YarvGame::UI::ContentRatioFitter::CalculateRelativeRect(parent, child);
    EXPECT_NEAR(r.xMin(), -20.0f, 1e-3);
    EXPECT_NEAR(r.yMin(), -50.0f, 1e-3);
    EXPECT_NEAR(r.width, 40.0f, 1e-3);
    EXPECT_NEAR(r.height, 100.0f, 1e-3);
    engine::Rect none = YarvGame::UI::ContentRatioFitter::CalculateRelativeRect(parent, nullptr);
    EXPECT_EQ(none.width, 0.0f);
}

}  // namespace

namespace {

class HollowOutMaskTest : public FittersTest {};

TEST_F(HollowOutMaskTest, AnEmptyHoleIsOneQuadAndAHoleIsAFrameAroundIt) {
    RectTransform* r = Rect("Mask", {400, 200});
    auto* mask = r->sceneObject()->AddComponent<YarvGame::UI::HollowOutMask>();
    mask->SetVerticesDirty();
    EXPECT_EQ(mask->mesh().currentVertCount(), 4);
    EXPECT_EQ(mask->mesh().currentIndexCount(), 6);

    RectTransform* source = Rect("Source", {0, 0}, r->transform());
    RectTransform* target = Rect("Target", {40, 20}, r->transform());
    target->SetAnchoredPosition({100, 50});
    mask->m_Source = engine::Handle<RectTransform>(source);
    // Set before SetTarget, which turns it off for the move; it is expected to be on again at the
    // end.
    mask->IsHollowEvent = true;
    mask->SetTarget(target);
    EXPECT_FALSE(mask->IsHollowEvent);  // off while the hole moves
    float elapsed = 0.0f;
    while (elapsed < 0.25f) {
        engine::Player::Step(0.05f);
        elapsed += 0.05f;
    }
    EXPECT_NE(source->anchoredPosition(), glm::vec2(100, 50));
    // The move outlasts the first 0.25 s but ends within these three frames.
    for (int i = 0; i < 3; ++i) engine::Player::Step(0.05f);
    EXPECT_EQ(source->anchoredPosition(), glm::vec2(100, 50));
    EXPECT_EQ(source->sizeDelta(), glm::vec2(40, 20));
    EXPECT_TRUE(mask->IsHollowEvent);
    EXPECT_EQ(mask->holeMin(), glm::vec2(80, 40));
    EXPECT_EQ(mask->holeMax(), glm::vec2(120, 60));

    const auto& mesh = mask->mesh();
    // Four outer corners and four of the hole, both rings clockwise from the top left, make eight
    // triangles, or 24 indices. A hole of 40 x 20 about (100, 50) gives the inner corners.
    ASSERT_EQ(mesh.currentVertCount(), 8);
    ASSERT_EQ(mesh.currentIndexCount(), 24);
    EXPECT_EQ(mesh.vertices()[0].position, glm::vec3(-200, 100, 0));
    EXPECT_EQ(mesh.vertices()[2].position, glm::vec3(200, -100, 0));
    EXPECT_EQ(mesh.vertices()[4].position, glm::vec3(80, 60, 0));
    EXPECT_EQ(mesh.vertices()[7].position, glm::vec3(80, 40, 0));
    const std::vector<int> firstTwo(mesh.indices().begin(), mesh.indices().begin() + 6);
    // These two triangles fill the strip above the hole, between outer edge 0-1 and inner edge
    // 4-5.
    EXPECT_EQ(firstTwo, (std::vector<int>{4, 0, 1, 4, 1, 5}));

    // Pointers pass inside the target only while asked to.
    EXPECT_FALSE(mask->IsRaycastLocationValid({100, 50}, nullptr));
    // True means the mask takes the pointer: (0, 0) lies outside the hole.
    EXPECT_TRUE(mask->IsRaycastLocationValid({0, 0}, nullptr));
    mask->IsHollowEvent = false;
    EXPECT_TRUE(mask->IsRaycastLocationValid({100, 50}, nullptr));

    // The hole follows the target, and a target scaled to nothing empties it.
    target->SetAnchoredPosition({0, 0});
    engine::Player::Step(0.05f);
    EXPECT_EQ(mask->holeMin(), glm::vec2(-20, -10));
    target->transform()->SetLocalScale(glm::vec3(0.0f));
    engine::Player::Step(0.05f);
    EXPECT_EQ(mask->mesh().currentVertCount(), 4);
}

}  // namespace

namespace {

TEST_F(HollowOutMaskTest, ATemplateNamesItsSourceByAPathBelowTheMask) {
    // The template names its component types by strings, so both registrations come before the
    // restore.
    engine::RegisterUiComponents();
    YarvGame::UI::RegisterWidgetComponents();
    engine::TemplateRestoreResult restored = engine::RestoreTemplate(R"({"name": "Mask", "components": [
        {"type": "RectTransform", "fields": {"sizeDelta": [400, 200]}},
        {"type": "HollowOutMask", "fields": {"m_Source": "Frame/Source", "AnimTime": 0.1}}],
      "children": [{"name": "Frame", "components": [{"type": "RectTransform"}],
        "children": [{"name": "Source", "components": [{"type": "RectTransform"}]}]}]})");
    ASSERT_NE(restored.root, nullptr) << restored.error;
    SceneObject* copy = engine::Instantiate(restored.root);
    auto* mask = copy->GetComponent<YarvGame::UI::HollowOutMask>();
    ASSERT_NE(mask, nullptr);
    ASSERT_NE(mask->m_Source.Get(), nullptr);
    // The path must resolve inside the copy; a handle still pointing into the template would move
    // the wrong source.
    EXPECT_EQ(mask->m_Source.Get(), RectTransform::Of(copy->transform()->Find("Frame/Source")));

    // The source moves onto a target within the authored time.
    RectTransform* target = Rect("Target", {40, 20}, copy->transform());
    target->SetAnchoredPosition({100, 50});
    mask->SetTarget(target);
    // Four frames make 0.2 s, enough for the authored 0.1 but not for the time used in the test
    // above, where the move ran past 0.25 s.
    for (int i = 0; i < 4; ++i) engine::Player::Step(0.05f);
    EXPECT_EQ(mask->m_Source.Get()->anchoredPosition(), glm::vec2(100, 50));
}

}  // namespace
