/*
 * Moves a scroll view between pages and tells script about markers, the selected page and drags.
 * InitPages installs the drag hooks, collects the pages and builds the markers; Measure follows a
 * frame later, because rest positions depend on the sizes of content and viewport. Clicks and drag
 * ends choose mTargetValue and set mNeedMove, then Update springs the view there and reports the
 * page on arrival. mIsInit keeps that movement and the scaling idle until Measure is done. InitLua
 * belongs before InitPages, which already calls the script.
 */
#include "ui/scrollers/PageScrollTool.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/maths/Motion.h"
#include "engine/routine/Routine.h"
#include "engine/script/LuaClass.h"
#include "engine/time/Time.h"
#include "engine/ui/RectTransform.h"
#include "ui/scrollers/ScriptCall.h"

namespace YarvGame::UI {

// Clearing first keeps repeated InitPages calls from stacking listeners, so one click reports
// once. Without a button only the index is stored.
void PageScrollItem::Init(int32_t pageIndex, std::function<void(int32_t)> clickAction) {
    index = pageIndex;
    engine::Button* b = button.Get();
    if (!b) return;
    b->onClick.RemoveRuntimeListeners();
    b->onClick.AddListener([clickAction = std::move(clickAction), pageIndex] {
        if (clickAction) clickAction(pageIndex);
    });
}

void PageScrollItem::Release() {
    if (engine::Button* b = button.Get()) b->onClick.RemoveRuntimeListeners();
}

// Takes references and settings, not script callbacks or page state, so a clone needs its own
// InitLua and InitPages. RemapReferences redirects rect and bottomParent but leaves bottomPrefab,
// which is only a template.
std::unique_ptr<engine::Component> PageScrollTool::Clone() const {
    auto copy = std::make_unique<PageScrollTool>();
    copy->rect = rect;
    copy->bottomParent = bottomParent;
    copy->bottomPrefab = bottomPrefab;
    copy->mCellSize = mCellSize;
    copy->mSpaceing = mSpaceing;
    copy->mMoveAxis = mMoveAxis;
    copy->mChangeScale = mChangeScale;
    copy->mScaleFactor = mScaleFactor;
    copy->mScaleFactorOther = mScaleFactorOther;
    return copy;
}

void PageScrollTool::InitLua(engine::LuaTable self, engine::LuaFunction initBottom, engine::LuaFunction showBottom,
                             engine::LuaFunction onSelect) {
    mSelf = std::move(self);
    OnInitBottomItemLua = std::move(initBottom);
    OnShowBottomItemLua = std::move(showBottom);
    OnSelectLua = std::move(onSelect);
}

void PageScrollTool::RegisterDragEvent(engine::LuaFunction onDragBegin, engine::LuaFunction onDragEnd,
                                       engine::LuaFunction onDrag) {
    OnDragBeginFunc = std::move(onDragBegin);
    OnDragEndFunc = std::move(onDragEnd);
    OnDragFunc = std::move(onDrag);
}

// Looks the view up on the same object when the handle is empty, so rect need not be set
// beforehand.
ReScrollRect* PageScrollTool::View() {
    if (!rect.Get()) rect = sceneObject()->GetComponent<ReScrollRect>();
    return rect.Get();
}

float PageScrollTool::rectBarValue() {
    ReScrollRect* view = View();
    if (!view) return 0.0f;
    return mMoveAxis == AxisType::Vertical ? view->verticalNormalizedPosition() : view->horizontalNormalizedPosition();
}

void PageScrollTool::SetRectBarValue(float value) {
    ReScrollRect* view = View();
    if (!view) return;
    if (mMoveAxis == AxisType::Vertical)
        view->SetVerticalNormalizedPosition(value);
    else
        view->SetHorizontalNormalizedPosition(value);
}

namespace {
engine::Routine MeasureNextFrame(engine::Handle<PageScrollTool> pager) {
    co_await engine::NextFrame();
    if (PageScrollTool* p = pager.Get()) p->Measure();
}
}  // namespace

void PageScrollTool::InitPages(int32_t pageCount, int32_t selectIndex) {
    mIsInit = false;
    SetRectBarValue(0.0f);
    ReScrollRect* view = View();
    engine::Handle<PageScrollTool> self(this);
    if (view) {
        // The view may outlive the pager: its hooks reach the pager through a handle.
        view->onBeginDragWithParam = [self](const engine::PointerEventData& d) {
            if (PageScrollTool* p = self.Get()) p->OnDragBegin(d);
        };
        view->onDragWithParam = [self](const engine::PointerEventData& d) {
            if (PageScrollTool* p = self.Get()) p->OnDragging(d);
        };
        view->onEndDragWithParam = [self](const engine::PointerEventData& d) {
            if (PageScrollTool* p = self.Get()) p->OnDragEnd(d);
        };
    }
    engine::RectTransform* content = view ? view->content.Get() : nullptr;
    const int32_t children = content ? int32_t(content->transform()->childCount()) : 0;
    // A pageCount of 0 means one page per child. A count above the number of children still gets
    // rest positions and markers, but childItems stops at the children that exist.
    const int32_t count = pageCount == 0 ? children : pageCount;
    pageNum = count;
    for (PageItem& item : childItems)
        if (PageScrollItem* p = item.pageItem.Get()) p->Release();
    childItems.clear();
    for (int32_t i = 0; i < count && i < children; ++i) {
        engine::SceneObject* page = content->transform()->GetChild(size_t(i))->sceneObject();
        PageItem item{page, page->GetComponent<SortingLayerController>(), page->GetComponent<PageScrollItem>()};
        if (PageScrollItem* p = item.pageItem.Get())
            p->Init(i, [self](int32_t index) {
                if (PageScrollTool* pager = self.Get()) pager->OnBottomClick(index);
            });
        childItems.push_back(item);
    }
    curPageNum = selectIndex;
    // Cancels a measurement left from an earlier call, so two quick calls measure once.
    StopRoutine(measuring_);
    measuring_ = StartRoutine(MeasureNextFrame(self));
    if (engine::SceneObject* parent = bottomParent.Get()) {
        for (size_t i = 0; i < parent->transform()->childCount(); ++i)
            engine::Destroy(parent->transform()->GetChild(i)->sceneObject());
        m_BtnArray.clear();
        if (engine::SceneObject* templ = bottomPrefab.Get()) {
            for (int32_t i = 0; i < count; ++i) {
                engine::SceneObject* marker = engine::Instantiate(templ, parent->transform(), false);
                if (!marker) continue;
                marker->transform()->SetLocalPosition(glm::vec3(0.0f));
                marker->transform()->SetLocalScale(glm::vec3(1.0f));
                m_BtnArray.emplace_back(marker);
                CallWithSelf(OnInitBottomItemLua, mSelf, engine::LuaObject(marker), i);
            }
        }
    }
    // Script hears of the starting page at once, before Measure places the view there.
    if (count > 0) {
        ShowBottoms(selectIndex);
        ReportSelection(selectIndex);
    }
}

// Works out the normalised rest position of each page and jumps to the current one without
// animation. totalWidth ends as the scrollable length, content minus viewport, for either axis.
// Cells of 300 with spacing 20 give distance 320; content 1580 in a viewport of 300 leaves 1280,
// so five pages rest at 0, 0.25, 0.5, 0.75 and 1.
void PageScrollTool::Measure() {
    ReScrollRect* view = View();
    engine::RectTransform* content = view ? view->content.Get() : nullptr;
    engine::RectTransform* viewport = view ? view->viewRect() : nullptr;
    if (!content || !viewport) return;
    const bool vertical = mMoveAxis == AxisType::Vertical;
    totalWidth = vertical ? content->rect().height : content->rect().width;
    viewportWidth = vertical ? viewport->rect().height : viewport->rect().width;
    totalWidth -= viewportWidth;
    distance = vertical ? mCellSize.y + mSpaceing.y : mCellSize.x + mSpaceing.x;
    targetValues.assign(size_t(std::max(pageNum, 0)), 0.0f);
    // Content no longer than its viewport cannot scroll: every page rests at position 0.
    if (totalWidth > 0.0f)
        for (int32_t i = 0; i < pageNum; ++i)
            targetValues[size_t(i)] = std::clamp(distance * float(i) / totalWidth, 0.0f, 1.0f);
    if (curPageNum >= 0 && size_t(curPageNum) < targetValues.size()) mTargetValue = targetValues[size_t(curPageNum)];
    SetRectBarValue(mTargetValue);
    // Must be set before ScalePages, which returns early while it is false.
    mIsInit = true;
    ScalePages(mTargetValue);
}

// Blends by distance from the view position, with t as one page step in normalised units. With t
// 0.25, position 0.3 and factors 1 and 0.8, the page at 0.25 has r 0.2, order 2 and scale 0.96;
// the one at 0.5 has r 0.8, order 1 and scale 0.84. Pages more than one step away keep their last
// values.
void PageScrollTool::ScalePages(float position) {
    if (!mIsInit || !mChangeScale || childItems.empty() || totalWidth <= 0.0f) return;
    const float t = distance / totalWidth;
    if (t <= 0.0f) return;
    for (size_t i = 0; i < childItems.size() && i < targetValues.size(); ++i) {
        const float d = std::abs(position - targetValues[i]);
        if (d > t) continue;
        const float r = d / t;
        if (SortingLayerController* sorting = childItems[i].sortControll.Get()) {
            sorting->orderOpValue = r < 0.5f ? 2 : 1;
            sorting->SetLayerSelf();
        }
        if (engine::SceneObject* page = childItems[i].page.Get()) {
            const float s = mScaleFactor + std::min(r, 1.0f) * (mScaleFactorOther - mScaleFactor);
            page->transform()->SetLocalScale(glm::vec3(s));
        }
    }
}

void PageScrollTool::Update() {
    if (mIsDrag) dragTime += engine::Time::deltaTime();
    if (!mIsInit || !mNeedMove) return;
    // mMoveSpeed carries the spring's velocity from one frame to the next.
    const float position = engine::Motion::SmoothDamp(rectBarValue(), mTargetValue, mMoveSpeed, SMOOTH_TIME,
                                                      engine::Motion::kInfinity, engine::Time::deltaTime());
    SetRectBarValue(position);
    // Exact float comparison works here because mTargetValue is copied from an entry of
    // targetValues.
    const auto found = std::find(targetValues.begin(), targetValues.end(), mTargetValue);
    if (found != targetValues.end()) curPageNum = int32_t(found - targetValues.begin());
    if (!mIsDrag) ScalePages(position);
    // Arrival means within 0.01 of the range, 12.8 units when 1280 can scroll. Clearing mNeedMove
    // makes the arrival report happen once per move.
    if (std::abs(position - mTargetValue) < 0.01f) {
        SetRectBarValue(mTargetValue);
        mNeedMove = false;
        ShowBottoms(curPageNum);
        ReportSelection(curPageNum);
    }
}

// Records the goal and leaves the movement to Update. While targetValues is empty, as after
// Release, requests are dropped.
void PageScrollTool::Target(int32_t page) {
    if (page < 0 || size_t(page) >= targetValues.size()) return;
    mTargetValue = targetValues[size_t(page)];
    mNeedMove = true;
}

// The markers switch at once, while OnSelectLua waits until the view arrives.
void PageScrollTool::OnBottomClick(int32_t page) {
    if (page == curPageNum || page < 0 || size_t(page) >= targetValues.size()) return;
    ShowBottoms(page);
    Target(page);
}

void PageScrollTool::OnLeftClick() {
    if (curPageNum > 0) Target(curPageNum - 1);
}

void PageScrollTool::OnRightClick() {
    if (curPageNum < pageNum - 1) Target(curPageNum + 1);
}

// Wraps round, unlike the left and right clicks, which stop at the ends: with 5 pages, page 4
// leads to page 0.
void PageScrollTool::IncreasePage() { Target(curPageNum + 1 >= pageNum ? 0 : curPageNum + 1); }

// Also makes the page current, which OnBottomClick relies on to ignore a second click on the same
// page.
void PageScrollTool::ShowBottoms(int32_t page) {
    curPageNum = page;
    for (size_t i = 0; i < m_BtnArray.size(); ++i)
        CallWithSelf(OnShowBottomItemLua, mSelf, engine::LuaObject(m_BtnArray[i].Get()), int32_t(i),
                     int32_t(i) == page);
}

// Calls once per page, so script can clear the old selection as well as set the new one.
void PageScrollTool::ReportSelection(int32_t page) {
    for (int32_t i = 0; i < pageNum; ++i) CallWithSelf(OnSelectLua, mSelf, i, i == page);
}

void PageScrollTool::OnDragBegin(const engine::PointerEventData& data) {
    mIsDrag = true;
    dragTime = 0.0f;
    dragStartPos = data.position;
    // Stops the spring so that it does not pull against the drag.
    mNeedMove = false;
    CallWithSelf(OnDragBeginFunc, mSelf);
}

void PageScrollTool::OnDragging(const engine::PointerEventData&) {
    ScalePages(rectBarValue());
    CallWithSelf(OnDragFunc, mSelf);
}

// Picks the page by how long the drag lasted. From 1 second on, the nearest wins: with rests at 0,
// 0.25 and 0.5, position 0.3 is past the midpoint 0.125 but not 0.375, giving page 1. From 0.2 up
// to 1 second the direction decides: x from 500 to 420 is -80 and asks for the next page, clamped
// to the last. Shorter drags keep the old target.
void PageScrollTool::OnDragEnd(const engine::PointerEventData& data) {
    mIsDrag = false;
    dragEndPos = data.position;
    const float position = rectBarValue();
    if (dragTime >= DRAG_TIME_FLAG && !targetValues.empty()) {
        int32_t page = int32_t(targetValues.size()) - 1;
        for (size_t i = 0; i + 1 < targetValues.size(); ++i)
            if (position < (targetValues[i] + targetValues[i + 1]) * 0.5f) {
                page = int32_t(i);
                break;
            }
        mTargetValue = targetValues[size_t(page)];
    } else if (dragTime >= DRAG_TIME_MIN_FLAG && !targetValues.empty()) {
        const float moved =
            mMoveAxis == AxisType::Vertical ? dragEndPos.y - dragStartPos.y : dragEndPos.x - dragStartPos.x;
        const int32_t page =
            std::clamp(moved < 0.0f ? curPageNum + 1 : curPageNum - 1, 0, int32_t(targetValues.size()) - 1);
        mTargetValue = targetValues[size_t(page)];
    }
    // Set for short drags too, so the view springs back to its page. Zero speed drops the velocity
    // left from a move the drag interrupted.
    mNeedMove = true;
    mMoveSpeed = 0.0f;
    CallWithSelf(OnDragEndFunc, mSelf);
}

// With the lists empty, later page requests do nothing, and stopping the routines keeps a pending
// Measure from setting mIsInit again. InitPages can build everything anew.
void PageScrollTool::Release() {
    mIsInit = false;
    for (PageItem& item : childItems)
        if (PageScrollItem* p = item.pageItem.Get()) p->Release();
    childItems.clear();
    targetValues.clear();
    StopAllRoutines();
}

void PageScrollTool::OnDestroy() { Release(); }

}  // namespace YarvGame::UI

