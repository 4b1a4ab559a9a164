/*
 * Checks widgets that place or size other objects: sliding rows, a scroll layout, a text ticker,
 * size followers and a curved column. Scenes are built in code, and time passes only through the
 * fixture's frame helper, so slides and timers can be checked at exact moments. Widgets that act
 * on activation are built on an inactive object, given their fields and then switched on. Several
 * checks come directly after a call with no frame between, which pins that the effect is
 * immediate.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/core/Player.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Screen.h"
#include "engine/ui/Text.h"
#include "tests/support/ManualClock.h"
#include "ui_widgets/widgets/LayoutHelpers.h"
#include "ui_widgets/widgets/RowLayouts.h"

namespace {

using engine::RectTransform;
using engine::SceneObject;
using namespace YarvGame::UI;

class LayoutsTest : public ::testing::Test {
protected:
    void SetUp() override { engine::World::Reset(); }
    void TearDown() override {
        engine::Screen::Reset();
        engine::World::Reset();
    }
    void Frame(float dt = 1.0f / 60.0f) {
        // The manual clock and the player's step move by the same amount, so code timed by either
        // one agrees.
        clock->Advance(dt);
        engine::Player::Step(dt);
    }
    static RectTransform* Rect(const std::string& name, engine::Transform* parent, glm::vec2 size = {100, 100}) {
        auto* r = SceneObject::Create(name, parent)->AddComponent<RectTransform>();
        r->SetSizeDelta(size);
        return r;
    }
    testsupport::ScopedManualClock clock;
};

TEST_F(LayoutsTest, ARowGivesSlotsToItsActiveChildrenAndSlidesRestartFromWhereTheyAre) {
    SceneObject* row = SceneObject::Create("Row");
    row->AddComponent<RectTransform>()->SetSizeDelta({2000, 200});
    RectTransform* a = Rect("A", row->transform());
    // The inactive object sits between A and B but takes no slot: slots are 148 apart, and B
    // directly follows A at -640 + 148 = -492.
    Rect("Off", row->transform())->sceneObject()->SetActive(false);
    RectTransform* b = Rect("B", row->transform());
    RectTransform* c = Rect("C", row->transform());
    auto* sort = row->AddComponent<SmoothTranslateSortObj>();
    Frame();
    // Passing true places the children at once, as no frame runs before the checks; false starts a
    // slide of 0.1 s.
    sort->SmoothTranslateSort(true);
    EXPECT_FLOAT_EQ(a->transform()->localPosition().x, -640.0f);
    EXPECT_FLOAT_EQ(b->transform()->localPosition().x, -492.0f);
    EXPECT_FLOAT_EQ(c->transform()->localPosition().x, -344.0f);

    a->SetLocalPosition2D({0, 0});
    sort->SmoothTranslateSort(false);
    Frame(0.05f);
    EXPECT_FLOAT_EQ(a->transform()->localPosition().x, -320.0f);
    sort->SmoothTranslateSort(false);  // again mid-slide: a new 0.1 s from -320
    Frame(0.05f);
    // Halfway from -320 to -640 is -480. Had the first slide simply run on, A would already be at
    // -640.
    EXPECT_FLOAT_EQ(a->transform()->localPosition().x, -480.0f);
    Frame(0.05f);
    EXPECT_FLOAT_EQ(a->transform()->localPosition().x, -640.0f);
}

TEST_F(LayoutsTest, TheBottomLayoutShrinksAndSinksItemsByTheirFlatDistance) {
    SceneObject* view = SceneObject::Create("View");
    view->AddComponent<RectTransform>();
    RectTransform* content = Rect("Content", view->transform());
    auto* scroll = view->AddComponent<engine::ScrollRect>();
    scroll->content = content;
    RectTransform* item = Rect("Item", content->transform());
    // Flat distance is the root of 0.6² + 0.8² = 1; the height of 5 must not count.
    item->transform()->SetPosition({0.6f, 5.0f, 0.8f});  // one unit off in x and z
    SceneObject* anchor = SceneObject::Create("Anchor");
    anchor->transform()->SetPosition({0, 2, 0});
    auto* layout = view->AddComponent<BottomScrollViewLayout>();
    layout->scrollRect = scroll;
    layout->anchorObject = anchor;
    Frame();
    Frame();
    EXPECT_NEAR(item->transform()->localScale().x, 0.75f, 1e-5f);
    // The item's own height is replaced by the anchor's 2 less a sink of 0.1, while z keeps its
    // value.
    EXPECT_NEAR(item->transform()->position().y, 1.9f, 1e-5f);
    EXPECT_NEAR(item->transform()->position().z, 0.8f, 1e-5f);
}

TEST_F(LayoutsTest, TheTickerBringsTheNextLineEveryThreeSeconds) {
    SceneObject* root = SceneObject::Create("Ticker");
    SceneObject* lines = SceneObject::Create("Lines", root->transform());
    SceneObject* born = SceneObject::Create("Born", root->transform());
    born->transform()->SetPosition({0, -50, 0});
    SceneObject* gone = SceneObject::Create("Gone", root->transform());
    gone->transform()->SetPosition({0, 50, 0});
    // The line to be copied sits beside the content, not in it, so the child counts below cover
    // shown lines only.
    SceneObject* line = SceneObject::Create("Line", root->transform());
    line->AddComponent<engine::Text>();
    line->SetActive(true);
    auto* ticker = root->AddComponent<UIAutoScrollText>();
    ticker->chatText = line;
    ticker->content = lines->transform();
    ticker->bornPoint = born;
    ticker->gonePoint = gone;
    ticker->tempText = {"zero", "one", "two"};
    std::vector<std::string> shown;
    // Steps of 0.1 s for 13.5 s. Lines arrive at 3, 6, 9 and 12 s and are sampled at 4.5, 7.5,
    // 10.5 and 13.5 s, which gives four samples from three texts, so the fourth must wrap round to
    // "zero".
    for (int tenth = 1; tenth <= 135; ++tenth) {
        Frame(0.1f);
        if (tenth % 30 == 15 && tenth > 30) {
            // halfway between ticks the slides are over: one line is left, at the arrival point
            ASSERT_EQ(lines->transform()->childCount(), 1u) << tenth;
            shown.push_back(lines->transform()->GetChild(0)->sceneObject()->GetComponent<engine::Text>()->text());
            EXPECT_NEAR(glm::length(lines->transform()->GetChild(0)->position()), 0.0f, 1e-4f);
        }
        // Just before the first tick nothing may be shown: the ticker waits a full interval first.
        if (tenth == 29) {
            EXPECT_EQ(lines->transform()->childCount(), 0u);
        }
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"zero", "one", "two", "zero"}));
}

TEST_F(LayoutsTest, PreferredSizeFromTheFirstChildWithAnOffset) {
    SceneObject* o = SceneObject::Create("Auto");
    o->SetActive(false);
    o->AddComponent<RectTransform>();
    Rect("First", o->transform(), {100, 40});
    auto* size = o->AddComponent<PreferredAutoSize>();
    size->ApplyWidth = true;
    size->Offset = {10, 0};
    // Only width is applied: the first child's 100 plus the offset of 10 gives 110. Height is not
    // taken from the child's 40 but from the default 70.
    size->DefaultSize = {50, 70};
    o->SetActive(true);
    EXPECT_EQ(o->GetComponent<RectTransform>()->sizeDelta(), glm::vec2(110, 70));
}

TEST_F(LayoutsTest, SizeActivatorLimitsReportAndSwitch) {
    struct Case {
        const char* name;
        glm::vec2 max;
        bool onlyDetected;
        float width;
        bool reached;
    };
    // A maximum of -1 means no limit. The rect is 250 wide against 200: the first case cuts it and
    // reports, the second reports but leaves the size alone, the third does neither.
    const Case cases[] = {
        {"clamped", {200, -1}, false, 200, true},
        {"only detected", {200, -1}, true, 250, true},
        {"no limits", {-1, -1}, false, 250, false},
    };
    for (const Case& c : cases) {
        SceneObject* o = SceneObject::Create("Watched");
        o->SetActive(false);
        auto* rect = o->AddComponent<RectTransform>();
        rect->SetSizeDelta({250, 80});
        auto* switched = SceneObject::Create("Switched")->AddComponent<RectTransform>();
        auto* activator = o->AddComponent<SizeActivator>();
        activator->max = c.max;
        activator->onlyDetected = c.onlyDetected;
        activator->XMaxActivate = switched;
        std::map<std::string, std::vector<bool>> reports;
        // The callbacks hold a reference to this pass's local map, so the watched object is
        // destroyed at the end of the pass, while the map still exists.
        activator->XMaxReached = [&](bool r) { reports["xmax"].push_back(r); };
        activator->XMinReached = [&](bool r) { reports["xmin"].push_back(r); };
        activator->YMaxReached = [&](bool r) { reports["ymax"].push_back(r); };
        activator->YMinReached = [&](bool r) { reports["ymin"].push_back(r); };
        o->SetActive(true);
        EXPECT_FLOAT_EQ(rect->rect().width, c.width) << c.name;
        // Comparing the whole list checks that one report was made on activation, even when the
        // answer is false. The braces build a list of one element, not a list of that length.
        EXPECT_EQ(reports["xmax"], std::vector<bool>{c.reached}) << c.name;
        EXPECT_EQ(reports["xmin"], std::vector<bool>{false}) << c.name;
        EXPECT_EQ(reports["ymax"], std::vector<bool>{false}) << c.name;
        EXPECT_EQ(reports["ymin"], std::vector<bool>{false}) << c.name;
        EXPECT_EQ(switched->enabled(), c.reached) << c.name;
        Frame();  // nothing changed since: no new check
        EXPECT_EQ(reports["xmax"].size(), 1u) << c.name;
        engine::DestroyImmediate(o);
    }
}

TEST_F(LayoutsTest, SizeDepencyFollowsItsTextWithinItsLimits) {
    SceneObject* o = SceneObject::Create("Box");
    o->SetActive(false);
    auto* own = o->AddComponent<RectTransform>();
    own->SetSizeDelta({10, 60});
    SceneObject* label = SceneObject::Create("Label", o->transform());
    label->AddComponent<RectTransform>();
    auto* text = label->AddComponent<engine::Text>();
    text->fontSize = 20;
    text->SetText(std::string(40, 'x'));  // prefers 400 wide
    auto* dep = o->AddComponent<SizeDepency>();
    dep->depency = text;
    dep->padding = {20, 0};
    dep->size_max = {300, 0};
    o->SetActive(true);
    Frame();
    // The text wants 400, and 20 of padding makes 420, which the maximum cuts to 300. The zero
    // maximum in y does not shrink the height of 60.
    EXPECT_EQ(own->sizeDelta(), glm::vec2(300, 60));
    // The label gets the box less its padding, 300 - 20 = 280. That is too narrow for the text, so
    // best fit is on, with the original font size as its upper bound.
    EXPECT_FLOAT_EQ(label->GetComponent<RectTransform>()->sizeDelta().x, 280.0f);
    EXPECT_TRUE(text->resizeTextForBestFit);
    EXPECT_EQ(text->resizeTextMaxSize, 20);
    text->SetText(std::string(10, 'x'));  // 100 wide: heard through the text's change
    // No frame runs in between: 100 + 20 = 120 is under the limit and applies at once.
    EXPECT_EQ(own->sizeDelta(), glm::vec2(120, 60));
}

TEST_F(LayoutsTest, TheCurveColumnStartsItsRowsAboveTheMiddleByCountAndScreen) {
    // The four cases fit count - 1, capped at 4, or at 3 when the flag for the tablet shape is
    // set.
    EXPECT_EQ(AnimationCurveHelper::RowsAbove(4, false), 3);
    EXPECT_EQ(AnimationCurveHelper::RowsAbove(8, false), 4);
    EXPECT_EQ(AnimationCurveHelper::RowsAbove(8, true), 3);
    EXPECT_EQ(AnimationCurveHelper::RowsAbove(2, false), 1);

    // The screen shape must be set before SetAnimationCurveData, after which isIpad is expected to
    // be true and three rows go above the middle.
    engine::Screen::SetSize(1024, 768);  // tablet-shaped
    SceneObject* column = SceneObject::Create("Column");
    for (int i = 0; i < 8; ++i) Rect("Item" + std::to_string(i), column->transform(), {100, 100});
    SceneObject* middle = SceneObject::Create("Middle");
    middle->transform()->SetPosition({0, 1, 0});
    auto* helper = column->AddComponent<AnimationCurveHelper>();
    helper->positionCurve = engine::AnimationCurve::Linear(0, 0, 1, 10);
    helper->SetAnimationCurveData(middle);
    EXPECT_TRUE(helper->isIpad);
    // Item 0: middle + 100 x 3 / 100 - 0.05.
    EXPECT_NEAR(column->transform()->GetChild(0)->position().y, 1.0f + 3.0f - 0.05f, 1e-4f);
    // Each row lies lower by its height, 100 / 100 = 1, plus a gap of 0.15, so item 1 is at 2.8.
    EXPECT_NEAR(column->transform()->GetChild(1)->position().y, 1.0f + 3.0f - 1.0f - 0.15f - 0.05f, 1e-4f);
    // Heights are already set by the call above; the sideways offset along the curve is checked
    // after a step.
    Frame();
    // Item 3 is 0.5 below the middle: t = 0.9, x = curve(0.405) - 1.5.
    const float y3 = column->transform()->GetChild(3)->position().y;
    const float t = 1.0f - std::abs(y3 - 1.0f) / 5.0f;
    // The curve is a straight line from 0 to 10, so its value is ten times its input: 10 x 0.405 -
    // 1.5 = 2.55.
    EXPECT_NEAR(column->transform()->GetChild(3)->position().x, 10.0f * t * t * 0.5f - 1.5f, 1e-4f);
}

}  // namespace
