/*
 * Tests a scrolling grid list that gives objects to the lines near the view and reuses them as the
 * content moves. Init() sets the item count, the content's size and the first bindings; after that
 * a test moves the content or changes the list and calls Frame(), in which the list compares the
 * content's position with its lines and rebinds. Objects that leave are parked for reuse, and new
 * ones come from a pool. The tests watch this through the order of the init calls, the slots in
 * Items() and the counts of the pool.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/log/Log.h"
#include "engine/ui/Graphic.h"
#include "tests/ui/lists/ListFixture.h"
#include "ui/lists/UIWarpContent.h"

namespace {

using engine::SceneObject;
using YarvGame::UI::UIWarpContent;
using Arrangement = UIWarpContent::Arrangement;

// Builds a vertical list with cells of 100 x 100 and no spacing, so that in the simple cases item
// i starts at 100 x i. Tests that need other settings change them before Init(), which lays the
// list out.
class WarpContentTest : public listtest::ListTest {
protected:
    void SetUp() override {
        ListTest::SetUp();
        scroll = view->AddComponent<engine::ScrollRect>();
        scroll->content = engine::Handle<engine::RectTransform>(content);
        scroll->horizontal = false;
        // Unrestricted movement keeps the scroll view from pulling the content back when a test
        // puts it past the last item.
        scroll->movementType = engine::ScrollRect::MovementType::Unrestricted;
        bar = view->AddComponent<engine::Scrollbar>();
        scroll->verticalScrollbar = engine::Handle<engine::Scrollbar>(bar);
        list = view->AddComponent<UIWarpContent>();
        list->arrangement = Arrangement::Vertical;
        list->cellWidth = 100;
        list->cellHeight = 100;
        list->scrollRect = engine::Handle<engine::ScrollRect>(scroll);
        list->content = engine::Handle<engine::RectTransform>(content);
        list->goItemPrefab = engine::Handle<SceneObject>(itemTemplate);
        // The name is stored at the moment of the call, which shows that an object is already
        // renamed when its initialiser runs.
        list->onInitializeItem = [this](SceneObject* item, int32_t index) {
            inits.push_back(index);
            names.push_back(item->name());
        };
    }
    // The indices bound to an object, in slot order.
    std::vector<int> Bound() const {
        std::vector<int> out;
        for (const auto& slot : list->Items())
            if (slot.ItemPoolCtrl.Get()) out.push_back(slot.Index);
        return out;
    }
    // Slots stand at their data index, so the index is used directly. It must be in range and
    // bound, as the object is read without a check.
    SceneObject* ItemOf(int index) const { return list->Items()[size_t(index)].ItemPoolCtrl->sceneObject(); }

    engine::ScrollRect* scroll = nullptr;
    engine::Scrollbar* bar = nullptr;
    UIWarpContent* list = nullptr;
    std::vector<int> inits;
    std::vector<std::string> names;
};

TEST_F(WarpContentTest, AGridBindsTheLinesInRangeAtTheirCells) {
    list->maxPerLine = 3;
    list->viewCount = 2;
    list->cellWidthSpace = 10;
    list->cellHeightSpace = 10;
    list->padding = {0, 0, 5, 7};
    list->Init(7, 1);
    EXPECT_EQ(Bound(), (std::vector<int>{3, 4, 5, 6}));
    EXPECT_EQ(inits, (std::vector<int>{3, 4, 5, 6}));
    EXPECT_EQ(names, (std::vector<std::string>{"Item3", "Item4", "Item5", "Item6"}));
    EXPECT_EQ(list->GetCurrentScrollPerLineIndex(), 1);
    // Pivot (0.5, 0.5): x = 50 + 110 * column, y = -50 - 110 * row - 5.
    const glm::vec3 p4 = ItemOf(4)->transform()->localPosition();
    // Item 4 is in column 1 of row 1: x = 50 + 110 = 160 and y = -50 - 110 - 5 = -165. The 5 is
    // the top padding; the 7 adds to the content's height but moves no item.
    EXPECT_FLOAT_EQ(p4.x, 160.0f);
    EXPECT_FLOAT_EQ(p4.y, -165.0f);
    const glm::vec3 p6 = ItemOf(6)->transform()->localPosition();
    EXPECT_FLOAT_EQ(p6.x, 50.0f);
    EXPECT_FLOAT_EQ(p6.y, -275.0f);
    // Sibling order follows the data index among the content's children.
    EXPECT_LT(ItemOf(3)->transform()->GetSiblingIndex(), ItemOf(4)->transform()->GetSiblingIndex());
    EXPECT_LT(ItemOf(5)->transform()->GetSiblingIndex(), ItemOf(6)->transform()->GetSiblingIndex());
    // 3 lines: 5 + 7 + 3 x 100 + 3 x 10.
    EXPECT_FLOAT_EQ(content->sizeDelta().y, 342.0f);
    // No pool called "Item" exists here, so the list makes one of its own. The instance ID in the
    // name keeps lists with the same template apart.
    EXPECT_EQ(list->Pool(),
              YarvGame::ResourceModule::poolModule->GetPoolByName("Item" + std::to_string(list->GetInstanceID())));
}

// The padding gives 10 + 20 = 30. With deleteLastSpace one line space is taken off that sum, which
// leaves 20 for the empty list.
TEST_F(WarpContentTest, AnEmptyListIsItsPaddingTall) {
    struct Case {
        bool deleteLastSpace;
        float height;
    } cases[] = {{false, 30.0f}, {true, 20.0f}};
    for (const auto& c : cases) {
        list->padding = {0, 0, 10, 20};
        list->cellHeightSpace = 10;
        list->deleteLastSpace = c.deleteLastSpace;
        // The list is filled first, so that Init(0) has to remove items and shrink the content.
        list->Init(3);
        list->Init(0);
        EXPECT_FLOAT_EQ(content->sizeDelta().y, c.height) << c.deleteLastSpace;
        EXPECT_TRUE(list->Items().empty());
    }
}

TEST_F(WarpContentTest, ALongListKeepsOnlyTheLinesInViewAndReusesLeaversFirst) {
    // Five lines of three make 15 slots, the most objects the list may need at once. The pool is
    // held to this number throughout the test.
    list->viewCount = 5;
    list->maxPerLine = 3;
    list->Init(10000);
    Frame();
    SceneObject* firstObject = ItemOf(0);
    inits.clear();
    content->SetAnchoredPosition({0, 60});  // within the first line
    Frame();
    EXPECT_TRUE(inits.empty());
    content->SetAnchoredPosition({0, 100});  // into the second line
    Frame();
    EXPECT_EQ(inits, (std::vector<int>{15, 16, 17}));
    EXPECT_EQ(ItemOf(15), firstObject);  // the first leaver, first taken
    EXPECT_EQ(list->ReuseCount(), 0u);

    // A step of 733 skips seven lines, more than the five that are bound, so the whole set changes
    // in one frame. Leavers have to be freed before new items are bound, or the pool would grow
    // past 15.
    for (float y = 100; y < content->sizeDelta().y; y += 733.0f) {
        content->SetAnchoredPosition({0, y});
        Frame();
        EXPECT_LE(list->Pool()->GetAllCount(), 15);
    }
    content->SetAnchoredPosition({0, content->sizeDelta().y - 400});
    Frame();
    EXPECT_EQ(Bound().front(), 9990);  // lines 3330 to 3334, of which 3333 is the last
    EXPECT_EQ(Bound().back(), 9999);
    EXPECT_LE(list->Pool()->GetAllCount(), 15);
}

TEST_F(WarpContentTest, InsertionsAndDeletionsReinitialiseFromTheChangedIndex) {
    list->viewCount = 5;
    list->Init(3);
    inits.clear();
    list->AddItem(3);  // appended: only the new item is bound, nothing shifts
    Frame();
    EXPECT_EQ(inits, (std::vector<int>{3}));
    // The list grows by a slot at its end, index 4, and that one gets its object at once. Indices
    // 0 to 3 now stand for other data, so they are initialised again, but not before the next
    // frame.
    list->AddItem(0);
    EXPECT_EQ(inits, (std::vector<int>{3, 4}));  // the bound items follow on the next frame
    Frame();
    EXPECT_EQ(inits, (std::vector<int>{3, 4, 0, 1, 2, 3}));
    list->AddItem(9);  // beyond the end: ignored
    EXPECT_EQ(list->DataCount(), 5);

    list->Init(3);
    inits.clear();
    SceneObject* last = ItemOf(2);
    SceneObject* first = ItemOf(0);
    // The slot that goes is the last one, whatever the deleted index: the object of item 2 is
    // parked, and item 1 is initialised again with the data that moved into its place. Item 0
    // stands before the change and is left alone.
    list->DelItem(1);
    EXPECT_EQ(list->Items().size(), 2u);
    EXPECT_EQ(last->name(), "Item_Reuse");
    EXPECT_EQ(last->transform()->localScale(), glm::vec3(0.0f));
    EXPECT_FLOAT_EQ(last->transform()->localPosition().y, -10000.0f);
    // A parked object stays active; its zero scale and far position hide it.
    EXPECT_TRUE(last->activeSelf());
    Frame();
    EXPECT_EQ(inits, (std::vector<int>{1}));
    EXPECT_EQ(ItemOf(0), first);
}

TEST_F(WarpContentTest, AScriptThatChangesTheListFromAnItemInitActsAfterTheUpdate) {
    engine::ScopedLogCapture log;
    int countSeen = -1;
    list->onInitializeItem = [this, &countSeen](SceneObject*, int32_t index) {
        inits.push_back(index);
        // The handler deletes again whenever index 1 is initialised, so the checks below are made
        // without a frame in between.
        if (index == 1) {
            list->DelItem(0);
            list->DelItem(0);
            countSeen = list->DataCount();
        }
    };
    list->Init(4);
    // The four inits run to the end although two deletions were asked for at index 1. Applied on
    // the spot, they would have changed the slots while the list was still going through them.
    EXPECT_EQ(inits, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(countSeen, 4) << "not yet applied inside the callback";
    EXPECT_EQ(list->DataCount(), 2);
    EXPECT_EQ(Bound(), (std::vector<int>{0, 1}));
    const auto warnings = log->Texts(engine::LogLevel::Warning);
    ASSERT_EQ(warnings.size(), 1u) << "once for the list, not per change";
    // The object's name is part of the warning's start, so a reader of the log can find the list
    // whose handler does this. Searching from position 0 tests for a prefix.
    EXPECT_EQ(warnings[0].rfind("[UIWarpContent]" + list->sceneObject()->name() + ":", 0), 0u) << warnings[0];
}

TEST_F(WarpContentTest, AShortListLetsTheGridArrangeAndTurnsScrollingOff) {
    auto* image = view->AddComponent<engine::UiImage>();
    // The list switches its modes when the content has a grid layout; the next test shows that
    // without one the scroll view stays as it is.
    content->sceneObject()->AddComponent<engine::GridLayoutGroup>();
    list->Init(4);
    EXPECT_FALSE(scroll->enabled());
    EXPECT_FALSE(image->raycastTarget);
    // Five items still count as short, and the sixth turns scrolling on. The image's raycastTarget
    // changes together with the scroll view.
    list->AddItem(4, true);
    EXPECT_FALSE(scroll->enabled());
    list->AddItem(5, true);
    EXPECT_TRUE(scroll->enabled());
    EXPECT_TRUE(image->raycastTarget);
    // Once the list scrolls it places the items itself, so the layout group has to be off or it
    // would move them back.
    EXPECT_FALSE(content->sceneObject()->GetComponent<engine::GridLayoutGroup>()->enabled());
}

// Three items are as short a list as in the test above, where scrolling was off, so the missing
// grid alone makes the difference.
TEST_F(WarpContentTest, WithoutAGridTheScrollViewIsNeverSwitched) {
    list->Init(2);
    list->AddItem(2, true);
    EXPECT_TRUE(scroll->enabled());
}

TEST_F(WarpContentTest, SnappingLeavesAFixedShareOfTheDistanceEachFrame) {
    // The pivot is changed on the template before Init() makes copies of it. With the top left
    // corner as pivot, item 0 sits exactly on the content's origin, and the distance to snap
    // equals the content's offset.
    itemTemplate->GetComponent<engine::RectTransform>()->SetPivot({0, 1});
    list->CanLerp = true;
    list->Init(3);
    Frame();  // the anchor: the content's place now, where item 0 stands
    content->SetAnchoredPosition({0, 0.3f});
    float distance = 0.3f;
    for (int i = 0; i < 3; ++i) {
        Frame();
        const float now = content->anchoredPosition().y;
        // The share is fixed, not the step: 0.3 shrinks to about 0.132, then 0.058, then 0.026.
        // Inertia is off meanwhile, as it would move the content against the snapping.
        EXPECT_NEAR(now / distance, 0.441f, 1e-3) << i;
        EXPECT_FALSE(scroll->inertia);
        distance = now;
    }
    for (int i = 0; i < 200; ++i) Frame();
    // Once the snapping has settled, inertia is handed back to the scroll view.
    EXPECT_TRUE(scroll->inertia);
    EXPECT_EQ(list->GetCurrentLerpIndex(), 0);

    // A frame without time moves nothing.
    content->SetAnchoredPosition({0, 0.2f});
    Frame(0.0f);
    EXPECT_FLOAT_EQ(content->anchoredPosition().y, 0.2f);
}

TEST_F(WarpContentTest, TheNearestChildWinsAndATieGoesToTheFirstSibling) {
    Frame();  // the anchor: the content's pivot, its local origin
    // Without children there is nothing to be near, and the index is -1.
    EXPECT_EQ(list->GetCurrentLerpIndex(), -1);
    std::vector<engine::RectTransform*> children;
    for (float x : {-10.0f, 10.0f}) {
        children.push_back(SceneObject::Create("C", content->transform())->AddComponent<engine::RectTransform>());
        children.back()->SetLocalPosition2D({x, 0});
    }
    Frame();
    // Both children are 10 away from the anchor. The first keeps its place because a later one has
    // to be strictly nearer to win, as it is at 9 below.
    EXPECT_EQ(list->GetCurrentLerpIndex(), 0);
    children[1]->SetLocalPosition2D({9, 0});
    Frame();
    EXPECT_EQ(list->GetCurrentLerpIndex(), 1);
}

TEST_F(WarpContentTest, PressesReportDragsAndTheRestOnce) {
    int begins = 0, stops = 0;
    list->onBeginDrag = [&] { ++begins; };
    list->onStop = [&] { ++stops; };
    list->Init(20);
    Frame();
    // The button stays down for two frames, but the begin is reported when the press starts and
    // not again while it is held.
    engine::Input::SetMouseButton(0, true);
    Frame();
    Frame();
    // The content moves in the same frame as the release, so the list is not yet at rest. The stop
    // comes once a frame finds the content where it was, and the next resting frame doesn't repeat
    // it.
    content->SetAnchoredPosition({0, 50});
    engine::Input::SetMouseButton(0, false);
    Frame();  // released while moving
    EXPECT_EQ(stops, 0);
    Frame();
    Frame();
    EXPECT_EQ(begins, 1);
    EXPECT_EQ(stops, 1);
    // A touch counts as a press; two touches do not.
    engine::Input::SetTouches({engine::Touch{}, engine::Touch{}});
    Frame();
    EXPECT_EQ(begins, 1);
    engine::Input::SetTouches({engine::Touch{}});
    Frame();
    EXPECT_EQ(begins, 2);
}

TEST_F(WarpContentTest, AimOperationsScrollToAnItem) {
    list->visibleCount = 2;
    list->Init(10);
    struct Case {
        int n;
        float y;
    } cases[] = {{1, 0.0f}, {0, 0.0f}, {3, 200.0f}, {10, 800.0f}};
    for (const auto& c : cases) {
        content->SetAnchoredPosition({0, 300});
        list->AimAtFirstPos(c.n);
        EXPECT_FLOAT_EQ(content->anchoredPosition().y, c.y) << c.n;
    }
    list->AimAtEndPos(5);  // item 5 last of 2 in view
    // Item 5 in last place puts item 4 first, and three items of 100 lie before it. The line index
    // is updated to match.
    EXPECT_FLOAT_EQ(content->anchoredPosition().y, 300.0f);
    EXPECT_EQ(list->GetCurrentScrollPerLineIndex(), 3);

    content->SetAnchoredPosition({0, 300});
    // 11 is past the ten items, so the content keeps its place.
    list->AimAtFirstPos(11);  // beyond the list
    EXPECT_FLOAT_EQ(content->anchoredPosition().y, 300.0f);

    list->visibleCount = 20;  // fewer items than fit: only the normalized position
    content->SetAnchoredPosition({0, 300});
    list->AimAtFirstPos(3);
    EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 0.0f);
}

TEST_F(WarpContentTest, HorizontalAimsUseTheNormalizedPosition) {
    scroll->horizontal = true;
    list->arrangement = Arrangement::Horizontal;
    list->visibleCount = 2;
    content->Set({0, 1}, {0, 1}, {0, 1}, {0, 0}, {0, 400});
    list->Init(10);
    // Four items of 100 lie before item 5, and 10 - 2 = 8 items can be scrolled away, so the
    // position is 400 / 800 = 0.5.
    list->AimAtFirstPos(5);  // p = -400 of minX = -800
    EXPECT_NEAR(scroll->horizontalNormalizedPosition(), 0.5f, 1e-4);
    // Nothing hidden (minX 0 or more): the start, not a division by zero.
    list->visibleCount = 10;
    list->offsetForVisible = -100;
    list->AimAtFirstPos(5);
    EXPECT_NEAR(scroll->horizontalNormalizedPosition(), 0.0f, 1e-4);
}

TEST_F(WarpContentTest, AnIgnoredArrangementSupportsNoAim) {
    engine::ScopedLogCapture log;
    // Without a direction there is no axis to scroll along, so an aim is reported as an error.
    list->arrangement = Arrangement::Ignore;
    list->Init(3);
    list->AimAtFirstPos(1);
    EXPECT_TRUE(log->Contains(engine::LogLevel::Error, "not support type"));
}

TEST_F(WarpContentTest, SetItemInViewScrollsForwardOnly) {
    list->viewCount = 3;
    list->Init(3);  // 300 of 400: everything fits
    list->SetItemInView(1);
    EXPECT_FLOAT_EQ(content->anchoredPosition().y, 300.0f);  // the loop ran out: over = 3 x 100
    list->Init(10);
    // 900 is already beyond the start of item 6, so bringing it into view would mean going back,
    // which this call doesn't do. The same call from 0 below does move.
    content->SetAnchoredPosition({0, 900});
    list->SetItemInView(6);
    EXPECT_FLOAT_EQ(content->anchoredPosition().y, 900.0f);  // never backwards
    content->SetAnchoredPosition({0, 0});
    list->SetItemInView(6);  // r = 4, a = 1; the loop runs out at 300
    EXPECT_FLOAT_EQ(content->anchoredPosition().y, 400.0f);
}

TEST_F(WarpContentTest, AForcedClearDropsTheListsOwnPool) {
    list->Init(3);
    // The name is copied before the clear, so that the same pool can be looked up afterwards.
    const std::string name = list->PoolName();
    ASSERT_TRUE(YarvGame::ResourceModule::poolModule->CheckPoolExist(name));
    // The forced clear removes the pool as well as the items, so the following Init() has to
    // create it again under the same name.
    list->ClearItems(true);
    EXPECT_FALSE(YarvGame::ResourceModule::poolModule->CheckPoolExist(name));
    EXPECT_EQ(list->DataCount(), 0);
    Frame();
    list->Init(2);  // binds a pool again
    EXPECT_TRUE(YarvGame::ResourceModule::poolModule->CheckPoolExist(name));
    EXPECT_EQ(Bound().size(), 2u);
}

TEST_F(WarpContentTest, DisabledOnASharedPoolTheObjectsGoBack) {
    SceneObject* parent = SceneObject::Create("Shared");
    // A pool registered under the template's name is used in place of one made by the list itself.
    YarvGame::SceneObjectPool* shared = YarvGame::YarvPrefabPool::CreateSync("Item", itemTemplate, 0, 10, parent);
    ASSERT_NE(shared, nullptr);
    list->Init(3);
    EXPECT_EQ(list->PoolName(), "Item");
    EXPECT_EQ(shared->GetActiveCount(), 3);
    list->SetEnabled(false);
    // The list doesn't own this pool: on being disabled it returns its three objects and leaves
    // the pool for its other users.
    EXPECT_EQ(shared->GetActiveCount(), 0);
    EXPECT_EQ(Bound().size(), 0u);
    EXPECT_TRUE(YarvGame::YarvPrefabPool::Exist("Item"));
}

TEST_F(WarpContentTest, MissingPartsAreReportedAndNothingIsBound) {
    engine::ScopedLogCapture log;
    // The template is taken away before Init(). The report still names the list and the content,
    // which helps to see which of the parts is missing.
    list->goItemPrefab = {};
    list->Init(3);
    EXPECT_TRUE(log->Contains(
        engine::LogLevel::Error,
        "异常:请检测<List>对象上UIWarpContent对应ScrollRect、Content、GoItemPrefab 是否存在值....List _Content_"));
    EXPECT_TRUE(list->Items().empty());
}

TEST_F(WarpContentTest, MaxPerLineBelowOneCountsAsOne) {
    // A zero would leave no column to divide the items into. Counted as one it gives three lines
    // of 100, and item 2 has its centre at -50 - 2 x 100 = -250.
    list->maxPerLine = 0;
    list->Init(3);
    EXPECT_FLOAT_EQ(content->sizeDelta().y, 300.0f);
    EXPECT_FLOAT_EQ(ItemOf(2)->transform()->localPosition().y, -250.0f);
}

}  // namespace