// Cell size and spacing enter the rest positions only in Measure, so a change from script takes
// effect when that next runs.
YARV_LUA_PUBLISH(YarvGame_UI_PageScrollTool) {
    using YarvGame::UI::PageScrollTool;
    engine::LuaClass<PageScrollTool>("PageScrollTool")
        .Base<engine::Component>()
        .Method("InitLua", &PageScrollTool::InitLua)
        .Method("RegisterDragEvent", &PageScrollTool::RegisterDragEvent)
        .Method("OnLeftClick", &PageScrollTool::OnLeftClick)
        .Method("OnRightClick", &PageScrollTool::OnRightClick)
        .Method("IncreasePage", &PageScrollTool::IncreasePage)
        .Method("OnBottomClick", &PageScrollTool::OnBottomClick)
        .Method("InitPages", &PageScrollTool::InitPages)
        .Method("IsDragDuring", &PageScrollTool::IsDragDuring)
        .Method("Release", &PageScrollTool::Release)
        .Field("mIsDrag", &PageScrollTool::mIsDrag)
        .Field("OnInitBottomItemLua", &PageScrollTool::OnInitBottomItemLua)
        .Field("OnShowBottomItemLua", &PageScrollTool::OnShowBottomItemLua)
        .Field("OnSelectLua", &PageScrollTool::OnSelectLua)
        .Field("mCellSize", &PageScrollTool::mCellSize)
        .Field("mSpaceing", &PageScrollTool::mSpaceing)
        .Field("mMoveAxis", &PageScrollTool::mMoveAxis)
        .Field("mChangeScale", &PageScrollTool::mChangeScale)
        .Field("mScaleFactor", &PageScrollTool::mScaleFactor)
        .Field("mScaleFactorOther", &PageScrollTool::mScaleFactorOther)
        .Property("rectBarValue", &PageScrollTool::rectBarValue, &PageScrollTool::SetRectBarValue);
}

// Script finds the enum under PageScrollTool, although in C++ it belongs to the namespace and not
// the class.
YARV_LUA_PUBLISH_ENUM(YarvGame_UI_AxisType) {
    using A = YarvGame::UI::AxisType;
    engine::LuaEnum<A>("PageScrollTool.AxisType").Value("Horizontal", A::Horizontal).Value("Vertical", A::Vertical);
}
