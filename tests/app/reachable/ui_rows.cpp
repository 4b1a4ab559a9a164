// The ui/ rows of the reachability check (Rows.h): the screen fitters and list helpers interface templates
// carry, and the pager members the scripts read.

#include <gtest/gtest.h>

#include "tests/app/reachable/Rows.h"
#include "ui/lists/PrefabHelper.h"
#include "ui/root/AdjustFullScreen.h"

namespace reachable {

namespace {

using Root = engine::SceneObject;
using YarvGame::AdjustFullScreen;
using YarvGame::AdjustPos;
using YarvGame::AdjustVideo;
using YarvGame::UI::PrefabHelper;

}  // namespace

// Each row gives a type, sample field values as JSON text, and a check per field that casts the
// component with As<> and compares the value. A node named by a reference is declared in the same
// row's .children, and components wanted beside the tested one go in .siblings. The member
// designators follow the struct's declaration order, which C++ requires, so .siblings comes after
// .children here.
ComponentRows UiComponentRows() {
    return {
        {.type = "AdjustFullScreen",
         .fields = {{"mode", "1",
                     [](auto& c, Root&) { EXPECT_EQ(As<AdjustFullScreen>(c).mode, AdjustFullScreen::_Mode::Ratio); }},
                    {"_delayExecute", "true",
                     [](auto& c, Root&) { EXPECT_TRUE(As<AdjustFullScreen>(c)._delayExecute); }}},
         .siblings = R"({"type": "RectTransform"})"},
        {.type = "AdjustPos",
         .fields = {{"followTarget", R"({"$node": "Background"})",
                     [](auto& c, Root& root) {
                         // The reference names a node but the field holds a component, so the
                         // check expects the AdjustFullScreen found on Background. NodeObject's
                         // result is dereferenced without a null test, so the child's name in
                         // .children must stay the same as the one used here.
                         EXPECT_EQ(As<AdjustPos>(c).followTarget.Get(),
                                   NodeObject(root, "Background")->GetComponent<AdjustFullScreen>());
                     }},
                    {"adjustScale", "true", [](auto& c, Root&) { EXPECT_TRUE(As<AdjustPos>(c).adjustScale); }},
                    {"forceAdjustPosXInScreen", "false",
                     [](auto& c, Root&) { EXPECT_FALSE(As<AdjustPos>(c).forceAdjustPosXInScreen); }},
                    {"_delayExecute", "true", [](auto& c, Root&) { EXPECT_TRUE(As<AdjustPos>(c)._delayExecute); }}},
         .children = R"([{"name": "Background", "components": [{"type": "RectTransform"},
                           {"type": "AdjustFullScreen", "fields": {"_delayExecute": true}}]}])",
         .siblings = R"({"type": "RectTransform"})"},
        {.type = "AdjustVideo",
         .fields = {{"isDebug", "true", [](auto& c, Root&) { EXPECT_TRUE(As<AdjustVideo>(c).isDebug); }},
                    {"oriHeight", "720",
                     [](auto& c, Root&) { EXPECT_FLOAT_EQ(As<AdjustVideo>(c).oriHeight, 720.0f); }}},
         .siblings = R"({"type": "RectTransform"})"},
        {.type = "PrefabHelper",
         .fields = {{"prefabObj", R"({"$node": "Item"})",
                     [](auto& c, Root& root) {
                         // Here the field holds the node itself, so no component lookup follows.
                         // Item is declared inactive, which means the reference and NodeObject
                         // both have to reach an inactive child.
                         EXPECT_EQ(As<PrefabHelper>(c).prefabObj.Get(), NodeObject(root, "Item"));
                     }},
                    {"hasGrid", "true", [](auto& c, Root&) { EXPECT_TRUE(As<PrefabHelper>(c).hasGrid); }}},
         .children = R"([{"name": "Item", "active": false}])"},
    };
}

// These rows carry names alone, with no values or checks. Spellings such as mSpaceing are data and
// must match the exposed member letter for letter. The nested axis type has its own row under a
// dotted name, listing its enumerators as members.
ScriptRows UiScriptRows() {
    return {
        {"PageScrollTool", {"InitLua",      "RegisterDragEvent",   "OnLeftClick",         "OnRightClick",
                            "IncreasePage", "OnBottomClick",       "InitPages",           "IsDragDuring",
                            "Release",      "OnInitBottomItemLua", "OnShowBottomItemLua", "OnSelectLua",
                            "mCellSize",    "mSpaceing",           "mMoveAxis",           "mChangeScale",
                            "mScaleFactor", "mScaleFactorOther",   "rectBarValue",        "mIsDrag"}},
        {"PageScrollTool.AxisType", {"Horizontal", "Vertical"}},
    };
}

}  // namespace reachable
