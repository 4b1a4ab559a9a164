// The grouped list: collapsible groups of a header and its items laid out down a vertical view.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/pool/SceneObjectPool.h"
#include "engine/log/Log.h"
#include "tests/ui/lists/ListFixture.h"
#include "ui/lists/UIGroupWarpContent.h"

namespace {

using engine::SceneObject;
using YarvGame::UI::UIGroupWarpContent;

// Builds a list of 40-unit headers and 60-unit items in a 400 high view. The tests work out their
// offsets from these heights, with no space between records unless they set one.
class GroupWarpTest : public listtest::ListTest {
protected:
    void SetUp() override {
        ListTest::SetUp();
        scroll = view->AddComponent<engine::ScrollRect>();
        scroll->content = engine::Handle<engine::RectTransform>(content);
        scroll->horizontal = false;
        scroll->movementType = engine::ScrollRect::MovementType::Unrestricted;
        headerTemplate = SceneObject::CreateTemplate("Header");
        // Hung from the content's top edge, so that a content growing downwards leaves them in place.
        headerTemplate->AddComponent<engine::RectTransform>()->Set({0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 40});
        engine::RectTransform::Of(itemTemplate)->Set({0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 60});
        list = view->AddComponent<UIGroupWarpContent>();
        list->headerHeight = 40;
        list->cellHeight = 60;
        list->viewPixel = 400;
        list->scrollRect = engine::Handle<engine::ScrollRect>(scroll);
        list->content = engine::Handle<engine::RectTransform>(content);
        list->goItemPrefab = engine::Handle<SceneObject>(itemTemplate);
        list->goHeaderPrefab = engine::Handle<SceneObject>(headerTemplate);
        // Each call is noted as name, running index and open flag, so "Header0+" is the first
        // header told while its group is open.
        list->onInitializeItem = [this](SceneObject*, const std::string& name, int32_t index, bool open) {
            inits.push_back(name + std::to_string(index) + (open ? "+" : "-"));
        };
    }
    // The offset a record is shown at, or -1 without an object.
    static float At(const UIGroupWarpContent::GroupWarpItemData& r) {
        // The y axis points up and the records hang downwards, so the sign is turned. Offsets are
        // never negative here, which keeps -1 free to mean that there is no object.
        return r.ItemPoolCtrl.Get() ? -r.ItemPoolCtrl->transform()->localPosition().y : -1.0f;
    }
    // Updates the list directly, so the result can be checked without running a frame.
    void ScrollTo(float y) {
        content->SetAnchoredPosition({0, y});
        list->UpdateRecursively();
    }

