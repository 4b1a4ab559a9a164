// The picker wheel and its curve list over a 600 x 400 view of 100-unit items. The picker: nearest items, the
// fling's slip and snap, the ease-out glide, the wheel pause, the selection and rest reports. The list: its
// geometry and window, data changes with re-initialisation, aiming, the curve layout's paddings, bending and
// mask, the drawing order, and the scripts' callbacks.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/script/LuaClass.h"
#include "engine/script/LuaState.h"
#include "engine/ui/Graphic.h"
#include "tests/ui/lists/ListFixture.h"
#include "ui/lists/CurveLayout.h"
#include "ui/lists/PickerScrollRect.h"
#include "ui/lists/ScrollRectCurve.h"

namespace {

using engine::SceneObject;
using YarvGame::UI::CurveLayout;
using YarvGame::UI::PickerScrollRect;
using YarvGame::UI::ScrollRectCurve;

// Puts the picker on the view and gives the item template the parts that the layout test finds as
// Item/Mask. No list is made yet; each test asks MakeList for one.
class WheelTest : public listtest::ListTest {
protected:
    void SetUp() override {
        ListTest::SetUp();
        picker = view->AddComponent<PickerScrollRect>();
        picker->content = engine::Handle<engine::RectTransform>(content);
        picker->horizontal = false;
        picker->movementType = engine::ScrollRect::MovementType::Unrestricted;
        // The item template: a part that bends, with a mask under it.
        auto* item = SceneObject::Create("Item", itemTemplate->transform());
        item->AddComponent<engine::RectTransform>();
        auto* mask = SceneObject::Create("Mask", item->transform());
        mask->AddComponent<engine::RectTransform>();
        mask->AddComponent<engine::UiImage>();
    }
    // Puts the list, and on request the layout, on the content's own object and leaves Init to the
    // caller, so that a test can still change cells, paddings or counts. The window is 4 lines of
    // 100 units.
    ScrollRectCurve* MakeList(bool withLayout) {
        SceneObject* host = content->sceneObject();
        list = host->AddComponent<ScrollRectCurve>();
        list->arrangement = ScrollRectCurve::Arrangement::Vertical;
        list->cellWidth = 600;
        list->cellHeight = 100;
        list->viewCount = 4;
        list->scrollRect = engine::Handle<PickerScrollRect>(picker);
        list->content = engine::Handle<engine::RectTransform>(content);
        list->goItemPrefab = engine::Handle<SceneObject>(itemTemplate);
        if (withLayout) {
            layout = host->AddComponent<CurveLayout>();
            marker = SceneObject::Create("Line", view->transform());
            marker->AddComponent<engine::RectTransform>()->SetAnchoredPosition({0, 0});
            layout->unit = engine::Handle<SceneObject>(marker);
        }
        list->onInitializeItem = [this](SceneObject*, int32_t i) { inits.push_back(i); };
        return list;
    }
    // The indices of the slots that hold a pooled instance now, in slot order.
    std::vector<int32_t> Live() const {
        std::vector<int32_t> out;
        for (const auto& s : list->m_kItemList)
            if (s.ItemPoolCtrl.Get()) out.push_back(s.Index);
        return out;
    }

    PickerScrollRect* picker = nullptr;
    ScrollRectCurve* list = nullptr;
    CurveLayout* layout = nullptr;
    SceneObject* marker = nullptr;
    std::vector<int32_t> inits;
};

using CurveListTest = WheelTest;

// Uses no layout and zero paddings, so item i rests at a content y of i x 100 and expected
// positions follow from the index.
class PickerTest : public WheelTest {
protected:
    void SetUp() override {
        WheelTest::SetUp();
        picker->decelerationRate = 0.5f;
        MakeList(false);
        list->midOffsetPositive = list->midOffsetNegative = 0;
    }
    // The callbacks are recorded from after Init on, so the vectors hold nothing told during it.
    void Init(int count) {
        list->Init(count);
        picker->onSelectItem = [this](int32_t i) { selected.push_back(i); };
        picker->onStopSlip = [this](int32_t i) { stops.push_back(i); };
    }
    float Y() const { return content->anchoredPosition().y; }

