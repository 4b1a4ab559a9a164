/*
 * Fills a component registry with the scroller types, each under the name and field keys that
 * templates use. Each Add returns an entry whose field map is then filled with pointers to
 * members, so a value is written straight into the component. The string keys are the contract
 * with the templates: a C++ member can be renamed freely, a key cannot without changing the
 * authored data.
 */
#include "ui/scrollers/ScrollerComponents.h"

#include "engine/assets/FieldSetters.h"
#include "engine/ui/UiComponents.h"
#include "ui/scrollers/Carousel.h"
#include "ui/scrollers/EnhancedScrollView.h"
#include "ui/scrollers/EnhancedScrollView2D.h"
#include "ui/scrollers/PageScrollTool.h"
#include "ui/scrollers/ReScrollRect.h"
#include "ui/scrollers/UI_ScrollerCtrl.h"

namespace YarvGame::UI {

void RegisterScrollerComponents(engine::ComponentRegistry& r) {
    // ReScrollRect adds no authored fields of its own; it takes the set shared by scroll rects.
    // Its hooks are not among the fields here and are set from code or Lua.
    engine::AddScrollRectFields(engine::fields::Add<ReScrollRect>(r, "ReScrollRect"));

    using S = UI_ScrollerCtrl;
    auto& arrows = engine::fields::Add<S>(r, "UI_ScrollerCtrl").fields;
    // The keys name the buttons but fill the path strings, not the handles: "button_L" goes into
    // button_LPath, and UI_ScrollerCtrl::Start turns the path into an object.
    arrows["button_L"] = engine::fields::Member(&S::button_LPath);
    arrows["button_R"] = engine::fields::Member(&S::button_RPath);
    arrows["button_U"] = engine::fields::Member(&S::button_UPath);
    arrows["button_D"] = engine::fields::Member(&S::button_DPath);
    arrows["obj_Content"] = engine::fields::Member(&S::obj_ContentPath);
    arrows["move_offset"] = engine::fields::Member(&S::move_offset);

    using engine::fields::Member;
    // Each field map is filled completely before the next Add, so no reference into the registry
    // is used after it has grown.
    auto& carousel = engine::fields::Add<Carousel>(r, "Carousel").fields;
    carousel["mCellSize"] = Member(&Carousel::mCellSize);
    carousel["mSpacing"] = Member(&Carousel::mSpacing);
    carousel["MMoveAxisType"] = Member(&Carousel::MMoveAxisType);
    carousel["mLoopDirType"] = Member(&Carousel::mLoopDirType);
    carousel["mTweenStepNum"] = Member(&Carousel::mTweenStepNum);
    carousel["mAutoLoop"] = Member(&Carousel::mAutoLoop);
    carousel["mDrag"] = Member(&Carousel::mDrag);
    carousel["mLoopSpaceTime"] = Member(&Carousel::mLoopSpaceTime);
    // Registered by name alone: a template can carry these three, but sets no fields on them
    // through this entry.
    engine::fields::Add<AutoScroll>(r, "AutoScroll");
    engine::fields::Add<ScrollAutoDown>(r, "ScrollAutoDown");
    engine::fields::Add<ScrollViewItem>(r, "ScrollViewItem");
    auto& ring = engine::fields::Add<EnhancedScrollView>(r, "EnhancedScrollView").fields;
    ring["dragOffset"] = Member(&EnhancedScrollView::dragOffset);
    ring["playTime"] = Member(&EnhancedScrollView::playTime);
    ring["TapMaxDuration"] = Member(&EnhancedScrollView::TapMaxDuration);
    ring["TapMaxDeltaMovement"] = Member(&EnhancedScrollView::TapMaxDeltaMovement);
    using V2 = EnhancedScrollView2D;
    auto& slots = engine::fields::Add<V2>(r, "EnhancedScrollView2D").fields;
    slots["selectIndex"] = Member(&V2::selectIndex);
    slots["mDuration"] = Member(&V2::mDuration);
    slots["mRate"] = Member(&V2::mRate);
    slots["shouldFilter"] = Member(&V2::shouldFilter);
    slots["m_dirType"] = Member(&V2::m_dirType);
    auto& drag = engine::fields::Add<ScrollViewDragHandler>(r, "ScrollViewDragHandler").fields;
    drag["WidthOffset"] = Member(&ScrollViewDragHandler::WidthOffset);
    drag["HeightOffset"] = Member(&ScrollViewDragHandler::HeightOffset);
    drag["DelayRefresh"] = Member(&ScrollViewDragHandler::DelayRefresh);
    auto& pager = engine::fields::Add<PageScrollTool>(r, "PageScrollTool").fields;
    pager["mCellSize"] = Member(&PageScrollTool::mCellSize);
    // The key has the same spelling as the member and must keep it to match authored data.
    pager["mSpaceing"] = Member(&PageScrollTool::mSpaceing);
    pager["mMoveAxis"] = Member(&PageScrollTool::mMoveAxis);
    pager["mChangeScale"] = Member(&PageScrollTool::mChangeScale);
    pager["mScaleFactor"] = Member(&PageScrollTool::mScaleFactor);
    pager["mScaleFactorOther"] = Member(&PageScrollTool::mScaleFactorOther);
    engine::fields::Add<PageScrollItem>(r, "PageScrollItem");
}

}  // namespace YarvGame::UI
