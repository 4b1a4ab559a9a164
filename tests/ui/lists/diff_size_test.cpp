/*
 * Checks a list whose items each have their own size along one scrolling axis. Content size, item
 * positions and the first shown index come from the running sum of sizes and gaps. MakeList adds
 * items one by one and the list shows its end after each, so a test that needs the start moves the
 * content back first. The last argument of AddItem decides whether an item enters the list or
 * waits in a queue for history or new items; a drag past the start then brings the history in.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/log/Log.h"
#include "engine/ui/Pointer.h"
#include "tests/ui/lists/ListFixture.h"
#include "ui/lists/UIDiffSizeWarpContent.h"
#include "ui/scrollers/ReScrollRect.h"

namespace {

using engine::SceneObject;
using YarvGame::UI::Layout;
using YarvGame::UI::UIDiffSizeWarpContent;

class DiffSizeTest : public listtest::ListTest {
protected:
    void SetUp() override {
        ListTest::SetUp();
        scroll = view->AddComponent<YarvGame::UI::ReScrollRect>();
        scroll->content = engine::Handle<engine::RectTransform>(content);
        scroll->movementType = engine::ScrollRect::MovementType::Unrestricted;
        bar = view->AddComponent<engine::Scrollbar>();
        scroll->verticalScrollbar = engine::Handle<engine::Scrollbar>(bar);
        scroll->horizontalScrollbar = engine::Handle<engine::Scrollbar>(bar);
    }
    // The list wakes inside AddComponent, before its layout is assigned, which is why the scroll
    // axis is set again below. Each size applies to the scrolling axis; the other takes the view's
    // 600 or 400.
    UIDiffSizeWarpContent* MakeList(Layout layout, glm::vec2 spacing, std::vector<float> sizes) {
        auto* l = view->AddComponent<UIDiffSizeWarpContent>();
        l->layout = layout;
        l->spacing = spacing;
        l->itemPrefab = engine::Handle<SceneObject>(itemTemplate);
        l->onInitializeItem = [this](SceneObject*, int32_t index) { inits.push_back(index); };
        // The axis is set when the list wakes; a list made in code sets it again.
        scroll->vertical = layout == Layout::Vertical;
        scroll->horizontal = layout == Layout::Horizontal;
        for (size_t i = 0; i < sizes.size(); ++i)
            l->AddItem(int32_t(i), layout == Layout::Vertical ? glm::vec2(600, sizes[i]) : glm::vec2(sizes[i], 400), 1);
        return l;
    }
    // Only for items that hold an object: those outside the view have no pool control to read a
    // position from.
    glm::vec2 At(const UIDiffSizeWarpContent* l, int i) const {
        return engine::RectTransform::Of(l->Items()[size_t(i)].ItemPoolCtrl->sceneObject())->anchoredPosition();
    }
    void DragTo(float y) {
        engine::PointerEventData d;
        d.position = {0, 0};
        engine::Pointer::BeginDrag(view, d);
        d.position = {0, y};
        engine::Pointer::Drag(view, d);
        engine::Pointer::EndDrag(view, d);
    }

    YarvGame::UI::ReScrollRect* scroll = nullptr;
    engine::Scrollbar* bar = nullptr;
    std::vector<int> inits;
};

TEST_F(DiffSizeTest, ItemsLieEndToEndAndTheFirstShownFollowsTheRunningSum) {
    auto* l = MakeList(Layout::Vertical, {0, 10}, {100, 50, 80});
    EXPECT_FLOAT_EQ(At(l, 0).y, 0.0f);
    EXPECT_FLOAT_EQ(At(l, 1).y, -110.0f);
    EXPECT_FLOAT_EQ(At(l, 2).y, -170.0f);
    // Every item counts the gap after it, the last one included: 230 + 3 x 10.
    EXPECT_FLOAT_EQ(content->sizeDelta().y, 260.0f);
    // Item 1 lies at 110, and the answer changes from 0 to 1 somewhere between 115 and 125. At 400
    // the whole 260 high list has been passed.
    struct Case {
        float y;
        int first;
    } cases[] = {{115, 0}, {125, 1}, {400, 0}};  // every item passed: 0
    for (const auto& c : cases) {
        content->SetAnchoredPosition({0, c.y});
        EXPECT_EQ(l->GetStartIndex(), c.first) << c.y;
    }
}

TEST_F(DiffSizeTest, AHorizontalListCountsItsWidths) {
    auto* l = MakeList(Layout::Horizontal, {10, 0}, {100, 50, 80});
    EXPECT_FLOAT_EQ(content->sizeDelta().x, 260.0f);
    content->SetAnchoredPosition({-105, 0});
    EXPECT_EQ(l->GetStartIndex(), 1);
    // Only the width of 50 goes, 260 - 50 = 210, and the item behind it is renumbered from 2 to 1.
    l->DelItem(1);
    EXPECT_FLOAT_EQ(content->sizeDelta().x, 210.0f);  // the gap stays counted
    EXPECT_EQ(l->Items()[1].index, 1);
}

// Fifty items make 5000, so the end is at 5000 - 400 = 4600. Item 45 spans 4500 to 4600 and only
// touches the view's edge, which does not earn it an object.
TEST_F(DiffSizeTest, OnlyTheItemsOverlappingTheViewHaveObjects) {
    std::vector<float> sizes(50, 100.0f);
    auto* l = MakeList(Layout::Vertical, {0, 0}, sizes);
    // Shown from the end after each add: the last 4 items fill the 400-high view.
    int bound = 0;
    for (const auto& item : l->Items()) bound += item.ItemPoolCtrl.Get() ? 1 : 0;
    EXPECT_EQ(bound, 4);
    EXPECT_FLOAT_EQ(content->anchoredPosition().y, 4600.0f);
    EXPECT_TRUE(l->Items()[49].ItemPoolCtrl.Get());
    EXPECT_FALSE(l->Items()[45].ItemPoolCtrl.Get());
}

// Type 4 changes nothing here, 0 queues the item as history, 2 queues it as new and 3 puts it into
// the list. That makes 100 + 10 + 70 + 10 = 190, then 290 once item 0 has grown by 100.
TEST_F(DiffSizeTest, AddTypesAndSizeUpdates) {
    auto* l = MakeList(Layout::Vertical, {0, 10}, {100});
    l->AddItem(1, {600, 40}, 4);
    EXPECT_EQ(l->Items().size(), 1u);
    EXPECT_TRUE(l->PendingHistory().empty());
    l->AddItem(0, {600, 40}, 0);
    l->AddItem(0, {600, 40}, 2);
    EXPECT_EQ(l->PendingHistory().size(), 1u);
    EXPECT_EQ(l->PendingNew().size(), 1u);
    l->AddItem(1, {600, 70}, 3);
    EXPECT_FLOAT_EQ(content->sizeDelta().y, 190.0f);

    glm::vec2 bigger(600, 200);
    l->UpdateItem(0, &bigger);
    EXPECT_FLOAT_EQ(content->sizeDelta().y, 290.0f);
    EXPECT_FLOAT_EQ(At(l, 1).y, -210.0f);

    engine::ScopedLogCapture log;
    l->UpdateItem(7, &bigger);
    EXPECT_TRUE(log->Contains(engine::LogLevel::Error, "7"));
    EXPECT_FLOAT_EQ(content->sizeDelta().y, 290.0f);
}

// Both the count and the sizes come from the data: four items become two, 30 + 60 = 90 high. Null
// leaves the list as it was.
TEST_F(DiffSizeTest, SetDataListReshapesTheList) {
    auto* l = MakeList(Layout::Vertical, {0, 0}, {10, 10, 10, 10});
    YarvGame::UI::DiffSizeDataList list;
    list.Add({600, 30});
    list.Add({600, 60});
    l->SetDataList(&list);
    ASSERT_EQ(l->Items().size(), 2u);
    EXPECT_FLOAT_EQ(l->Items()[1].itemSize.y, 60.0f);
    EXPECT_FLOAT_EQ(content->sizeDelta().y, 90.0f);
    l->SetDataList(nullptr);
    EXPECT_EQ(l->Items().size(), 2u);
}

// The first drag empties the queue at once, but its items enter the list only 0.2 s later. The
// item queued between the drags has to wait for the gate. The new content is 40 + 60 + 200 and
// four gaps of 10, 340.
TEST_F(DiffSizeTest, DraggingPastTheStartLoadsHistoryOnceASecond) {
    auto* l = MakeList(Layout::Vertical, {0, 10}, {100, 100});
    l->AddItem(0, {600, 40}, 0);
    l->AddItem(1, {600, 60}, 0);
    DragTo(-50);  // content y < 0
    EXPECT_TRUE(l->PendingHistory().empty());
    l->AddItem(0, {600, 10}, 0);
    DragTo(-30);  // the gate is closed for a second
    EXPECT_EQ(l->PendingHistory().size(), 1u);

    for (int i = 0; i < 11; ++i) Frame(0.02f);  // 0.2 s later: in at the front
    ASSERT_EQ(l->Items().size(), 4u);
    EXPECT_FLOAT_EQ(l->Items()[0].itemSize.y, 40.0f);
    EXPECT_FLOAT_EQ(l->Items()[1].itemSize.y, 60.0f);
    EXPECT_EQ(l->Items()[2].index, 2);
    EXPECT_EQ(l->Items()[3].index, 3);
    EXPECT_FLOAT_EQ(content->sizeDelta().y, 340.0f);

    // Together with the 0.22 s above, this second takes the clock past the gate.
    for (int i = 0; i < 50; ++i) Frame(0.02f);
    content->SetAnchoredPosition({0, -5});
    DragTo(-20);  // open again
    EXPECT_TRUE(l->PendingHistory().empty());
}

// An item below the view is aligned at the bottom, 700 - 400 = 300; from there item 1 lies above
// the view and is aligned at the top, at its own offset of 100.
TEST_F(DiffSizeTest, LocateToBringsAnItemIntoView) {
    std::vector<float> sizes(10, 100.0f);
    auto* l = MakeList(Layout::Vertical, {0, 0}, sizes);
    content->SetAnchoredPosition({0, 0});
    l->LocateTo(6);  // 600..700 below a 400 view: aligned at its bottom
    EXPECT_FLOAT_EQ(content->anchoredPosition().y, 300.0f);
    l->LocateTo(1);
    EXPECT_FLOAT_EQ(content->anchoredPosition().y, 100.0f);
    engine::ScopedLogCapture log;
    l->LocateTo(10);
    EXPECT_TRUE(log->Contains(engine::LogLevel::Error, "Current index is out of range:10"));
}

TEST_F(DiffSizeTest, ClearingBeforeOrAfterInitialisation) {
    auto* l = MakeList(Layout::Vertical, {0, 0}, {100, 100});
    // The list's pool is named after the prefab followed by the list's instance id, so lists
    // sharing a prefab keep separate pools.
    const std::string name = "Item" + std::to_string(l->GetInstanceID());
    l->ClearItems();
    EXPECT_TRUE(l->Items().empty());
    l->AddItem(0, {600, 100});
    ASSERT_TRUE(YarvGame::ResourceModule::poolModule->CheckPoolExist(name));
    l->ClearItems(true);
    EXPECT_FALSE(YarvGame::ResourceModule::poolModule->CheckPoolExist(name));
    Frame();
    l->AddItem(0, {600, 100});  // binds a pool again
    EXPECT_TRUE(l->Items()[0].ItemPoolCtrl.Get());
}

TEST_F(DiffSizeTest, AMissingContentIsReported) {
    engine::ScopedLogCapture log;
    // Cleared before the list is added, because the check runs as the list wakes.
    scroll->content = {};
    auto* l = view->AddComponent<UIDiffSizeWarpContent>();
    EXPECT_TRUE(log->Contains(engine::LogLevel::Error,
                              "异常:请检测<List>对象上UIDiffSizeWarpContent对应Content是否存在值...."));
    l->ClearItems();
    EXPECT_FALSE(l->Initialized());
}

}  // namespace