    std::vector<int32_t> selected;
    std::vector<int32_t> stops;
};

// The offsets are 0, 100 and 200. A position of 149 is 49 from item 1 and 51 from item 2; 150 is
// equally far from both and goes to the lower index; -30 and 500 give the end items.
TEST_F(PickerTest, NearestItemKeepsTheLowerOnATieAndClampsToTheEnds) {
    Init(3);
    struct Row {
        float position;
        int32_t index;
    };
    for (Row row : {Row{149, 1}, Row{151, 2}, Row{150, 1}, Row{-30, 0}, Row{500, 2}, Row{100, 1}, Row{0, 0}}) {
        SCOPED_TRACE(row.position);
        EXPECT_EQ(picker->GetNearItemIndex(row.position), row.index);
    }
    // Emptying the list's vector changes the picker's answer at once, so the picker works on the
    // list's own offsets. Without offsets it answers -1.
    list->m_itemOffsets.clear();
    EXPECT_EQ(picker->GetNearItemIndex(10), -1);
}

// Ten frames of 0.0325 s reach half time, with 375 of the 400 units covered and no rest reported.
// Twenty more run well past the end, so a second report would show up in stops.
TEST_F(PickerTest, AGlideEasesOutAndReportsItsRestOnce) {
    Init(10);
    Frame();
    stops.clear();
    picker->ScrollTo(400, false);
    // Half of the 0.65 s: 1 - 0.5^4 of the way.
    const float dt = 0.65f / 2 / 10;
    for (int i = 0; i < 10; ++i) Frame(dt);
    EXPECT_NEAR(Y(), 400 * 0.9375f, 0.5f);
    EXPECT_TRUE(stops.empty());
    for (int i = 0; i < 20; ++i) Frame(dt);
    EXPECT_FLOAT_EQ(Y(), 400);
    EXPECT_EQ(stops, std::vector<int32_t>{4});
    // The selection followed the content on the way.
    ASSERT_FALSE(selected.empty());
    EXPECT_EQ(selected.back(), 4);
    EXPECT_EQ(selected.front(), 0);
}

// The threshold is 100 and belongs to the slip: a release at 100 slips and waits for the scroll to
// end, one at 99 glides to an item straight away.
TEST_F(PickerTest, AReleaseAtTheSlipSpeedSlipsAndJustBelowItGlides) {
    Init(10);
    Frame();
    const float slip = picker->GetSlipVelocity();
    EXPECT_FLOAT_EQ(slip, 0.25f * 400);
    engine::PointerEventData data;
    for (float speed : {slip, slip - 1.0f}) {
        SCOPED_TRACE(speed);
        picker->OnBeginDrag(data);
        picker->SetVelocity({0, speed});
        picker->OnEndDrag(data);
        EXPECT_EQ(picker->slipping(), speed >= slip);
        EXPECT_EQ(picker->waitScrollEnd, speed >= slip);
        EXPECT_EQ(picker->autoScrolling(), speed < slip);
        // Both passes share one picker, so its motion and wait flags are cleared by hand before
        // the second release.
        picker->StopMovement();
        picker->waitScrollEnd = picker->waitAutoScrollEnd = false;
    }
}

TEST_F(PickerTest, AFlingSlipsToTheNextItemAndSnapsOntoItReportingTheRestOnce) {
    picker->decelerationRate = 0.135f;
    Init(40);
    Frame();
    stops.clear();
    selected.clear();
    engine::PointerEventData data;
    picker->OnBeginDrag(data);
    // At 60 frames a second this speed moves the content about 25 units a frame, a quarter of an
    // item, so the nearest index can rise by only one at a time.
    picker->SetVelocity({0, 1500});
    picker->OnEndDrag(data);
    // autoScrolling is still false while the content slips, so no single flag tells that the whole
    // run is over. The cap of 2000 frames turns a picker that never rests into a failed check
    // instead of a hang.
    for (int i = 0; i < 2000 && (picker->slipping() || picker->autoScrolling() || picker->waitScrollEnd); ++i) Frame();
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_NEAR(Y(), list->m_itemOffsets[size_t(stops[0])], 0.5f) << "at rest on an item";
    EXPECT_GT(stops[0], 0);
    // Each change of the nearest item was told once, in order.
    for (size_t i = 1; i < selected.size(); ++i) EXPECT_EQ(selected[i], selected[i - 1] + 1);
    for (int i = 0; i < 30; ++i) Frame();
    EXPECT_EQ(stops.size(), 1u);
}

TEST_F(PickerTest, AfterAWheelTurnTheContentIsLeftAloneForAWhile) {
    Init(10);
    Frame();
    picker->OnScroll({0, -2.0f});  // off the item by more than the tolerance
    const float moved = Y();
    ASSERT_NE(moved, 0.0f);
    for (int i = 0; i < 3; ++i) Frame(0.1f);  // 0.3 s
    EXPECT_FLOAT_EQ(Y(), moved);
    // Three more seconds outlast the pause. Settling on item 0 also means that the wheel moved the
    // content by no more than half a cell.
    for (int i = 0; i < 30; ++i) Frame(0.1f);
    EXPECT_NEAR(Y(), 0.0f, 0.01f) << "then it settles on the nearest item";
}

// Seven items at two per line make four lines. deleteLastSpace drops the gap after the last line,
// which leaves three, so the height is 400 + 30 + 50 for both paddings = 480.
TEST_F(CurveListTest, ContentSizeOffsetsAndTheWindow) {
    MakeList(false);
    list->maxPerLine = 2;
    list->cellHeight = 100;
    list->cellHeightSpace = 10;
    list->deleteLastSpace = true;
    list->midOffsetPositive = 20;
    list->midOffsetNegative = 30;
    list->Init(7);
    EXPECT_FLOAT_EQ(content->sizeDelta().y, 4 * 100 + 3 * 10 + 20 + 30);
    // One offset per item, not per line: item 6 has 6 x 110 = 660.
    EXPECT_EQ(list->m_itemOffsets, (std::vector<float>{0, 110, 220, 330, 440, 550, 660}));
    EXPECT_EQ(Live(), (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6}));  // 4 lines of 2 hold them all
    // Item 3: line 1, column 1, the template's pivot (0.5, 0.5).
    const glm::vec3 p = list->getLocalPositionByIndex(3);
    // Half a cell to the pivot plus one column gives x = 900; one line, half a cell and the front
    // padding, all downwards, give y = -180.
    EXPECT_FLOAT_EQ(p.x, 600 * 0.5f + 600);
    EXPECT_FLOAT_EQ(p.y, -110 - 50 - 20);
    EXPECT_TRUE(picker->initialised());
}

