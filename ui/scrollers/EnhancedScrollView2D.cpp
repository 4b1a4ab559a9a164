/*
 * Turns swipes, button presses and slot clicks into steps of a ring of slots, and tells script
 * which slot to fill and which is selected. InitItems builds the ring from the child objects and
 * must run before a step can start. StartScroll fills the entering slot and launches the tweens,
 * Update times them, and EndStep rotates the spares, the window list and the sibling order. A move
 * of several steps goes on through LateUpdate. The separate drag handler at the end switches
 * scroll axes by comparing sizes.
 */
#include "ui/scrollers/EnhancedScrollView2D.h"

#include <algorithm>
#include <cstdlib>

#include "engine/anim/PropertyTweens.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/log/Log.h"
#include "engine/routine/Routine.h"
#include "engine/script/LuaClass.h"
#include "engine/time/Time.h"
#include "engine/ui/RectTransform.h"
#include "ui/scrollers/ScriptCall.h"

namespace YarvGame::UI {

namespace {
engine::RectTransform* RectOf(const ScrollItem* item) {
    return item ? engine::RectTransform::Of(item->mine.Get()) : nullptr;
}
bool Shown(const ScrollItem* item) { return item && item->mine.Get() && item->mine->activeSelf(); }
}  // namespace

// Copies settings only. Slots, callbacks and the self table stay with the original, so a clone
// needs its own set-up from script and its own InitItems.
std::unique_ptr<engine::Component> EnhancedScrollView2D::Clone() const {
    auto copy = std::make_unique<EnhancedScrollView2D>();
    copy->selectIndex = selectIndex;
    copy->scrollRect = scrollRect;
    copy->mDuration = mDuration;
    copy->mRate = mRate;
    copy->shouldFilter = shouldFilter;
    copy->m_dirType = m_dirType;
    return copy;
}

void EnhancedScrollView2D::Awake() {
    ReScrollRect* view = scrollRect.Get();
    if (!view) return;
    // The scroll view may outlive this ring: its hooks reach the ring through a handle.
    engine::Handle<EnhancedScrollView2D> self(this);
    view->onBeginDragWithParam = [self](const engine::PointerEventData&) {
        if (EnhancedScrollView2D* ring = self.Get()) ring->dragBeginPos = PointerPosition();
    };
    view->onEndDragWithParam = [self](const engine::PointerEventData&) {
        if (EnhancedScrollView2D* ring = self.Get()) {
            ring->dragEndPos = PointerPosition();
            ring->OnSwipeEnd();
        }
    };
}

// The view's drag hooks can stay behind, since they test their handle before touching the ring.
void EnhancedScrollView2D::OnDestroy() {
    onInitializeItemLua = engine::LuaFunction();
    onItemSelectedLua = engine::LuaFunction();
    mSelf = engine::LuaTable();
}

glm::vec2 EnhancedScrollView2D::PointerPosition() {
    if (engine::Input::touchCount() > 0) return engine::Input::touches().front().position;
    return engine::Input::mousePosition();
}

// A zero vector at either end means that point was not recorded, and no step starts. Movement must
// exceed 10: y from 300 to 340 gives 40 and a Positive step, 300 to 305 gives none. The horizontal
// signs are swapped, so a growing x is Negative.
void EnhancedScrollView2D::OnSwipeEnd() {
    if (dragBeginPos != glm::vec2(0.0f) && dragEndPos != glm::vec2(0.0f)) {
        if (m_dirType == ScrollDirType::Vertical) {
            const float dy = dragEndPos.y - dragBeginPos.y;
            if (dy > 10.0f)
                StartScroll(ViewMoveType::Positive);
            else if (dy < -10.0f)
                StartScroll(ViewMoveType::Negative);
        } else {
            const float dx = dragEndPos.x - dragBeginPos.x;
            if (dx > 10.0f)
                StartScroll(ViewMoveType::Negative);
            else if (dx < -10.0f)
                StartScroll(ViewMoveType::Positive);
        }
    }
    dragBeginPos = glm::vec2(0.0f);
    dragEndPos = glm::vec2(0.0f);
}

// Script must set its callbacks first, because slots are filled and the selection is reported
// during this call. With fewer than two children the ring stays empty and StartScroll ignores
// requests.
void EnhancedScrollView2D::InitItems(int32_t count) {
    items.clear();
    viewItems.clear();
    topItem = bottomItem = nullptr;
    dataCount = count;
    const int32_t n = int32_t(transform()->childCount());
    if (n < 2) return;
    for (int32_t i = 0; i < n; ++i) {
        auto item = std::make_unique<ScrollItem>();
        item->id = i;
        // Data runs against child order and the two end children become spares. With 7 children,
        // child 1 gets index 4, child 5 gets 0, and children 0 and 6 get -1.
        item->viewIndex = (i > 0 && i < n - 1) ? n - 2 - i : -1;
        item->mine = transform()->GetChild(size_t(i))->sceneObject();
        items.push_back(std::move(item));
    }
    for (int32_t i = 0; i < n; ++i) {
        items[size_t(i)]->leftNeighbor = items[size_t((i + n - 1) % n)].get();
        items[size_t(i)]->rightNeighbor = items[size_t((i + 1) % n)].get();
    }
    for (auto& item : items) {
        if (item->viewIndex < 0) continue;
        viewItems.push_back(item.get());
        CallWithSelf(onInitializeItemLua, mSelf, engine::LuaObject(item->mine.Get()), item->viewIndex);
    }
    // The loop collected the highest index first. Reversed, viewItems[k] starts with data index k,
    // the order EnteringIndex and viewParams rely on.
    std::reverse(viewItems.begin(), viewItems.end());
    // Only positions not recorded yet are added: the first layout stays in force and the list stays bounded.
    for (size_t k = viewParams.size(); k < viewItems.size(); ++k) {
        engine::RectTransform* rect = RectOf(viewItems[k]);
        viewParams.push_back(rect ? ScrollItemParams{rect->anchoredPosition(), rect->sizeDelta()} : ScrollItemParams{});
    }
    ReportSelection(true);
    topItem = items.back().get();
    bottomItem = items.front().get();
    if (engine::RectTransform* r = RectOf(topItem)) topAnchorPos = r->anchoredPosition();
    if (engine::RectTransform* r = RectOf(bottomItem)) bottomAnchorPos = r->anchoredPosition();
    topItem->mine->SetActive(false);
    bottomItem->mine->SetActive(false);
}

// selectIndex is a position in the window, not a data index, so it stays put while slots pass
// through it. A position outside the window reports nothing.
void EnhancedScrollView2D::ReportSelection(bool selected) {
    if (selectIndex < 0 || size_t(selectIndex) >= viewItems.size()) return;
    ScrollItem* item = viewItems[size_t(selectIndex)];
    CallWithSelf(onItemSelectedLua, mSelf, engine::LuaObject(item->mine.Get()), item->viewIndex, selected);
}

int32_t EnhancedScrollView2D::EnteringIndex(ViewMoveType type) const {
    // The index wraps over the longer of data and window. With 8 entries and a window of 0 to 4,
    // Positive enters 5 and Negative enters 7. With 3 entries and viewCount 5, indexes 3 and 4
    // still take their turn as blanks.
    const int32_t m = std::max(dataCount, viewCount);
    if (viewItems.empty()) return 0;
    if (type == ViewMoveType::Positive) {
        const int32_t next = viewItems.back()->viewIndex + 1;
        return next > m - 1 ? 0 : next;
    }
    const int32_t previous = viewItems.front()->viewIndex - 1;
    return previous < 0 ? m - 1 : previous;
}

void EnhancedScrollView2D::StartScroll(ViewMoveType type) {
    if (isMove || items.empty() || !topItem || !bottomItem) return;
    if (type == ViewMoveType::Negative && shouldFilter) return;
    moveType = type;
    ScrollItem* entering = type == ViewMoveType::Positive ? bottomItem : topItem;
    // The slot is filled while still hidden. Its viewIndex stays -1 until EndStep, which
    // recognises the entering slot by that value and works out the same index again.
    CallWithSelf(onInitializeItemLua, mSelf, engine::LuaObject(entering->mine.Get()), EnteringIndex(type));
    ReportSelection(false);
    entering->mine->SetActive(true);
    const float d = StepSeconds();
    // Slots travel to their neighbour's place, spares included. With 7 slots in their first order,
    // Positive sends slot 5 to the top spare's place, slot 0 to slot 1's, and hidden slot 6 round
    // to slot 0's.
    for (auto& item : items) {
        ScrollItem* to = type == ViewMoveType::Positive ? item->rightNeighbor : item->leftNeighbor;
        engine::RectTransform* from = RectOf(item.get());
        engine::RectTransform* target = RectOf(to);
        if (!from || !target) continue;
        const glm::vec3 scale = target->transform()->localScale();
        engine::PropertyTweens::AnchorPos(*from, target->anchoredPosition(), d, {engine::Ease::Linear, true, {}});
        engine::PropertyTweens::Scale(*from->transform(), {scale.x, scale.y, 0.0f}, d,
                                      {engine::Ease::Linear, true, {}});
    }
    isMove = true;
}

void EnhancedScrollView2D::Update() {
    if (!isMove) return;
    moveTime += engine::Time::unscaledDeltaTime();
    if (moveTime > StepSeconds()) EndStep();
}

// Makes the finished movement permanent. The new spares must be hidden before the window list is
// updated, because that update tells the entering and leaving slots apart by their active flags.
void EnhancedScrollView2D::EndStep() {
    isMove = false;
    moveTime = 0.0f;
    ++mCounter;
    const bool positive = moveType == ViewMoveType::Positive;
    const int32_t n = int32_t(items.size());
    // Looks slots up by their fixed id. Adding n handles the negative remainder C++ gives: id 0
    // moved by -1 with n 7 becomes slot 6.
    auto shifted = [&](const ScrollItem* item) {
        return items[size_t(((item->id + (positive ? -1 : 1)) % n + n) % n)].get();
    };
    topItem = shifted(topItem);
    bottomItem = shifted(bottomItem);
    for (ScrollItem* spare : {topItem, bottomItem}) {
        spare->mine->SetActive(false);
        spare->viewIndex = -1;
    }
    for (auto& item : items) {
        const int32_t sibling = item->mine->transform()->GetSiblingIndex();
        item->targetSibling = ((sibling + (positive ? 1 : -1)) % n + n) % n;
        if (Shown(item.get()) && item->viewIndex == -1) {
            item->viewIndex = EnteringIndex(moveType);
            // The slot that left is hidden by now. A front that is still shown means a Negative
            // step, so the back one goes; otherwise the front one goes. The list keeps its length.
            if (!viewItems.empty() && Shown(viewItems.front())) {
                viewItems.pop_back();
                viewItems.insert(viewItems.begin(), item.get());
            } else if (!viewItems.empty()) {
                viewItems.erase(viewItems.begin());
                viewItems.push_back(item.get());
            }
        }
    }
    if (mCounter == mInterval) ReportSelection(true);
    // Placing in ascending target order leaves every slot at its target.
    std::vector<ScrollItem*> order;
    order.reserve(items.size());
    for (auto& item : items) order.push_back(item.get());
    std::sort(order.begin(), order.end(), [](auto* a, auto* b) { return a->targetSibling < b->targetSibling; });
    for (ScrollItem* item : order) item->mine->transform()->SetSiblingIndex(item->targetSibling);
    // Recorded places replace wherever the tweens stopped, so small errors do not add up. Sizes
    // are set here too, since the tweens change only position and scale.
    if (engine::RectTransform* r = RectOf(topItem)) r->SetAnchoredPosition(topAnchorPos);
    if (engine::RectTransform* r = RectOf(bottomItem)) r->SetAnchoredPosition(bottomAnchorPos);
    for (size_t k = 0; k < viewItems.size() && k < viewParams.size(); ++k)
        if (engine::RectTransform* r = RectOf(viewItems[k])) {
            r->SetAnchoredPosition(viewParams[k].anchorPos);
            r->SetSizeDelta(viewParams[k].size);
        }
    // LateUpdate starts the next step with the same moveType while mCounter keeps counting, so
    // mInterval 3 gives three steps one way.
    if (mCounter < mInterval) {
        nextStepPending_ = true;
        return;
    }
    mInterval = 1;
    mCounter = 0;
    // Positions past the data of a short list hold nothing to show: step over them.
    if (!viewItems.empty() && viewItems.front()->viewIndex >= dataCount) StartScroll(moveType);
}

void EnhancedScrollView2D::LateUpdate() {
    if (!nextStepPending_) return;
    nextStepPending_ = false;
    StartScroll(moveType);
}

// Brings the clicked slot to the selected position: with selectIndex 2, a click on position 4
// gives delta 2 and two Positive steps. Slot names should differ, because the first match decides.
// mInterval is set before StartScroll, which reads it through StepSeconds.
void EnhancedScrollView2D::OnItemClicked(const std::string& name) {
    if (isMove) return;
    for (size_t k = 0; k < viewItems.size(); ++k) {
        engine::SceneObject* o = viewItems[k]->mine.Get();
        if (!o || o->name() != name) continue;
        const int32_t delta = int32_t(k) - selectIndex;
        if (delta == 0) return;
        mInterval = std::abs(delta);
        StartScroll(delta > 0 ? ViewMoveType::Positive : ViewMoveType::Negative);
        return;
    }
}

std::unique_ptr<engine::Component> ScrollViewDragHandler::Clone() const {
    auto copy = std::make_unique<ScrollViewDragHandler>();
    copy->WidthOffset = WidthOffset;
    copy->HeightOffset = HeightOffset;
    copy->DelayRefresh = DelayRefresh;
    return copy;
}

namespace {
// The handle is resolved after the wait, as the handler may be destroyed in between. The function
// pointer lets this free function reach the private RefreshNow.
engine::Routine RefreshNextFrame(engine::Handle<ScrollViewDragHandler> handler,
                                 void (*refresh)(ScrollViewDragHandler&)) {
    co_await engine::NextFrame();
    if (ScrollViewDragHandler* h = handler.Get()) refresh(*h);
}
}  // namespace

void ScrollViewDragHandler::Refresh() {
    scrollRect = sceneObject()->GetComponent<engine::ScrollRect>();
    if (!scrollRect.Get()) return;
    // The delayed path reads the sizes a frame later, when layout changes made in this frame can
    // have reached the rects.
    if (!DelayRefresh) {
        RefreshNow();
        return;
    }
    StartRoutine(RefreshNextFrame(engine::Handle<ScrollViewDragHandler>(this),
                                  [](ScrollViewDragHandler& h) { h.RefreshNow(); }));
}

void ScrollViewDragHandler::RefreshNow() {
    engine::ScrollRect* view = scrollRect.Get();
    if (!view) return;
    engine::RectTransform* viewport = view->viewRect();
    engine::RectTransform* content = view->content.Get();
    if (!viewport || !content) return;
    const engine::Rect v = viewport->rect();
    const engine::Rect c = content->rect();
    engine::Log::InfoF("viewport w:{} h:{}", v.width, v.height);
    engine::Log::InfoF("content w:{} h:{}", c.width, c.height);
    // The offset comes off the content before comparing, and equality leaves the axis off.
    // Viewport 400, content 500 and offset 20 compare 400 < 480 and allow dragging; content 410
    // compares 400 < 390 and does not.
    view->horizontal = v.width < c.width - WidthOffset;
    view->vertical = v.height < c.height - HeightOffset;
}

}  // namespace YarvGame::UI

