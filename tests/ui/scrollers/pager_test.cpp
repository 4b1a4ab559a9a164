/*
 * Checks a pager that brings a scroll view to rest on whole pages and keeps a row of markers in
 * step with it. The pager is set up from Lua with three functions that write into a global string,
 * so a test can read the order of the calls. InitPages starts each scenario, and one frame must
 * pass before the rest positions in targetValues can be used. After that a click, a page step or a
 * drag picks a target page, and the following frames move the bar there.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Player.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/script/LuaClass.h"
#include "engine/script/LuaState.h"
#include "engine/ui/Pointer.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Widgets.h"
#include "ui/scrollers/PageScrollTool.h"

namespace {

using engine::RectTransform;
using engine::SceneObject;
using YarvGame::UI::PageScrollItem;
using YarvGame::UI::PageScrollTool;

// A 400-wide view over a content of five 400-wide pages, each with a button; marker template "Dot".
class PagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::World::Reset();
        view = SceneObject::Create("Pager");
        view->AddComponent<RectTransform>()->SetSizeDelta({400, 300});
        content = SceneObject::Create("Content", view->transform())->AddComponent<RectTransform>();
        // Five pages of 400 make 2000, of which the 400-wide view leaves 1600 to scroll, so one
        // page is 400 / 1600 = 0.25 of the bar.
        content->Set({0, 0.5f}, {0, 0.5f}, {0, 0.5f}, {-200, 0}, {2000, 300});
        for (int i = 0; i < pages; ++i) {
            SceneObject* page = SceneObject::Create("Page" + std::to_string(i), content->transform());
            page->AddComponent<RectTransform>();
            page->AddComponent<engine::Button>();
            page->AddComponent<PageScrollItem>();
        }
        scroll = view->AddComponent<YarvGame::UI::ReScrollRect>();
        scroll->content = content;
        scroll->vertical = false;
        // No glide after a release, so the settling seen in the tests is the pager's own work.
        scroll->inertia = false;
        pager = view->AddComponent<PageScrollTool>();
        pager->mCellSize = {400, 300};
        markers = SceneObject::Create("Markers", view->transform());
        pager->bottomParent = markers;
        pager->bottomPrefab = SceneObject::CreateTemplate("Dot");
        lua.PublishClasses();
        lua.SetGlobal("pager", engine::LuaObject(pager));
        // The marker and select functions log only when `on` is true, so calls that switch
        // something off leave no trace in the expected strings.
        lua.DoString(R"(
            log = ''
            pager:InitLua({ tag = 'p' },
                function(self, marker, i) log = log .. 'init' .. i .. ';' end,
                function(self, marker, i, on) if on then log = log .. 'show' .. i .. ';' end end,
                function(self, i, on) if on then log = log .. 'select' .. i .. ';' end end)
        )");
    }
    void TearDown() override { engine::World::Reset(); }
    // Reads the log and empties it, so each expectation covers only what happened since the last
    // reading.
    std::string Log() {
        std::string out = lua.GetPath("log").AsString();
        lua.DoString("log = ''");
        return out;
    }
    static void Frame(float dt = 1.0f / 60.0f) { engine::Player::Step(dt); }
    // 120 frames of 1/60 s are two seconds, time for a page turn to finish.
    void Settle() {
        for (int i = 0; i < 120; ++i) Frame();
    }
    engine::PointerEventData At(float x) {
        engine::PointerEventData d;
        d.position = {x, 150};
        return d;
    }
    // A drag from x 300 to `toX` lasting `seconds`.
    void Drag(float toX, float seconds) {
        // The pointer moves evenly, one step a frame, so the pager sees the distance and the
        // duration together. Half a second gives 30 frames; the added 0.5 rounds to the nearest
        // whole number.
        engine::Pointer::BeginDrag(view, At(300));
        const int frames = int(seconds * 60.0f + 0.5f);
        for (int i = 1; i <= frames; ++i) {
            engine::Pointer::Drag(view, At(300 + (toX - 300) * float(i) / float(frames)));
            Frame();
        }
        engine::Pointer::EndDrag(view, At(toX));
    }

    static constexpr int pages = 5;
    // Destroyed after TearDown has reset the world, so the state is still alive while the pager
    // that was given its functions goes away.
    engine::LuaState lua;
    SceneObject* view = nullptr;
    SceneObject* markers = nullptr;
    RectTransform* content = nullptr;
    YarvGame::UI::ReScrollRect* scroll = nullptr;
    PageScrollTool* pager = nullptr;
};

TEST_F(PagerTest, PagesRestAtEvenPositionsAndMarkersFollowTheCurrentPage) {
    pager->InitPages(0, 0);
    EXPECT_EQ(Log(), "init0;init1;init2;init3;init4;show0;select0;");
    EXPECT_EQ(markers->transform()->childCount(), 5u);
    Frame();  // measured a frame later
    // Page i rests at i / 4: five pages have four gaps between the two ends of the bar.
    EXPECT_EQ(pager->targetValues, (std::vector<float>{0, 0.25f, 0.5f, 0.75f, 1}));

    pager->OnBottomClick(0);  // the current page: nothing at all
    Frame();
    EXPECT_EQ(Log(), "");
    EXPECT_FALSE(pager->mNeedMove);

    engine::Pointer::Click(content->transform()->GetChild(2)->sceneObject());  // the page's own button
    // The marker changes at once, while the select function waits until the page has come to rest.
    EXPECT_EQ(Log(), "show2;");
    Settle();
    EXPECT_FLOAT_EQ(pager->rectBarValue(), 0.5f);
    EXPECT_EQ(Log(), "show2;select2;");
}

TEST_F(PagerTest, IncreasingOnTheLastPageGoesToTheFirst) {
    pager->InitPages(0, 4);
    Frame();
    EXPECT_FLOAT_EQ(pager->rectBarValue(), 1.0f);
    // Past page 4 the pager goes round to 0. OnLeftClick further down does not go round in the
    // other direction.
    pager->IncreasePage();
    Settle();
    EXPECT_EQ(pager->curPageNum, 0);
    EXPECT_FLOAT_EQ(pager->rectBarValue(), 0.0f);
    pager->OnLeftClick();  // nothing before the first
    EXPECT_FALSE(pager->mNeedMove);
}

TEST_F(PagerTest, TheLengthOfADragDecidesWhereItSettles) {
    struct Case {
        const char* name;
        float toX;
        float seconds;
        int32_t page;
    };
    // All start on page 1, with the finger at x 300. The flick moves 100 units in 0.1 s and is
    // ignored, while 50 units in half a second turn a page. The long drag moves 440 units: 0.25 +
    // 440 / 1600 = 0.525, and the nearest rest is 0.5, page 2.
    const Case cases[] = {
        {"a flick returns", 200, 0.1f, 1},
        {"a swipe to the left turns to the next", 250, 0.5f, 2},
        {"a swipe to the right turns back", 350, 0.5f, 0},
        {"a long drag settles on the nearest", -140, 2.0f, 2},
    };
    for (const Case& c : cases) {
        pager->InitPages(0, 1);
        Frame();
        Settle();
        // Proves the starting point, since the cases share one pager and each inherits the state
        // the last one left.
        ASSERT_FLOAT_EQ(pager->rectBarValue(), 0.25f) << c.name;
        Drag(c.toX, c.seconds);
        Settle();
        EXPECT_EQ(pager->curPageNum, c.page) << c.name;
        EXPECT_FLOAT_EQ(pager->rectBarValue(), pager->targetValues[size_t(c.page)]) << c.name;
    }
}

TEST_F(PagerTest, PagesNearTheViewGrowAndRise) {
    pager->mChangeScale = true;
    // The page at rest gets this scale and its direct neighbours get the other one.
    pager->mScaleFactor = 1.0f;
    pager->mScaleFactorOther = 0.8f;
    for (int i = 0; i < pages; ++i)
        content->transform()->GetChild(size_t(i))->sceneObject()->AddComponent<YarvGame::SortingLayerController>();
    pager->InitPages(0, 2);
    Frame();
    auto scale = [&](int i) { return content->transform()->GetChild(size_t(i))->localScale().x; };
    EXPECT_FLOAT_EQ(scale(2), 1.0f);
    EXPECT_FLOAT_EQ(scale(1), 0.8f);
    EXPECT_FLOAT_EQ(scale(3), 0.8f);
    EXPECT_FLOAT_EQ(scale(0), 1.0f);  // farther than a page: left as it was
    auto order = [&](int i) {
        return content->transform()
            ->GetChild(size_t(i))
            ->sceneObject()
            ->GetComponent<YarvGame::SortingLayerController>()
            ->orderOpValue;
    };
    // The current page gets the highest order, its neighbour one less, and a page two away stays
    // at 0.
    EXPECT_EQ(order(2), 2);
    EXPECT_EQ(order(1), 1);
    EXPECT_EQ(order(0), 0);
}

TEST_F(PagerTest, AViewThatCannotScrollRestsEveryPageAtTheStart) {
    // Content as wide as the view leaves 400 - 400 = 0 to scroll. A page's share of that range
    // cannot be worked out by division, so a single rest at 0 is expected despite the five pages.
    content->SetSizeDelta({400, 300});
    pager->InitPages(1, 0);
    Frame();
    EXPECT_EQ(pager->targetValues, (std::vector<float>{0}));
    // Scaling and a page step both work with the rest positions, so they are tried on the range of
    // zero too. A bar value that was not a number would fail the comparison below.
    pager->mChangeScale = true;
    pager->IncreasePage();
    Settle();
    EXPECT_FLOAT_EQ(pager->rectBarValue(), 0.0f);
}

TEST_F(PagerTest, ReleasingDropsOnlyTheRunTimeClicks) {
    auto* button = content->transform()->GetChild(0)->sceneObject()->GetComponent<engine::Button>();
    int authored = 0;
    // A persistent listener stands for a click set up with the scene; Release must leave it while
    // it takes off the one the pager added.
    button->onClick.AddPersistentListener([&] { ++authored; });
    pager->InitPages(0, 1);
    pager->Release();
    EXPECT_EQ(button->onClick.listenerCount(), 1u);
    engine::Pointer::Click(button->sceneObject());
    EXPECT_EQ(authored, 1);
    EXPECT_TRUE(pager->targetValues.empty());
}

}  // namespace