TEST_F(CurveListTest, ScrollingMovesTheWindowAndTellsTheScriptsOnlyWhenTheFirstLineChanges) {
    MakeList(false);
    list->midOffsetPositive = list->midOffsetNegative = 0;
    list->Init(20);
    int updates = 0;
    list->updateItemPos = YarvGame::UI::UpdateItemPos([&] { ++updates; });
    EXPECT_EQ(Live(), (std::vector<int32_t>{0, 1, 2, 3}));
    content->SetAnchoredPosition({0, 50});
    list->OnValueChange({});
    EXPECT_EQ(list->curScrollPerLineIndex, 0);
    content->SetAnchoredPosition({0, 250});
    list->OnValueChange({});
    EXPECT_EQ(list->curScrollPerLineIndex, 2);
    EXPECT_EQ(Live(), (std::vector<int32_t>{2, 3, 4, 5}));
    // Two updates after two calls, although only the second call changed the first line.
    EXPECT_EQ(updates, 2);
    // A returned instance takes the template's name again, a shown one its index.
    EXPECT_NE(content->transform()->Find("Item4"), nullptr);
    EXPECT_EQ(content->transform()->Find("Item0"), nullptr);
}

// The count and the offsets follow a change at once, but the slots are initialised in the next
// frame. Deleting item 0 shifts all the others, so every slot in the window is due.
TEST_F(CurveListTest, DataChangesReinitialiseTheAffectedSlotsNextFrame) {
    MakeList(false);
    list->midOffsetPositive = list->midOffsetNegative = 0;
    list->Init(5);
    inits.clear();
    list->AddItem(7, false);  // beyond the count: ignored
    EXPECT_EQ(list->GetDataCount(), 5);
    list->DelItem(0);
    EXPECT_EQ(list->GetDataCount(), 4);
    EXPECT_EQ(list->m_itemOffsets.size(), 4u);
    EXPECT_TRUE(inits.empty());
    Frame();
    EXPECT_EQ(inits, (std::vector<int32_t>{0, 1, 2, 3}));
    // The picker snaps only to what is left.
    EXPECT_EQ(picker->GetNearItemIndex(1000), 3);
    inits.clear();
    // An index equal to the count appends. The new item 4 lies outside the window of 0 to 3, so
    // only the updated item 1 is initialised.
    list->AddItem(4, false);
    EXPECT_EQ(list->GetDataCount(), 5);
    list->UpdateItem(1);
    Frame();
    EXPECT_EQ(inits, std::vector<int32_t>{1});
    list->ClearItems();
    EXPECT_TRUE(Live().empty());
    EXPECT_EQ(list->GetDataCount(), 0);
}

