/*
 * Tests the Carousel strip and the smaller scroll helpers AutoScroll, ScrollViewDragHandler and
 * ScrollAutoDown. Time moves only when a test calls Frame, in steps of 1/60 second, so the length
 * of a move can be counted in frames. Make builds a strip with its cells and initialises it; tests
 * then displace the cells with Shift or start a move, step frames, and read cell positions and the
 * index values gathered in reported. The world is reset before and after each test, and again
 * wherever one test builds a second strip.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Player.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/script/LuaClass.h"
#include "engine/script/LuaState.h"
#include "engine/ui/Pointer.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "ui/scrollers/Carousel.h"
#include "ui/scrollers/EnhancedScrollView2D.h"

namespace {

using engine::RectTransform;
using engine::SceneObject;
using YarvGame::UI::AutoScroll;
using YarvGame::UI::Carousel;

class ErrorSink : public engine::ILogSink {
public:
    void Write(engine::LogLevel level, std::string_view message) override {
        // The message arrives as a view, so it is copied into a string that stays valid after the
        // call.
        if (level == engine::LogLevel::Error) errors.emplace_back(message);
    }
    std::vector<std::string> errors;
};

// A carousel 300 wide and 100 high at the world origin with `cells` cells of 100 x 100.
class CarouselTest : public ::testing::Test {
protected:
    void SetUp() override { engine::World::Reset(); }
    void TearDown() override { engine::World::Reset(); }
    static void Frame() { engine::Player::Step(1.0f / 60.0f); }

    // The cells are created before Init, which lays them out in a row from the origin: 0, 100, 200
    // and so on. The listener is attached before Init too, so the first report is not missed.
    // HeaderX relies on the cell names given here.
    Carousel* Make(int cells, glm::vec2 cellSize = {100, 100}) {
        SceneObject* o = SceneObject::Create("Carousel");
        o->AddComponent<RectTransform>()->SetSizeDelta({300, 100});
        for (int i = 0; i < cells; ++i)
            SceneObject::Create("Cell" + std::to_string(i), o->transform())->AddComponent<RectTransform>();
        carousel = o->AddComponent<Carousel>();
        carousel->mCellSize = cellSize;
        carousel->mOnIndexChange.AddListener([this](int32_t i) { reported.push_back(i); });
        carousel->Init(engine::LuaTable());
        return carousel;
    }
    float X(int child) const { return carousel->transform()->GetChild(size_t(child))->localPosition().x; }
    // Finds the first cell by name rather than by sibling position, unlike X, so the answer does
    // not depend on the order of the children.
    float HeaderX() const {
        for (size_t i = 0; i < carousel->transform()->childCount(); ++i)
            if (carousel->transform()->GetChild(i)->sceneObject()->name() == "Cell0")
                return carousel->transform()->GetChild(i)->localPosition().x;
        // Far outside any position used here, so a missing header cell makes the comparison fail.
        return 1e9f;
    }
    // Moves the cells directly, without a drag. The carousel takes notice of the new positions in
    // the next Frame.
    void Shift(float dx) {
        for (size_t i = 0; i < carousel->transform()->childCount(); ++i) {
            auto* r = RectTransform::Of(carousel->transform()->GetChild(i));
            r->SetLocalPosition2D(glm::vec2(r->transform()->localPosition()) + glm::vec2(dx, 0));
        }
    }

    Carousel* carousel = nullptr;
    std::vector<int32_t> reported;
};

TEST_F(CarouselTest, AStripNoLongerThanItsRectangleStaysStill) {
    Make(3);
    carousel->mDrag = true;
    carousel->mAutoLoop = true;
    // Shorter than one frame of about 0.0167 s, so auto looping would have moved the strip within
    // the five frames if it were not held still.
    carousel->mLoopSpaceTime = 0.01f;
    EXPECT_FALSE(carousel->ContentIsLongerThanRect());
    engine::PointerEventData d;
    d.position = {0, 0};
    engine::Pointer::BeginDrag(carousel->sceneObject(), d);
    d.position = {40, 0};
    engine::Pointer::Drag(carousel->sceneObject(), d);
    engine::Pointer::EndDrag(carousel->sceneObject(), d);
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_FLOAT_EQ(X(0), 0.0f);
    EXPECT_FLOAT_EQ(X(2), 200.0f);
    EXPECT_FALSE(carousel->IsNormalizing());
    EXPECT_TRUE(reported.empty());

    engine::World::Reset();
    // Three cells of 100 exactly fill the 300 wide rectangle and do not count as longer; the
    // fourth makes 400.
    Make(4);
    EXPECT_TRUE(carousel->ContentIsLongerThanRect());
}

TEST_F(CarouselTest, IndexFollowsTheHeaderCell) {
    struct Case {
        const char* name;
        float shift;
        glm::vec2 cell;
        int32_t index;
    };
    // The index is the header's distance from the origin in cells, wrapped to the cell count. At
    // -200 it is 200 / 100 = 2. At +100 the header is one cell to the right, so the last of the
    // five leads: 5 - 1 = 4.
    const Case cases[] = {
        {"left of the origin", -200, {100, 100}, 2},
        {"right of the origin", 100, {100, 100}, 4},
        {"at the origin", 0, {100, 100}, 0},
        // A step of one leaves nothing to divide by.
        {"step of one", -3, {1, 100}, 0},
    };
    for (const Case& c : cases) {
        engine::World::Reset();
        reported.clear();
        Make(5, c.cell);
        // Five cells of width 1 would not overflow a 300 wide strip. At a width of 2 the strip is
        // longer than its rectangle again.
        if (c.cell.x < 100) carousel->sceneObject()->GetComponent<RectTransform>()->SetSizeDelta({2, 100});
        Shift(c.shift);
        Frame();
        EXPECT_EQ(carousel->CurrentIndex(), c.index) << c.name;
        // The first frame reports the index even when it is 0, and it does so once.
        ASSERT_EQ(reported.size(), 1u) << c.name;
        EXPECT_EQ(reported[0], c.index) << c.name;
    }
}

TEST_F(CarouselTest, SettlingCoversItsDisplacementInItsFrames) {
    Make(5);
    // The cells stand at -230, -130, -30, 70 and 170. Moving the nearest one to the origin adds 30
    // to each, which puts the header at -200.
    Shift(-230);  // the header at -230: the nearest cell, at -30, is 30 off
    carousel->mDrag = true;
    Frame();
    reported.clear();
    carousel->OnEndDrag({});
    ASSERT_TRUE(carousel->IsNormalizing());
    // The move takes 150 frames, or 2.5 s. The position is reached in the last of them, but the
    // carousel counts as normalizing until one more frame has closed the move.
    for (int i = 0; i < 150; ++i) Frame();
    EXPECT_NEAR(HeaderX(), -200.0f, 1e-3f);
    EXPECT_TRUE(carousel->IsNormalizing());
    const size_t before = reported.size();
    Frame();  // the frame that ends the move does nothing else
    EXPECT_FALSE(carousel->IsNormalizing());
    EXPECT_EQ(reported.size(), before);
    EXPECT_NEAR(HeaderX(), -200.0f, 1e-3f);
}

TEST_F(CarouselTest, MoveToIndexIgnoresTheCurrentIndexAndARunningMove) {
    Make(5);
    Shift(-200);
    Frame();
    ASSERT_EQ(carousel->CurrentIndex(), 2);
    carousel->MoveToIndex(2);
    EXPECT_FALSE(carousel->IsNormalizing());
    carousel->MoveToIndex(3);
    ASSERT_TRUE(carousel->IsNormalizing());
    carousel->MoveToIndex(0);  // ignored: the first move runs to its end
    // 150 frames of movement plus the one that ends it.
    for (int i = 0; i < 151; ++i) Frame();
    EXPECT_FALSE(carousel->IsNormalizing());
    EXPECT_NEAR(glm::length(carousel->CalcCorrectDeltaPos()), 0.0f, 1e-3f);  // a cell rests at the origin
    // The frame that ended the move did not update the index, so another one is needed. The header
    // went from -200 to -300 and round by the strip length of 500 to +200, which gives 5 - 2 = 3.
    Frame();
    EXPECT_EQ(carousel->CurrentIndex(), 3);  // the header cell looped round to the far end
}

TEST_F(CarouselTest, TheFirstAddedCellSitsAtTheOriginAndLeadsTheIndex) {
    SceneObject* o = SceneObject::Create("Carousel");
    o->AddComponent<RectTransform>()->SetSizeDelta({300, 100});
    auto* c = o->AddComponent<Carousel>();
    // The cell size has to be known before cells are added, because it sets the distance at which
    // the second one is placed. Init is not called in this test.
    c->mCellSize = {100, 100};
    auto* first = SceneObject::Create("A")->AddComponent<RectTransform>();
    // An odd starting place, to show that AddChild overrides whatever position the cell had.
    first->SetLocalPosition2D({77, 5});
    c->AddChild(first);
    auto* second = SceneObject::Create("B")->AddComponent<RectTransform>();
    c->AddChild(second);
    EXPECT_EQ(first->transform()->localPosition(), glm::vec3(0.0f));
    EXPECT_FLOAT_EQ(second->transform()->localPosition().x, 100.0f);
    EXPECT_EQ(c->CellCount(), 2);
}

TEST_F(CarouselTest, ScriptsHearTheIndexWithTheirSelfFromTheFirstFrame) {
    Make(5);
    engine::LuaState lua;
    lua.PublishClasses();
    lua.SetGlobal("carousel", engine::LuaObject(carousel));
    // Make has already called Init with an empty table. The script's own Init replaces it before a
    // frame has run, so the callback receives the tagged table as self from the first report on.
    ASSERT_NO_THROW(lua.DoString(R"(
        seen = ''
        carousel.OnIndexChangeLuaFunc = function(self, i) seen = seen .. self.tag .. i .. ';' end
        carousel:Init({ tag = 'banner' })
        cells = carousel.CellCount
    )"));
    Shift(-200);
    Frame();
    // The index does not change in the second frame, so it is not reported again and the text
    // holds a single entry.
    Frame();
    EXPECT_EQ(lua.GetPath("seen").AsString(), "banner2;");
    EXPECT_EQ(lua.GetPath("cells").AsNumber(), 5);
}

// Counts the events without calling the base class, so the routing can be checked with no actual
// scrolling.
class ProbeView : public engine::ScrollRect {
public:
    void OnBeginDrag(const engine::PointerEventData&) override { ++begins; }
    void OnDrag(const engine::PointerEventData&) override { ++drags; }
    void OnEndDrag(const engine::PointerEventData&) override { ++ends; }
    int begins = 0, drags = 0, ends = 0;
};

TEST_F(CarouselTest, AutoScrollRoutesADragByItsFirstMovement) {
    SceneObject* o = SceneObject::Create("Router");
    auto* router = o->AddComponent<AutoScroll>();
    auto* horizontal = SceneObject::Create("H")->AddComponent<ProbeView>();
    auto* vertical = SceneObject::Create("V")->AddComponent<ProbeView>();

    auto sink = std::make_shared<ErrorSink>();
    engine::Log::AddSink(sink);
    // Neither scroll view is assigned yet, and the router has to log one error rather than use a
    // null pointer.
    router->OnBeginDrag({});
    engine::Log::RemoveSink(sink);
    ASSERT_EQ(sink->errors.size(), 1u);
    EXPECT_EQ(sink->errors[0], "请检查scroll赋值！");

    router->HorizontalScroll = horizontal;
    router->VerticalScroll = vertical;
    engine::PointerEventData d;
    router->OnBeginDrag(d);
    // Equal movement on both axes counts as vertical. The beginning of the drag went to both views
    // because the direction was not yet known, and the drag that decides it is itself passed on.
    d.delta = {5, 5};
    router->OnDrag(d);
    d.delta = {50, 0};  // the direction was decided by the first movement
    router->OnDrag(d);
    router->OnEndDrag(d);
    EXPECT_EQ(horizontal->begins, 1);
    EXPECT_EQ(vertical->begins, 1);
    EXPECT_EQ(vertical->drags, 2);
    EXPECT_EQ(horizontal->drags, 0);
    EXPECT_EQ(vertical->ends, 1);

    // Ending the drag cleared the decision, so the next movement chooses afresh: 6 is more than 5,
    // hence horizontal.
    d.delta = {6, 5};
    router->OnDrag(d);
    EXPECT_EQ(horizontal->drags, 1);
}

// A view 400 x 300 over a content 600 x 1000 whose top starts at the view's top.
TEST_F(CarouselTest, ScrollHelpersDragOnlyWhereContentOverflowsAndGoToTheBottom) {
    SceneObject* o = SceneObject::Create("View");
    // Kept inactive while it is put together, so that the helpers first become active with the
    // content and the scroll view already assigned.
    o->SetActive(false);
    o->AddComponent<RectTransform>()->SetSizeDelta({400, 300});
    auto* content = SceneObject::Create("Content", o->transform())->AddComponent<RectTransform>();
    content->Set({0, 1}, {0, 1}, {0, 1}, {0, 0}, {600, 1000});
    auto* view = o->AddComponent<engine::ScrollRect>();
    view->content = content;
    auto* drag = o->AddComponent<YarvGame::UI::ScrollViewDragHandler>();
    drag->HeightOffset = 0;
    auto* down = o->AddComponent<YarvGame::UI::ScrollAutoDown>();
    down->sr = view;
    o->SetActive(true);
    Frame();
    // Dragging is allowed on an axis where the content less its offset is larger than the view:
    // 600 against 400 across and 1000 against 300 down.
    drag->Refresh();
    EXPECT_TRUE(view->horizontal);
    EXPECT_TRUE(view->vertical);
    drag->WidthOffset = 250;  // 600 - 250 is less than the view's 400
    drag->Refresh();
    EXPECT_FALSE(view->horizontal);

    EXPECT_NEAR(view->verticalNormalizedPosition(), 0.0f, 1e-4f);  // a frame after it was shown
    // Goes back to the top (1 is the top, 0 the bottom) so that the jump made after the object is
    // shown again can be seen.
    view->SetVerticalNormalizedPosition(1.0f);
    o->SetActive(false);
    o->SetActive(true);
    EXPECT_NEAR(view->verticalNormalizedPosition(), 1.0f, 1e-4f);  // not at once
    Frame();
    Frame();
    EXPECT_NEAR(view->verticalNormalizedPosition(), 0.0f, 1e-4f);
}

}  // namespace