    engine::ScrollRect* scroll = nullptr;
    SceneObject* headerTemplate = nullptr;
    UIGroupWarpContent* list = nullptr;
    std::vector<std::string> inits;
};

// Groups start closed, so the content is two headers, 80. Item indices run on across the groups,
// whether open or not: the second group starts at 3.
TEST_F(GroupWarpTest, ClosedGroupsShowHeadersAndAClickOpensOne) {
    list->Init({3, 2});
    const auto& groups = list->Groups();
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(At(groups[0]), 0.0f);
    EXPECT_EQ(At(groups[1]), 40.0f);
    EXPECT_FLOAT_EQ(content->sizeDelta().y, 80.0f);
    EXPECT_EQ(groups[1].ChildItemList[0].Index, 3);
    EXPECT_EQ(groups[1].ChildItemList[1].Index, 4);
    EXPECT_EQ(At(groups[0].ChildItemList[0]), -1.0f) << "closed: no item objects";
    EXPECT_EQ(inits, (std::vector<std::string>{"Header0-", "Header1-"}));

    inits.clear();
    // The group now reaches to 40 + 3 x 60 = 220, where the second header moves, and the content
    // grows to 260. Only the clicked header and its new items are initialised; the second header
    // just changes place.
    list->ClickHeader(0);
    EXPECT_FLOAT_EQ(groups[0].BoundY, 220.0f);
    std::vector<float> items;
    for (const auto& item : groups[0].ChildItemList) items.push_back(At(item));
    EXPECT_EQ(items, (std::vector<float>{40, 100, 160}));
    EXPECT_EQ(At(groups[1]), 220.0f);
    EXPECT_FLOAT_EQ(content->sizeDelta().y, 260.0f);
    EXPECT_EQ(inits, (std::vector<std::string>{"Header0+", "Item0-", "Item1-", "Item2-"}));
    // Headers draw above the items.
    EXPECT_EQ(groups[0].ItemPoolCtrl->transform()->GetSiblingIndex() >
                  groups[0].ChildItemList[0].ItemPoolCtrl->transform()->GetSiblingIndex(),
              true);

    list->ClickHeader(0);
    EXPECT_FLOAT_EQ(groups[0].BoundY, 40.0f);
    EXPECT_EQ(At(groups[0].ChildItemList[0]), -1.0f);
    EXPECT_FLOAT_EQ(content->sizeDelta().y, 80.0f);
}

// The open group ends at 220. At 100 its header stays at the view's top; at 190 it would reach
// 230, so it is held at 220 - 40 = 180. At 260 the whole group has passed and gives up its
// objects.
TEST_F(GroupWarpTest, AnOpenGroupsHeaderHoversUntilTheGroupEndPushesItUp) {
    list->Init({3, 2});
    list->ClickHeader(0);
    const auto& header = list->Groups()[0];
    ScrollTo(100);
    EXPECT_EQ(At(header), 100.0f);
    ScrollTo(190);
    EXPECT_EQ(At(header), 180.0f);
    ScrollTo(260);
    EXPECT_EQ(At(header), -1.0f) << "wholly above the view";
    EXPECT_EQ(At(list->Groups()[0].ChildItemList[0]), -1.0f);

    // Without hovering the header stays at its own place, 0. It keeps its object although it is
    // out of sight, because its bound is the end of the group at 220, not its own height.
    list->topHover = false;
    ScrollTo(100);
    EXPECT_EQ(At(header), 0.0f);
}

// A long list scrolled back and forth, with a group closed, a spacing change and items added on the way:
// after every pass exactly the records in the band hold objects, as a walk over every record finds them.
TEST_F(GroupWarpTest, ALongListShowsExactlyTheRecordsInTheBandWhereverItIsScrolled) {
    // A hovering header leaves its place in the running sum, which the walk below relies on.
    list->topHover = false;
    // Each open group is 40 + 20 x 60 = 1240 high, so the whole list comes to 37200.
    list->Init(std::vector<int32_t>(30, 20));
    for (int g = 0; g < 30; ++g) list->ClickHeader(g);
    // Walks all records with t as the running offset and compares who should hold an object with
    // who does. Items of a closed group must hold none and add nothing to t.
    auto check = [&](float y) {
        ScrollTo(y);
        float t = 0.0f;
        for (const auto& header : list->Groups()) {
            auto expect = [&](const UIGroupWarpContent::GroupWarpItemData& r, bool walked) {
                const float a = t - y;
                // A record that just touches either edge of the view still counts as inside. An
                // open header's bound spans its whole group.
                const bool inBand = walked && !(a + r.BoundY < 0.0f || a > list->viewPixel);
                // A failed ASSERT leaves only this inner lambda, before t is advanced, so one
                // mismatch can make later records fail too; the first message is the one to read.
                ASSERT_EQ(r.ItemPoolCtrl.Get() != nullptr, inBand) << "offset " << y << " record " << r.Name << r.Index;
                if (walked) t += r.Height + list->heightSpace;
            };
            expect(header, true);
            for (const auto& item : header.ChildItemList) expect(item, header.IsOpen);
        }
    };
    // Small steps, long jumps in both directions and moves by a single unit around 18000.
    const float steps[] = {0, 130, 5000, 5050, 12000, 30000, 36000, 200, 18000, 18001, 17999};
    for (float y : steps) check(y);
    // This takes 1200 off the list, so the step at 36000 lands exactly on its end, where the last
    // item still touches the view's top edge.
    list->ClickHeader(10);  // closed: its items go, the later groups move up
    for (float y : steps) check(y);
    list->heightSpace = 3.0f;
    for (float y : steps) check(y);
    // Every record behind group 2 moves down and has its running index raised by five.
    list->AddItem(2, 5);
    for (float y : steps) check(y);
}

// Running index 3 is the first item of group 1, as group 0 holds 0 to 2. Index 5 is past the last
// item and gives -1 for both queries.
TEST_F(GroupWarpTest, QueriesWalkTheCountsAndBadChangesAreIgnored) {
    list->Init({3, 2});
    struct Case {
        int index, inGroup, group;
    } cases[] = {{0, 0, 0}, {2, 2, 0}, {3, 0, 1}, {4, 1, 1}, {5, -1, -1}};
    for (const Case& c : cases) {
        EXPECT_EQ(list->GetItemIndexInGroup(c.index), c.inGroup) << c.index;
        EXPECT_EQ(list->GetItemGroupId(c.index), c.group) << c.index;
    }
    EXPECT_EQ(list->GetGroupCount(1), 2);
    EXPECT_EQ(list->GetGroupCount(2), -1);
    EXPECT_EQ(list->GetGroupCount(-1), -1);

    // A count of 0, a group that does not exist, more items than the group holds and a negative
    // group: each call leaves the list unchanged.
    list->AddItem(0, 0);
    list->AddItem(2, 1);  // one past the last group
    list->DelItem(1, 3);
    list->DelItem(-1, 1);
    EXPECT_EQ(list->GetGroupCount(0), 3);
    EXPECT_EQ(list->GetGroupCount(1), 2);
    EXPECT_EQ(list->Groups().size(), 2u);

    list->AddItem(0, 2);
    EXPECT_EQ(list->GetGroupCount(0), 5);
    EXPECT_EQ(list->Groups()[1].ChildItemList[0].Index, 5) << "running indices follow";
    // Group 0 loses all its items but stays as an empty group, so running index 0 now belongs to
    // group 1.
    list->DelItem(0, 5);
    EXPECT_EQ(list->GetItemGroupId(0), 1);
    list->AddHeader(4);
    ASSERT_EQ(list->Groups().size(), 3u);
    EXPECT_TRUE(list->Groups()[2].IsOpen);
    EXPECT_EQ(list->Groups()[2].ChildItemList.back().Index, 5);
    // 3 headers, 2 gaps of 0, the open new group's 4 items.
    EXPECT_FLOAT_EQ(content->sizeDelta().y, 120.0f + 240.0f);
}

// An Init without groups does not count as one: both changes are refused, with one error each. The
// capture starts after Init, so only those two are counted.
TEST_F(GroupWarpTest, GroupChangesBeforeAnInitWithGroupsAreRefused) {
    list->Init({});
    engine::ScopedLogCapture log;
    list->AddHeader(2);
    list->AddItem(0, 1);
    EXPECT_TRUE(list->Groups().empty());
    EXPECT_EQ(log->Count(engine::LogLevel::Error), 2u);
    EXPECT_TRUE(list->Pools().empty()) << "no groups: no pools";
}

// A bound header is initialised before and again after its items. Header 0 is closed, so its two
// calls stand side by side; header 1 has items 3 and 4 between them.
TEST_F(GroupWarpTest, RefreshAllCallsEachBoundHeaderTwice) {
    list->Init({3, 2});
    list->ClickHeader(1);
    inits.clear();
    list->RefreshAll();
    EXPECT_EQ(inits, (std::vector<std::string>{"Header0-", "Header0-", "Header1+", "Item3-", "Item4-", "Header1+"}));
}

// The error names the object, so the bare list sits on one called "Bare"; the inner scope ends the
// log capture before the real list starts.
TEST_F(GroupWarpTest, MissingReferencesAreNamedAndDestructionLetsGoOfBothPools) {
    {
        auto* bare = SceneObject::Create("Bare")->AddComponent<UIGroupWarpContent>();
        engine::ScopedLogCapture log;
        bare->Init({1});
        EXPECT_TRUE(log->Contains(engine::LogLevel::Error,
                                  "异常:请检测<Bare>对象上UIGroupWarpContent对应ScrollRect、Content、GoItemPrefab、"
                                  "GoHeaderPrefab 是否存在值.... __"));
    }
    list->Init({3, 2});
    EXPECT_EQ(YarvGame::YarvPrefabPool::GetCount("Item"), 1);
    EXPECT_EQ(YarvGame::YarvPrefabPool::GetCount("Header"), 1);
    list->Init({1});
    EXPECT_EQ(YarvGame::YarvPrefabPool::GetCount("Item"), 1) << "a second Init reuses the pools";
    // Destroyed at once, so the counts can be read without a frame. Two Inits left each count at
    // 1, so a single release brings both back to 0.
    engine::DestroyImmediate(list);
    EXPECT_EQ(YarvGame::YarvPrefabPool::GetCount("Item"), 0);
    EXPECT_EQ(YarvGame::YarvPrefabPool::GetCount("Header"), 0);
    EXPECT_FALSE(YarvGame::YarvPrefabPool::Exist("Item"));
}

}  // namespace