// With 5 items and 6 visible the index is not used and the picker goes to the normalised position
// 0. With 1 visible the content jumps to item 3's offset, 300, and the callback hears the index.
TEST_F(CurveListTest, AimingBelowTheVisibleCountOnlyResetsThePosition) {
    MakeList(false);
    list->midOffsetPositive = list->midOffsetNegative = 0;
    list->visibleCount = 6;
    list->Init(5);
    content->SetAnchoredPosition({0, 30});
    list->AimAtSelectedPos(3, true);
    EXPECT_NEAR(picker->verticalNormalizedPosition(), 0.0f, 1e-5f);
    list->visibleCount = 1;
    int aimed = -1;
    list->onAimAtSelectedPos = YarvGame::UI::OnAimAtSelectedPos([&](int32_t i) { aimed = i; });
    list->AimAtSelectedPos(3, true);
    EXPECT_FLOAT_EQ(content->anchoredPosition().y, 300);
    EXPECT_EQ(aimed, 3);
    list->AimAtSelectedPos(9, true);  // out of range
    EXPECT_EQ(aimed, 3);
}

TEST_F(CurveListTest, TheLayoutBendsScalesAndMasksItemsAlongItsCurves) {
    MakeList(true);
    // The two curves differ at both ends, so reading one at the wrong end gives another number in
    // the checks below.
    layout->posCurve = engine::AnimationCurve::Linear(0, 0.2f, 1, 1.2f);
    layout->scaleCurve = engine::AnimationCurve::Linear(0, 0, 1, 1);
    layout->scaleFactor = 0.4f;
    layout->rangeFactor = 0.5f;
    // The view hangs from its top edge; the marker sits at its middle, 200 below.
    viewRect->SetPivot({0.5f, 1.0f});
    list->Init(10);
    // Paddings from the 400-high view and the marker: the distance to each end less half a cell.
    EXPECT_FLOAT_EQ(list->scrollHalfSize, 200);
    EXPECT_FLOAT_EQ(list->midOffsetPositive, 200 - 50);
    EXPECT_FLOAT_EQ(list->midOffsetNegative, 200 - 50);
    layout->UpdateItemPos();
    // Item 0 sits on the line: d = 0 counts as below it.
    engine::Transform* first = content->transform()->Find("Item0");
    ASSERT_NE(first, nullptr);
    const float d =
        first->localPosition().y - content->transform()->InverseTransformPoint(marker->transform()->position()).y;
    float pos = 0, scale = 0, factor = 0;
    layout->GetPosAndScaleByPos(d, pos, scale, factor);
    engine::Transform* part = first->Find("Item");
    EXPECT_NEAR(part->localScale().x, scale, 1e-5f);
    ASSERT_NEAR(d, 0.0f, 1e-3f) << "the first item starts on the line";
    // The scale curve's end value of 1 adds 0.2 to the base of 0.9, which makes 1.1. The position
    // curve's start value of 0.2, times the half size of 200 and halved, puts the part 20 lower.
    EXPECT_NEAR(scale, 1.0f * 0.4f * 0.5f + 0.9f, 1e-5f);
    EXPECT_NEAR(part->localPosition().y, -0.2f * 200 * 0.5f, 1e-3f);
    // The mask never passes 0.75 and vanishes for a factor of 1 or more.
    for (const auto& slot : list->m_kItemList) {
        if (!slot.ItemPoolCtrl.Get()) continue;
        auto* mask = slot.ItemPoolCtrl->transform()->Find("Item/Mask")->sceneObject()->GetComponent<engine::UiImage>();
        EXPECT_LE(mask->color.a, 0.75f);
        EXPECT_GE(mask->color.a, 0.0f);
    }
    // A constant 2 takes the factor past 1, where the alpha must stop at exactly 0 and not turn
    // negative.
    layout->scaleCurve = engine::AnimationCurve::Linear(0, 2, 1, 2);
    layout->UpdateItemPos();
    auto* mask = first->Find("Item/Mask")->sceneObject()->GetComponent<engine::UiImage>();
    EXPECT_EQ(mask->color.a, 0.0f);
}

