// Both lists restored from a template as the client registers them, then filled and scrolled by a script.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/assets/TemplateFormat.h"
#include "engine/core/World.h"
#include "engine/script/LuaState.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiComponents.h"
#include "tests/ui/lists/ListFixture.h"
#include "ui/install/InstallUi.h"
#include "ui/lists/DiffSizeContentItem.h"
#include "ui/lists/UIDiffSizeWarpContent.h"
#include "ui/lists/UIWarpContent.h"
#include "ui/scrollers/ReScrollRect.h"

namespace {

// Both lists hold a child named Content, so a reference by that name has to land on the child of
// its own list for the test to pass. The sizes fix the counts checked below: Grid binds 5 lines of
// 2 cells, each 100 high, and Chat shows 400 units of lines set 10 apart.
constexpr const char* kPanel = R"({"name": "Panel", "components": [{"type": "RectTransform"}], "children": [
  {"name": "Grid", "components": [
     {"type": "RectTransform", "fields": {"sizeDelta": [600, 400]}},
     {"type": "ScrollRect", "fields": {"horizontal": false, "movementType": 0, "content": "Content"}},
     {"type": "UIWarpContent", "fields": {"arrangement": 1, "maxPerLine": 2, "cellWidth": 100, "cellHeight": 100,
        "viewCount": 5, "scrollRect": "", "content": "Content", "goItemPrefab": "Cell"}}],
   "children": [
     {"name": "Content", "components": [{"type": "RectTransform", "fields": {"anchorMin": [0, 1], "anchorMax": [1, 1],
        "pivot": [0, 1], "sizeDelta": [0, 0]}}]},
     {"name": "Cell", "active": false, "components": [{"type": "RectTransform", "fields": {"sizeDelta": [100, 100]}}]}]},
  {"name": "Chat", "components": [
     {"type": "RectTransform", "fields": {"sizeDelta": [600, 400]}},
     {"type": "ReScrollRect", "fields": {"movementType": 0, "content": "Content"}},
     {"type": "Scrollbar"},
     {"type": "UIDiffSizeWarpContent", "fields": {"layout": 0, "spacing": [0, 10], "needMoveTop": false,
        "itemPrefab": "Line"}}],
   "children": [
     {"name": "Content", "components": [{"type": "RectTransform", "fields": {"anchorMin": [0, 1], "anchorMax": [1, 1],
        "pivot": [0, 1], "sizeDelta": [0, 0]}}]},
     {"name": "Line", "active": false, "components": [{"type": "RectTransform", "fields": {"sizeDelta": [600, 50]}}]}]}
]})";

class ListsScriptTest : public listtest::ListTest {};