YARV_LUA_PUBLISH(YarvGame_UI_EnhancedScrollView2D) {
    using YarvGame::UI::EnhancedScrollView2D;
    using YarvGame::UI::ScrollViewDragHandler;
    using Move = EnhancedScrollView2D::ViewMoveType;
    engine::LuaClass<EnhancedScrollView2D>("EnhancedScrollView2D")
        .Base<engine::Component>()
        .Method("SetSelf", &EnhancedScrollView2D::SetSelf)
        .Method("InitItems", &EnhancedScrollView2D::InitItems)
        .Method("OnButtonClicked", [](EnhancedScrollView2D& v, int32_t type) { v.OnButtonClicked(Move(type)); })
        .Method("OnItemClicked", &EnhancedScrollView2D::OnItemClicked)
        .Method("GetMoveFlag", &EnhancedScrollView2D::GetMoveFlag)
        .Field("selectIndex", &EnhancedScrollView2D::selectIndex)
        .Field("onInitializeItemLua", &EnhancedScrollView2D::onInitializeItemLua)
        .Field("onItemSelectedLua", &EnhancedScrollView2D::onItemSelectedLua)
        .Field("shouldFilter", &EnhancedScrollView2D::shouldFilter)
        .Field("m_dirType", &EnhancedScrollView2D::m_dirType);
    engine::LuaClass<ScrollViewDragHandler>("ScrollViewDragHandler")
        .Base<engine::Component>()
        .Method("Refresh", &ScrollViewDragHandler::Refresh);
}