// Siblings are drawn in child order, so the last name in the list is the topmost item.
TEST_F(CurveListTest, TheSelectedItemIsDrawnAboveItsNeighbours) {
    MakeList(true);
    layout->needUpdateSibling = true;
    list->Init(4);
    list->OnSelectItem(1);
    std::vector<std::string> order;
    for (size_t i = 0; i < content->transform()->childCount(); ++i)
        order.push_back(content->transform()->GetChild(i)->sceneObject()->name());
    // Before the selection ascending, after it descending, the selection on top.
    EXPECT_EQ(order, (std::vector<std::string>{"Item0", "Item3", "Item2", "Item1"}));
}

// The table given to AddInitFunction comes back as the callback's first argument, which is why the
// init entries carry its tag. setOffset is heard before the first item is initialised, so its
// entry leads the result.
TEST_F(CurveListTest, TheScriptsHearOfTheItemsAndOfTheRestOnAnItem) {
    MakeList(false);
    list->midOffsetPositive = list->midOffsetNegative = 0;
    engine::LuaState lua;
    lua.PublishClasses();
    lua.SetGlobal("list", engine::LuaObject(list));
    ASSERT_NO_THROW(lua.DoString(R"(
        seen = {}
        local self = { tag = "panel" }
        list:AddInitFunction(self)
        list.onInitializeItemLua = function(s, item, index) seen[#seen + 1] = s.tag .. ":init" .. index end
        list.OnCurrentUnitChangedLua = function(s, item, index) seen[#seen + 1] = "rest" .. index end
        list.setOffset = SetOffset.New(function() seen[#seen + 1] = "offset" end)
        list:Init(3)
    )"));
    list->OnSlipStop(2);
    list->OnSlipStop(9);  // no live instance: nothing
    lua.DoString("result = table.concat(seen, ',')");
    EXPECT_EQ(lua.GetPath("result").AsString(), "offset,panel:init0,panel:init1,panel:init2,rest2");
}

}  // namespace