TEST_F(ListsScriptTest, AScriptFillsAndScrollsBothLists) {
    // Both registrations come before the restore, which has to turn type names such as
    // UIWarpContent in the JSON into components.
    engine::RegisterUiComponents();
    YarvGame::UI::InstallUi();
    engine::TemplateRestoreResult restored = engine::RestoreTemplate(kPanel);
    ASSERT_NE(restored.root, nullptr) << restored.error;
    engine::SceneObject* panel = engine::Instantiate(restored.root);
    auto* grid = panel->transform()->Find("Grid")->sceneObject()->GetComponent<YarvGame::UI::UIWarpContent>();
    ASSERT_NE(grid, nullptr);
    // The value 2 comes from the JSON, so this shows that a field survives both the restore and
    // the copy made by Instantiate.
    EXPECT_EQ(grid->maxPerLine, 2);
    auto* chatObject = panel->transform()->Find("Chat")->sceneObject();
    // The scroll bar the loads look for.
    auto* chatScroll = chatObject->GetComponent<YarvGame::UI::ReScrollRect>();
    chatScroll->verticalScrollbar = engine::Handle<engine::Scrollbar>(chatObject->GetComponent<engine::Scrollbar>());

    engine::LuaState lua;
    lua.PublishClasses();
    // The handlers are set before Init and AddItem so that they see the first bindings. The table
    // given to AddInitFunction comes back as self in the grid's handlers, which is where the "g"
    // in gridSeen comes from; the chat's handlers get no self. LocateTo(42) runs under pcall
    // because 42 is outside the ten items and must not raise an error. The history handler inserts
    // at index 0, which the drag further down relies on.
    lua.DoString(R"lua(
        local grid = engine.SceneObject.Find("Grid"):GetComponent("UIWarpContent")
        gridSeen = ""
        grid:AddInitFunction({ tag = "g" })
        grid.onInitializeItemLua = function(self, item, index) gridSeen = gridSeen .. self.tag .. index .. ";" end
        grid.onValueChangedLua = function(self, value) lines = (lines or 0) + 1 end
        grid:Init(100)

        local chat = engine.SceneObject.Find("Chat"):GetComponent("UIDiffSizeWarpContent")
        chatSeen = ""
        chat.onInitializeItemLua = function(item, index) chatSeen = chatSeen .. index .. ";" end
        chat.onLoadHistoryItemLua = function()
            asked = (asked or 0) + 1
            chat:AddItem(0, Vector2.New(600, 40), 0)
        end
        chat.onHistoryAddLua = function() added = (added or 0) + 1 end
        for i = 0, 9 do chat:AddItem(i, Vector2.New(600, 100)) end
        chat:UpdateItem(0, Vector2.New(600, 90))
        ok, err = pcall(function() chat:LocateTo(42) end)
        local items = chat.lstData
        firstHeight = items[1].itemSize.y .. ":" .. #items .. ":" .. items[10].index
    )lua");
    // 5 lines of 2 cells give indices 0 to 9; the other 90 of the 100 items get no init call.
    EXPECT_EQ(lua.GetPath("gridSeen").AsString(), "g0;g1;g2;g3;g4;g5;g6;g7;g8;g9;");
    // With heights of 100 and gaps of 10 the items start at 0, 110, 220, 330 and 440, so item 4 is
    // below the 400 high view. Shortening item 0 to 90 moves item 4 up to 430, still outside.
    EXPECT_EQ(lua.GetPath("chatSeen").AsString(), "0;1;2;3;");
    EXPECT_TRUE(lua.GetPath("ok").AsBool());
    // The script counts lstData from 1, so items[1] is the item with index 0, now 90 high, and
    // items[10] is the one with index 9.
    EXPECT_EQ(lua.GetPath("firstHeight").AsString(), "90:10:9");

    // The record is emptied so that the next check sees just the items bound by scrolling. The
    // assert raises a script error if the content can't be reached through the transform.
    lua.DoString(R"lua(
        gridSeen = ""
        assert(engine.SceneObject.Find("Grid").transform:Find("Content"))
    )lua");
    engine::RectTransform* gridContent = grid->content.Get();
    gridContent->SetAnchoredPosition({0, 100});
    Frame();
    EXPECT_EQ(lua.GetPath("gridSeen").AsString(), "g10;g11;");
    // The handler was in place before Init, so this is the total of both the fill and the scroll.
    EXPECT_EQ(lua.GetPath("lines").AsNumber(), 1);

    // Dragged past the start: the script is asked for history once, which goes in at the front.
    engine::PointerEventData d;
    // The list stands at its start, so pulling the pointer 60 down drags the content beyond its
    // first item.
    engine::Pointer::BeginDrag(chatObject, d);
    d.position = {0, -60};
    engine::Pointer::Drag(chatObject, d);
    engine::Pointer::EndDrag(chatObject, d);
    EXPECT_EQ(lua.GetPath("asked").AsNumber(), 1);
    // The history item is reported over later frames, here 15 x 0.02 = 0.3 seconds, so added is
    // read after them and not right after the drag.
    for (int i = 0; i < 15; ++i) Frame(0.02f);
    EXPECT_EQ(lua.GetPath("added").AsNumber(), 1);
    auto* chat = chatObject->GetComponent<YarvGame::UI::UIDiffSizeWarpContent>();
    ASSERT_EQ(chat->Items().size(), 11u);
    EXPECT_FLOAT_EQ(chat->Items()[0].itemSize.y, 40.0f);
    // The former first item has moved from index 0 to 1 and kept its height of 90, so an insertion
    // at the front renumbers the items behind it.
    EXPECT_EQ(chat->Items()[1].index, 1);
    EXPECT_FLOAT_EQ(chat->Items()[1].itemSize.y, 90.0f);
}

TEST_F(ListsScriptTest, TheExampleItemShowsItsRecord) {
    engine::RegisterUiComponents();
    YarvGame::UI::InstallUi();
    engine::TemplateRestoreResult restored = engine::RestoreTemplate(R"({"name": "Line", "components": [
        {"type": "RectTransform", "fields": {"sizeDelta": [600, 50]}},
        {"type": "DiffSizeContentItem", "fields": {"text": "Label"}}],
      "children": [{"name": "Label", "components": [{"type": "RectTransform"}]}]})");
    ASSERT_NE(restored.root, nullptr) << restored.error;
    // The Text is added to the template before the copy is made, so that the copy's Label has one
    // for the item's text reference to find.
    restored.root->transform()->Find("Label")->sceneObject()->AddComponent<engine::Text>();
    engine::SceneObject* line = engine::Instantiate(restored.root);
    auto* item = line->GetComponent<YarvGame::UI::DiffSizeContentItem>();
    ASSERT_NE(item, nullptr);
    ASSERT_NE(item->text.Get(), nullptr);
    // The reference must point into the copy. If it still pointed at the template's Label, every
    // line made from it would write to the same text.
    EXPECT_EQ(item->text.Get()->sceneObject(), line->transform()->Find("Label")->sceneObject());

    // The second record has index 12 at position 1, so the checks can tell a label taken from the
    // record's index from one taken from its position.
    const std::vector<YarvGame::UI::ListItemData> records{{0, {600, 40}, {}}, {12, {600, 75}, {}}};
    // One call sets three things from the record: the label, the object's name and the size of its
    // rectangle.
    item->SetData(records[1]);
    EXPECT_EQ(item->text.Get()->text(), "12");
    EXPECT_EQ(line->name(), "12");
    EXPECT_EQ(engine::RectTransform::Of(line)->sizeDelta(), glm::vec2(600, 75));

    using YarvGame::UI::DiffSizeContentItem;
    EXPECT_EQ(DiffSizeContentItem::GetItemSize(0, records), glm::vec2(600, 40));
    // With two records, -1 and 2 are the nearest positions outside on either side; both give a
    // zero size instead of reading past the vector.
    for (int outside : {-1, 2}) EXPECT_EQ(DiffSizeContentItem::GetItemSize(outside, records), glm::vec2(0.0f));
}

}  // namespace
