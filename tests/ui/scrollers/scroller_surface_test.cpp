/*
 * Guards the names that Lua scripts use on the scrolling and animation classes. The whole check is
 * one call: a Lua table pairs each class with its members, and CheckSurface answers with a text
 * that must be empty. No object is created and nothing is run, so the behaviour behind the names
 * is left to other tests.
 */
#include <gtest/gtest.h>

#include "tests/support/ScriptSurface.h"

namespace {

// Extend the list when scripts begin to use another member. Removing or renaming an entry here
// means that scripts calling it have to change as well.
TEST(ScrollerAndWidgetSurface, ScriptsSeeWhatTheyCall) {
    // Lua names are case sensitive, so each entry has to match the published spelling letter for
    // letter: "Interval" and "CanSlide" start with a capital, "dragOffset" does not, and
    // "mSpaceing" stays as written.
    EXPECT_EQ(testsupport::CheckSurface(R"({
        { "Carousel", { "Init", "AddChild", "MoveToIndex", "Rebuild", "Pause", "Resume", "OnIndexChangeLuaFunc",
                        "mCellSize", "mSpacing", "mLoopDirType", "mTweenStepNum", "mAutoLoop", "mDrag",
                        "mLoopSpaceTime", "mOnIndexChange", "CurrentIndex", "IsNormalizing", "CellCount" } },
        { "AutoScroll", { "OnBeginDrag", "OnDrag", "OnEndDrag", "HorizontalScroll", "VerticalScroll" } },
        { "EnhancedScrollView", { "InitScroll", "StartSliding", "ShowColliders", "HideColliders", "GetCenterObj",
                                  "SetPageGrayState", "dragOffset", "playTime", "centerIndex", "CenterFunc",
                                  "ClickFunc", "Interval", "CanSlide" } },
        { "EnhancedScrollView2D", { "SetSelf", "InitItems", "OnButtonClicked", "OnItemClicked", "GetMoveFlag",
                                    "selectIndex", "onInitializeItemLua", "onItemSelectedLua", "shouldFilter",
                                    "m_dirType" } },
        { "ScrollViewDragHandler", { "Refresh" } },
        { "PageScrollTool", { "InitLua", "RegisterDragEvent", "OnLeftClick", "OnRightClick", "IncreasePage",
                              "OnBottomClick", "InitPages", "IsDragDuring", "Release", "OnInitBottomItemLua",
                              "OnShowBottomItemLua", "OnSelectLua", "mCellSize", "mSpaceing", "mMoveAxis",
                              "mChangeScale", "mScaleFactor", "mScaleFactorOther", "rectBarValue" } },
        { "UIItemQueue", { "AddNewItem", "UpdateItemQueues", "DefaultCellSize", "OriginPos", "Padding",
                           "moveSpeed", "OnItemDisappear" } },
        { "UIAnimationTween", { "ForceStop", "Init", "SetRecord", "PlayLeaveAnim", "PlayEnterAnim", "StopAnim",
                                "StopCallback" } },
        { "UIAnimationElement", { "IgnoreAnim", "DistanceFactor" } },
        { "SmoothTranslateSortObj", { "SmoothTranslateSort" } },
        { "SizeActivator", { "Check", "min", "max", "XMaxReached", "XMinReached", "YMaxReached", "YMinReached",
                             "XMaxActivate", "XMinActivate", "YMaxActivate", "YMinActivate", "includeScale",
                             "onlyDetected" } },
        { "AnimationCurveHelper", { "positionCurve", "SetAnimationCurveData", "OpenDebugMode" } },
    })"),
              "");
}

}  // namespace
