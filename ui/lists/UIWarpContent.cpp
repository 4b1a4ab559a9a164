/*
 * Shows a long scrolling list or grid with item objects just for the lines near the view, while
 * m_kItemList keeps one light slot per data entry. Init and Awake meet in CheckInternalInit, which
 * binds the pool, listens to the scroll rect and fills the first range. Scrolling then leads
 * through OnValueChanged to setUpdateRectItem, which parks the objects of slots that left the
 * range before ShowItem hands them to slots that entered it. Item contents come from the C++ and
 * Lua callbacks; later changes are marked on the slots and redone in Update. The press tracker
 * follows touches separately, snaps the content to its nearest child and reports when it has come
 * to rest.
 */
#include "ui/lists/UIWarpContent.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include <glm/geometric.hpp>

#include "assets/resource/YarvPrefabPool.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/log/Log.h"
#include "engine/maths/Motion.h"
#include "engine/script/LuaClass.h"
#include "engine/time/Time.h"
#include "host/components/NativeExtensions.h"

namespace YarvGame::UI {

namespace {
// Null gives an empty name, so the error in CheckInternalInit can be built whichever reference is
// unset.
std::string NameOf(const engine::Object* o) { return o ? o->name() : std::string(); }
}  // namespace

std::unique_ptr<engine::Component> UIWarpContent::Clone() const {
    // Copies are made of templates, whose run-time state is still empty.
    return std::make_unique<UIWarpContent>(*this);
}

// These are the authored references. goItemPrefabRT, gridLayoutGroup and m_Image_Viewport are
// looked up at run time from them or from the list's own object.
void UIWarpContent::RemapReferences(const engine::ObjectRemap& remap) {
    scrollRect = remap(scrollRect);
    content = remap(content);
    goItemPrefab = remap(goItemPrefab);
}

// Distance from the start of one line to the start of the next along the scroll axis. An
// arrangement other than Vertical is measured by width.
float UIWarpContent::Step() const {
    return arrangement == Arrangement::Vertical ? cellHeight + cellHeightSpace : cellWidth + cellWidthSpace;
}

// Null without a scroll rect, so callers check the result before reading its rectangle.
engine::RectTransform* UIWarpContent::Viewport() const {
    engine::ScrollRect* s = scrollRect.Get();
    return s ? s->viewRect() : nullptr;
}

void UIWarpContent::Awake() {
    // An empty path means the list's own object, which is how a ScrollRect beside this component
    // is found. The other two lookups are made only for a non-empty path, and a reference that is
    // already set wins over its path.
    auto find = [this](const std::string& path) {
        return path.empty() ? sceneObject()
                            : (transform()->Find(path) ? transform()->Find(path)->sceneObject() : nullptr);
    };
    if (!scrollRect.Get())
        if (engine::SceneObject* o = find(scrollRectPath))
            scrollRect = engine::Handle<engine::ScrollRect>(o->GetComponent<engine::ScrollRect>());
    if (!content.Get() && !contentPath.empty())
        content = engine::Handle<engine::RectTransform>(engine::RectTransform::Of(find(contentPath)));
    if (!goItemPrefab.Get() && !goItemPrefabPath.empty())
        goItemPrefab = engine::Handle<engine::SceneObject>(find(goItemPrefabPath));
    // Has to be set before the call below, which does nothing until both isAwake and isInit are
    // true.
    isAwake = true;
    CheckInternalInit(0);
}

// Can be called before or after Awake: the count is stored first, and whichever of the two comes
// second does the set-up. Calling it again fills the visible items anew.
void UIWarpContent::Init(int32_t count, int32_t aimLine) {
    guard_.Run(
        [this, count, aimLine] {
            m_iDataCount = count;
            isInit = true;
            CheckInternalInit(aimLine);
        },
        this);
}

void UIWarpContent::CheckInternalInit(int32_t aimLine) {
    if (!isAwake || !isInit) return;
    if (!scrollRect.Get() || !content.Get() || !goItemPrefab.Get()) {
        engine::Log::Error("异常:请检测<" + sceneObject()->name() +
                           ">对象上UIWarpContent对应ScrollRect、Content、GoItemPrefab 是否存在值...." +
                           NameOf(scrollRect.Get()) + " _" + NameOf(content.Get()) + "_" + NameOf(goItemPrefab.Get()));
        return;
    }
    goItemPrefabRT = engine::Handle<engine::RectTransform>(engine::RectTransform::Of(goItemPrefab.Get()));
    if (engine::RectTransform* rt = goItemPrefabRT.Get()) {
        // Both anchors go on the parent's top left corner, on the template itself and before the
        // pool is bound to it. With the anchors on one point, the size delta set in ShowItem is
        // the item's whole size.
        rt->SetAnchorMin({0.0f, 1.0f});
        rt->SetAnchorMax({0.0f, 1.0f});
    }
    // Parking the shown objects first matters twice. Shrinking the list afterwards cannot drop a
    // slot that still holds an object, and ShowItem calls the item callbacks only for empty slots,
    // so this is what makes a repeated Init refill the items.
    for (auto& slot : m_kItemList) RecycleItem(slot, false);
    const size_t wanted = size_t(std::max(m_iDataCount, 0));
    // Slots are kept so that a slot's Index equals its place in the vector. New ones continue from
    // the current size, and AddItem and DelItem work at the end for the same reason.
    if (m_kItemList.size() > wanted) m_kItemList.resize(wanted);
    while (m_kItemList.size() < wanted) m_kItemList.push_back({int32_t(m_kItemList.size()), {}, false});

    m_sPrefabName = goItemPrefab->name();
    m_kItemPool.Bind(m_sPrefabName, goItemPrefab.Get(), GetInstanceID(), content->sceneObject());

    if (m_iDataCount != dataCount) {
        dataCount = m_iDataCount;
        setUpdateContentSize();
    }
    // Without this a second Init would add a second listener. Listeners that other code added to
    // the same event at run time are removed too.
    scrollRect->onValueChanged.RemoveAllListeners();
    scrollRect->onValueChanged.AddListener([this](glm::vec2 v) { OnValueChanged(v); });
    // Returns the content to the start along the scroll axis and leaves the other axis where it
    // was laid out.
    glm::vec2 pos = content->anchoredPosition();
    if (arrangement == Arrangement::Horizontal) pos.x = 0.0f;
    if (arrangement == Arrangement::Vertical) pos.y = 0.0f;
    content->SetAnchoredPosition(pos);
    setUpdateRectItem(aimLine);
    UpdateScrollEnabled();
}

// The first line in view, worked out from how far the content has moved: up (positive y) in a
// vertical list, left (negative x) in a horizontal one. With cells of 90, gaps of 10, top padding
// of 20 and y = 250, it is floor((250 - 20) / 100) = 2.
int32_t UIWarpContent::getCurScrollPerLineIndex() const {
    engine::RectTransform* c = content.Get();
    if (!c) return 0;
    float line = 0.0f;
    if (arrangement == Arrangement::Vertical) {
        // A content pulled back past its start counts as being at the start.
        const float p = std::max(c->anchoredPosition().y, 0.0f);
        line = std::floor((p - padding.z) / (cellHeight + cellHeightSpace));
    } else if (arrangement == Arrangement::Horizontal) {
        const float p = -std::min(c->anchoredPosition().x, 0.0f);
        line = std::floor((p - padding.x) / (cellWidth + cellWidthSpace));
    }
    return std::isfinite(line) ? std::max(int32_t(line), 0) : 0;
}

// Shows the items of viewCount lines starting at the given one and parks the others. It walks the
// whole list, so its cost grows with the number of entries, which is why OnValueChanged calls it
// only when the line changes.
void UIWarpContent::setUpdateRectItem(int32_t line) {
    if (line < 0) return;
    // ShowItem runs callbacks while references into m_kItemList are in use. The public methods
    // that resize that vector go through the same guard_.
    ListGuard::Scope scope(guard_);
    curScrollPerLineIndex = line;
    showIndexArray.clear();
    const int64_t n = PerLine();
    const int64_t first = int64_t(line) * n;
    const int64_t end = (int64_t(line) + viewCount) * n;
    const int32_t count = std::min(dataCount, int32_t(m_kItemList.size()));
    for (int32_t i = 0; i < count; ++i) {
        if (i < first || i >= end)
            RecycleItem(m_kItemList[size_t(i)], false);
        else
            showIndexArray.push_back(i);
    }
    // A separate pass, after the recycling is complete: items scrolling backwards enter at low
    // indices while objects leave at high ones, and showing them in one pass would spawn new
    // objects before the old ones were parked.
    for (int32_t index : showIndexArray) ShowItem(m_kItemList[size_t(index)]);
}

// Movement within one line needs no work here, since the items move with the content. The script
// callback therefore comes once per line change, after the items are in place.
void UIWarpContent::OnValueChanged(glm::vec2) {
    const int32_t line = getCurScrollPerLineIndex();
    if (line == curScrollPerLineIndex) return;
    setUpdateRectItem(line);
    if (onValueChangedLua) CallLua(onValueChangedLua, ScrollBarValue());
}

// Place of an item inside the content, measured from its top left corner to the item's pivot.
// Vertical, 3 per line, cells 100 x 50, gaps of 10, top padding 20, centred pivot: item 4 is
// column 1, row 1, so x = 50 + 110 = 160 and y = -25 - 60 - 20 = -105.
glm::vec3 UIWarpContent::getLocalPositionByIndex(int32_t i) const {
    const glm::vec2 pivot = goItemPrefabRT.Get() ? goItemPrefabRT->pivot() : glm::vec2(0.5f);
    const float sw = cellWidth + cellWidthSpace;
    const float sh = cellHeight + cellHeightSpace;
    const int32_t n = PerLine();
    switch (arrangement) {
        case Arrangement::Vertical:
            return {cellWidth * pivot.x + sw * float(i % n),
                    cellHeight * (pivot.y - 1.0f) - sh * float(i / n) - padding.z, 0.0f};
        // Here a line is a column: i / n picks the column and i % n the row within it.
        case Arrangement::Horizontal:
            return {padding.x + cellWidth * pivot.x + sw * float(i / n),
                    cellHeight * (pivot.y - 1.0f) - sh * float(i % n), 0.0f};
        default: return glm::vec3(0.0f);
    }
}

// Sizes the content along the scroll axis. In padding, x and y are the start and end for a
// horizontal list, z and w those for a vertical one.
void UIWarpContent::setUpdateContentSize() {
    engine::RectTransform* c = content.Get();
    if (!c || arrangement == Arrangement::Ignore) return;
    // A partly filled line takes full space: 10 items at 3 per line make 4 lines. With cells of
    // 50, gaps of 10 and no padding that is 240, or 230 when deleteLastSpace leaves out the final
    // gap.
    const float lines = std::ceil(float(dataCount) / float(PerLine()));
    const float gaps = deleteLastSpace ? lines - 1.0f : lines;
    glm::vec2 size = c->sizeDelta();
    if (arrangement == Arrangement::Vertical)
        size.y = padding.z + padding.w + cellHeight * lines + cellHeightSpace * gaps;
    else
        size.x = padding.x + padding.y + cellWidth * lines + cellWidthSpace * gaps;
    // LateUpdate comes through here each frame, so the size is written only when it differs.
    if (size != c->sizeDelta()) c->SetSizeDelta(size);
}

// Applies only when the content has a GridLayoutGroup. Up to FixMaxCount entries the grid lays the
// items out and scrolling is off; above that the grid is off, scrolling is on and the positions
// from getLocalPositionByIndex hold.
void UIWarpContent::UpdateScrollEnabled() {
    if (!gridLayoutGroup.Get() && content.Get())
        gridLayoutGroup =
            engine::Handle<engine::GridLayoutGroup>(content->sceneObject()->GetComponent<engine::GridLayoutGroup>());
    engine::GridLayoutGroup* grid = gridLayoutGroup.Get();
    if (!grid) return;
    const bool shortList = dataCount <= FixMaxCount;
    // Off first, so that switching it on lays the items out anew.
    if (grid->enabled()) grid->SetEnabled(false);
    grid->SetEnabled(shortList);
    if (scrollRect.Get()) scrollRect->SetEnabled(!shortList);
    // The flag remembers the search itself, so a list without an image is not searched again.
    if (!imageLooked_) {
        imageLooked_ = true;
        m_Image_Viewport = engine::Handle<engine::UiImage>(sceneObject()->GetComponent<engine::UiImage>());
    }
    if (engine::UiImage* image = m_Image_Viewport.Get()) image->raycastTarget = !shortList;
}

// Number of lines, not items, needed to cover the viewport. The extra one covers the moment when a
// line is cut at both edges: a height of 450 with a step of 100 gives 5 + 1 = 6.
int32_t UIWarpContent::GetMaxGridViewCount() const {
    engine::RectTransform* view = Viewport();
    if (!view || arrangement == Arrangement::Ignore) return 0;
    const engine::Rect r = view->rect();
    if (arrangement == Arrangement::Vertical) return int32_t(std::ceil(r.height / (cellHeight + cellHeightSpace))) + 1;
    return int32_t(std::ceil(r.width / (cellWidth + cellWidthSpace))) + 1;
}

// Takes the object away from a slot. Forced, it is released through its controller under the
// template's plain name; otherwise it goes to the reuse queue, from which ShowItem takes objects
// before spawning new ones.
void UIWarpContent::RecycleItem(WarpItemData& slot, bool force) {
    PoolCtrl* ctrl = slot.ItemPoolCtrl.Get();
    if (!ctrl) {
        slot.ItemPoolCtrl = {};
        return;
    }
    engine::SceneObject* object = ctrl->sceneObject();
    if (force) {
        ctrl->Release();
        object->SetName(m_sPrefabName);
    } else {
        // Keeps the layout group from giving a parked item a cell. ShowItem switches this back
        // when the object is used again.
        if (content.Get() && content->sceneObject()->GetComponent<engine::GridLayoutGroup>())
            Components::NativeExtensions::GetComponentEx<engine::LayoutElement>(object)->ignoreLayout = true;
        m_sItemName.assign(m_sPrefabName).append("_Reuse");
        ParkItem(m_kItemReuseQueue, slot.ItemPoolCtrl, m_sItemName);
    }
    // The slot no longer holds the object, and an empty handle is what tells ShowItem to fetch one
    // and call the callbacks.
    slot.ItemPoolCtrl = {};
}

// Gives an empty slot an object, parked if possible and otherwise spawned, then names and fills
// it. A slot that already has one is only placed again, so changed data needs UpdateItem or
// Refresh to appear.
void UIWarpContent::ShowItem(WarpItemData& slot) {
    if (!slot.ItemPoolCtrl.Get()) {
        PoolCtrl* ctrl = TakeParkedItem(m_kItemReuseQueue);
        if (ctrl) {
            if (auto* element = ctrl->sceneObject()->GetComponent<engine::LayoutElement>())
                element->ignoreLayout = false;
        } else {
            ctrl = SpawnItem(m_kItemPool);
            // A failed spawn leaves the slot empty, and the next update of the range tries again.
            if (!ctrl) return;
            engine::SceneObject* spawned = ctrl->sceneObject();
            spawned->transform()->SetParent(content->transform(), false);
            spawned->transform()->SetLocalScale(glm::vec3(1.0f));
            SetItemLocalPosition(spawned, glm::vec3(0.0f));
            if (ChangeItemSize)
                if (auto* rt = engine::RectTransform::Of(spawned)) rt->SetSizeDelta({cellWidth, cellHeight});
        }
        slot.ItemPoolCtrl = engine::Handle<PoolCtrl>(ctrl);
        engine::SceneObject* object = ctrl->sceneObject();
        // Room for the longest 32-bit value, "-2147483648", at 11 characters. to_chars writes no
        // terminator, so the append takes the range up to end.
        char digits[12];
        char* end = std::to_chars(digits, digits + sizeof(digits), slot.Index).ptr;
        m_sItemName.assign(m_sPrefabName).append(digits, end);
        object->SetName(m_sItemName);
        OnInitItem(object, slot.Index);
    }
    // Fetched again because the callbacks have just run and may have changed what the slot holds.
    PoolCtrl* ctrl = slot.ItemPoolCtrl.Get();
    if (!ctrl) return;
    SetItemLocalPosition(ctrl->sceneObject(), getLocalPositionByIndex(slot.Index));
    if (!notIndexingAuto) ctrl->transform()->SetSiblingIndex(slot.Index);
}

void UIWarpContent::ForceClear() {
    ForceClearItems(m_kItemList, m_kItemPool, m_kItemReuseQueue, m_sPrefabName, m_sPrefabName);
}

// While the list is inactive the callbacks are skipped, although ShowItem has already given the
// slot its object. Such an item is filled by a later Refresh or UpdateItem. When both callbacks
// are set, the C++ one comes first.
void UIWarpContent::OnInitItem(engine::SceneObject* item, int32_t index) {
    if (!sceneObject()->activeInHierarchy()) return;
    if (onInitializeItem) onInitializeItem(item, index);
    if (onInitializeItemLua) CallLua(onInitializeItemLua, engine::LuaObject(item), index);
}

// Value of the bar on the scroll axis, or 0 when there is no scroll rect, no bar or no
// arrangement.
float UIWarpContent::ScrollBarValue() const {
    engine::ScrollRect* s = scrollRect.Get();
    if (!s) return 0.0f;
    engine::Scrollbar* bar = arrangement == Arrangement::Vertical     ? s->verticalScrollbar.Get()
                             : arrangement == Arrangement::Horizontal ? s->horizontalScrollbar.Get()
                                                                      : nullptr;
    return bar ? bar->value : 0.0f;
}

// Only marks the item; Update calls the callbacks, once however often the item was marked before.
// An entry without an object is passed over, since ShowItem fills it when it comes into view.
void UIWarpContent::UpdateItem(int32_t index) {
    for (auto& slot : m_kItemList) {
        if (slot.Index == index && slot.ItemPoolCtrl.Get()) {
            slot.DirtyFlag = true;
            isDirty = true;
            return;
        }
    }
}

void UIWarpContent::MarkDirtyFrom(int32_t dataIndex) {
    for (auto& slot : m_kItemList)
        if (slot.Index >= dataIndex && slot.ItemPoolCtrl.Get()) {
            slot.DirtyFlag = true;
            isDirty = true;
        }
}

// Tells the list that an entry was inserted at dataIndex; dataCount itself is allowed and means
// appending. The new slot goes to the end and the shown items from dataIndex on are filled again.
// With 5 entries, AddItem(2) adds slot 5 and marks those of slots 2 to 4 that have objects. The
// caller's data should hold the new entry by then, as showing slot 5 asks for it.
void UIWarpContent::AddItem(int32_t dataIndex, bool refresh) {
    guard_.Run(
        [this, dataIndex, refresh] {
            if (dataIndex < 0 || dataIndex > dataCount) return;
            m_kItemList.push_back({dataCount, {}, false});
            ++dataCount;
            setUpdateContentSize();
            // Marked before the range is updated: the new slot is still empty here, so it is
            // filled once by ShowItem and not a second time by Update.
            MarkDirtyFrom(dataIndex);
            setUpdateRectItem(getCurScrollPerLineIndex());
            if (refresh) UpdateScrollEnabled();
        },
        this);
}

// Removes the last slot whichever entry was deleted, because the entries after it move down by
// one. With 5 entries, DelItem(1) recycles slot 4 and marks the shown ones among slots 1 to 3 to
// be filled with their new data.
void UIWarpContent::DelItem(int32_t dataIndex) {
    guard_.Run(
        [this, dataIndex] {
            if (dataIndex < 0 || dataIndex >= dataCount || m_kItemList.empty()) return;
            // Must come before pop_back, which would drop the slot's handle while its object was
            // still on show.
            RecycleItem(m_kItemList.back(), false);
            m_kItemList.pop_back();
            --dataCount;
            setUpdateContentSize();
            MarkDirtyFrom(dataIndex);
            setUpdateRectItem(getCurScrollPerLineIndex());
        },
        this);
}

// Moves the content without choosing the visible items itself; ForceUpdateViewItems does that for
// the new position.
void UIWarpContent::ContentPosY(float y) {
    if (engine::RectTransform* c = content.Get()) c->SetAnchoredPosition({c->anchoredPosition().x, y});
}

// Forced, the objects are released to the pool; otherwise they stay parked for the next fill. The
// content's size follows in the next LateUpdate.
void UIWarpContent::ClearItems(bool force) {
    guard_.Run(
        [this, force] {
            dataCount = 0;
            if (force)
                ForceClear();
            else
                for (auto& slot : m_kItemList) RecycleItem(slot, false);
            m_kItemList.clear();
        },
        this);
}

// Movement is stopped first, as leftover scroll speed would carry the content away from the start
// again.
void UIWarpContent::ResetPos() {
    if (scrollRect.Get()) scrollRect->StopMovement();
    if (engine::RectTransform* c = content.Get()) {
        const glm::vec3 p = c->transform()->localPosition();
        SetItemLocalPosition(c->sceneObject(), arrangement == Arrangement::Horizontal ? glm::vec3(0.0f, p.y, 0.0f)
                                                                                      : glm::vec3(p.x, 0.0f, 0.0f));
    }
    if (dataCount != 0) setUpdateRectItem(0);
}

// Works even when the line has not changed, a case OnValueChanged skips. Items that are already
// shown are placed again but not filled again.
void UIWarpContent::ForceUpdateViewItems() { setUpdateRectItem(getCurScrollPerLineIndex()); }

// Fills the shown items at once instead of waiting for Update, and clears their marks so that
// Update does not repeat the work.
void UIWarpContent::Refresh() {
    ListGuard::Scope scope(guard_);
    for (auto& slot : m_kItemList) {
        if (PoolCtrl* ctrl = slot.ItemPoolCtrl.Get()) {
            OnInitItem(ctrl->sceneObject(), slot.Index);
            slot.DirtyFlag = false;
        }
    }
}

// Tells the Aim methods whether to go on. Their n counts from 1, so n equal to dataCount is the
// last item. A list shorter than visibleCount has nothing to aim at: it is set to normalized
// position 0 and the caller stops.
bool UIWarpContent::AimCheckNum(int32_t n) {
    if (n > dataCount) return false;
    if (dataCount >= visibleCount) return true;
    if (engine::ScrollRect* s = scrollRect.Get()) {
        if (arrangement == Arrangement::Vertical) s->SetVerticalNormalizedPosition(0.0f);
        if (arrangement == Arrangement::Horizontal) s->SetHorizontalNormalizedPosition(0.0f);
    }
    return false;
}

// Limits an aimed offset to the scroll range and applies it. Vertical offsets are positive and
// horizontal ones negative, following the way the content moves.
void UIWarpContent::AimCheckPos(float p) {
    engine::RectTransform* c = content.Get();
    if (!c) return;
    const float step = Step();
    if (arrangement == Arrangement::Vertical) {
        const int32_t n = PerLine();
        // With one item per line, 20 entries, 5 visible, a step of 100 and no offset, this is
        // 1500, so an aim of 1800 stops there.
        const float maxY = offsetForVisible + step * float((dataCount - visibleCount * n) / n);
        c->SetAnchoredPosition({c->anchoredPosition().x, p < 0.0f ? 0.0f : std::min(p, maxY)});
    } else if (arrangement == Arrangement::Horizontal) {
        // The same numbers with a gap of 10 give -1510. An aim of -300 then becomes -300 / -1510,
        // about 0.2 of the way.
        const float minX = step * float(visibleCount - dataCount) - (cellWidthSpace + offsetForVisible);
        // With nothing hidden there is nowhere to go: the start.
        const float normalized = minX < 0.0f ? std::clamp(p, minX, 0.0f) / minX : 0.0f;
        if (scrollRect.Get()) scrollRect->SetHorizontalNormalizedPosition(normalized);
    } else {
        engine::Log::Error("not support type");
        return;
    }
    setUpdateRectItem(getCurScrollPerLineIndex());
}

// Puts item n at the start of the view. Vertical with 3 per line and a step of 100: item 7 is on
// line ceil(7 / 3) = 3, so two lines are scrolled away, 200.
void UIWarpContent::AimAtFirstPos(int32_t n) {
    if (!AimCheckNum(n)) return;
    const float step = Step();
    float p = 0.0f;
    if (arrangement == Arrangement::Vertical)
        p = (std::ceil(float(n) / float(PerLine())) - 1.0f) * step;
    else if (arrangement == Arrangement::Horizontal)
        p = step * float(1 - n);
    AimCheckPos(p);
}

// Puts item n at the end of the view. With 5 visible and a step of 100, item 8 gives 300 before
// offsetForVisible: three items are hidden and 4 to 8 show.
void UIWarpContent::AimAtEndPos(int32_t n) {
    if (!AimCheckNum(n)) return;
    const float step = Step();
    float p = 0.0f;
    if (arrangement == Arrangement::Vertical)
        p = offsetForVisible + step * float(n - visibleCount);
    else if (arrangement == Arrangement::Horizontal)
        p = step * float(visibleCount - n) - offsetForVisible;
    AimCheckPos(p);
}

// Puts item n in the middle. With 5 visible, item 8 gives k = 8 - 3 = 5, so items 6 to 10 show.
void UIWarpContent::AimAtCenterPos(int32_t n) {
    if (!AimCheckNum(n)) return;
    const float k = float(n) - std::ceil(float(visibleCount) / 2.0f);
    float p = 0.0f;
    if (arrangement == Arrangement::Vertical)
        p = k * Step();
    else if (arrangement == Arrangement::Horizontal)
        p = -k * Step();
    AimCheckPos(p);
}

// Shifts an earlier horizontal position by the change in count, so that entries inserted before
// the view leave the same items showing. From 10 to 12 entries with a step of 100, x = -300
// becomes -500.
void UIWarpContent::AimAtLastPos(int32_t oldNum, int32_t newNum, glm::vec2 oldPosition) {
    if (!AimCheckNum(newNum)) return;
    AimCheckPos(oldPosition.x + (cellWidth + cellWidthSpace) * float(oldNum - newNum));
}

// Number of cells that fit whole, with each gap counted as part of its cell: an extent of 450 and
// a step of 100 give 4, because the fifth would end at 500.
int32_t UIWarpContent::GetRealViewCount() const {
    engine::RectTransform* view = Viewport();
    if (!view || arrangement == Arrangement::Ignore) return 0;
    const float extent = arrangement == Arrangement::Vertical ? view->rect().height : view->rect().width;
    const float step = Step();
    for (int32_t k = 0; k < dataCount; ++k)
        if (float(k + 1) * step > extent) return k;
    return 0;
}

// Scrolls just far enough to show item index, counted from 1, at the far edge. With cells of 90,
// gaps of 10 and 450 in both rectangles, r is 4; for item 6, a is 1 and over is 40, so y = 140.
// Item 6 ends at 590, which is 450 + 140.
void UIWarpContent::SetItemInView(int32_t index) {
    const int32_t r = GetRealViewCount();
    if (index <= r) return;
    const int32_t a = index - r - 1;
    engine::RectTransform* own = engine::RectTransform::Of(sceneObject());
    engine::RectTransform* c = content.Get();
    if (!c) return;
    const bool vertical = arrangement == Arrangement::Vertical;
    const float H = own ? (vertical ? own->rect().height : own->rect().width) : 0.0f;
    const float cell = vertical ? cellHeight : cellWidth;
    const float gap = vertical ? cellHeightSpace : cellWidthSpace;
    float acc = 0.0f;
    float over = 0.0f;
    bool found = false;
    for (int32_t k = 0; k < viewCount; ++k) {
        acc += cell + gap;
        if (acc > H) {
            // The part of the first cut-off cell that lies outside, without the gap after it: 90 *
            // 5 + 10 * 4 - 450 = 40.
            over = cell * float(k + 1) + gap * float(k) - H;
            found = true;
            break;
        }
    }
    if (!found) over = acc;
    if (vertical) {
        const float y = (cellHeight + cellHeightSpace) * float(a) + over;
        // Only moves forward: a content already scrolled beyond this point stays where it is.
        if (c->anchoredPosition().y <= y) c->SetAnchoredPosition({c->anchoredPosition().x, y});
    } else if (arrangement == Arrangement::Horizontal) {
        const float x = -over - (cellWidth + cellWidthSpace) * float(a);
        if (c->anchoredPosition().x >= x) c->SetAnchoredPosition({x, c->anchoredPosition().y});
    }
    setUpdateRectItem(getCurScrollPerLineIndex());
}

bool UIWarpContent::IsItemInView(int32_t index) const {
    return index >= curScrollPerLineIndex && index <= curScrollPerLineIndex + visibleCount;
}

int32_t UIWarpContent::GetEndIndex() const { return std::min(curScrollPerLineIndex + visibleCount, m_iDataCount - 1); }

// Layout is brought up to date first, so the anchor is the content's settled position. LateUpdate
// later pulls the nearest child to this point.
void ListPressTracker::Start(engine::RectTransform* c) {
    engine::CanvasUpdate::ForceUpdateCanvases();
    if (!c) return;
    const glm::vec3 p = c->transform()->position();
    anchor = {p.x, p.y, 0.0f};
    currentPosition = lastPosition = p;
}

// True just in the frame a press begins. The input is read for the whole screen, so a press
// outside the list counts too. isMoving stays set after the release until LateUpdate sees the
// content at rest.
bool ListPressTracker::Update() {
    const bool pressed = engine::Input::GetMouseButton(0) || engine::Input::touchCount() == 1;
    const bool first = pressed && !isDragging;
    if (pressed) isMoving = true;
    isDragging = pressed;
    isLerping = !pressed;
    return first;
}

// Once the press has ended, finds the child nearest to the anchor and, when canLerp is set, eases
// the content towards it. Returns true once per press, in the first released frame in which the
// content has not moved.
bool ListPressTracker::LateUpdate(engine::RectTransform* c, bool canLerp, ListLerpType lerpType,
                                  engine::ScrollRect* scroll) {
    currentPosition = c->transform()->position();
    // Distance moved since the last frame, not a speed per second; the 0.5 limit below is in the
    // same unit.
    currentVelocity = currentPosition - lastPosition;
    bool stopped = false;
    if (!isDragging && isLerping) {
        engine::Transform* t = c->transform();
        currentLerpIndex = -1;
        glm::vec3 offset(0.0f);
        float best = 0.0f;
        for (size_t i = 0; i < t->childCount(); ++i) {
            const glm::vec3 p = t->GetChild(i)->position();
            const float d = glm::distance(anchor, p);
            // The first child is taken whatever its distance. Without children the offset stays
            // zero and the content is not pulled anywhere.
            if (currentLerpIndex < 0 || d < best) {
                best = d;
                currentLerpIndex = int32_t(i);
                offset = anchor - p;
            }
        }
        const float moved = glm::length(currentVelocity);
        if (moved == 0.0f && isMoving) {
            stopped = true;
            isMoving = false;
        }
        const float dt = engine::Time::deltaTime();
        // A frame without time moves nothing (and the smoothing time would be 0).
        if (moved < 0.5f && canLerp && dt > 0.0f) {
            // Drops the offset across the scroll direction, so the snap cannot push the list
            // sideways.
            if (lerpType == ListLerpType::Vertical) offset.x = 0.0f;
            if (lerpType == ListLerpType::Horizontal) offset.y = 0.0f;
            const glm::vec3 from = c->transform()->position();
            glm::vec3 velocity(0.0f);
            const glm::vec3 to =
                engine::Motion::SmoothDamp(from, from + offset, velocity, dt, engine::Motion::kInfinity, dt);
            engine::Transform* parent = c->transform()->parent();
            SetItemLocalPosition(c->sceneObject(), parent ? parent->InverseTransformPoint(to) : to);
            // The scroll rect's own inertia is held off while the snap is still moving the
            // content, and comes back when the snap has almost ended.
            if (scroll) scroll->inertia = glm::length(velocity) < 0.01f;
        }
    }
    // Taken before the snap above, so the next frame counts the snap as movement and the stop is
    // not reported while it is still going on.
    lastPosition = currentPosition;
    return stopped;
}

// The tracker goes first because it updates the canvases, and the view count is then measured on a
// laid-out viewport.
void UIWarpContent::Start() {
    press_.Start(content.Get());
    if (autoCaculateViewCount) viewCount = GetMaxGridViewCount();
}

// Reports the press, then fills the marked items together, so several changes in one frame cost
// one callback per item.
void UIWarpContent::Update() {
    if (press_.Update()) {
        if (onBeginDrag) onBeginDrag();
        if (onBeginDragLua) CallLua(onBeginDragLua);
    }
    if (press_.isDragging && onDragLua) CallLua(onDragLua);
    if (!isDirty) return;
    {
        ListGuard::Scope scope(guard_);
        for (auto& slot : m_kItemList) {
            PoolCtrl* ctrl = slot.ItemPoolCtrl.Get();
            if (!ctrl || !slot.DirtyFlag) continue;
            OnInitItem(ctrl->sceneObject(), slot.Index);
            slot.DirtyFlag = false;
        }
        isDirty = false;
    }
}

void UIWarpContent::LateUpdate() {
    engine::RectTransform* c = content.Get();
    if (!c) return;
    // Scripts can set the cell sizes, gaps and padding directly, without any call to the list;
    // checking each frame lets the content's size follow.
    setUpdateContentSize();
    if (press_.LateUpdate(c, CanLerp, lerpType, scrollRect.Get())) {
        if (onStop) onStop();
        if (onStopLua) CallLua(onStopLua, ScrollBarValue());
    }
}

// Objects are released only while a pool exists under the template's name. Unlike ClearItems, this
// leaves dataCount as it is.
void UIWarpContent::OnDisable() {
    if (YarvPrefabPool::Exist(m_sPrefabName)) ForceClear();
}

// The item callbacks are dropped before the objects are cleared, so clearing cannot call into a
// script for an item that is going away.
void UIWarpContent::OnDestroy() {
    scrollRect = {};
    content = {};
    onInitializeItem = nullptr;
    onInitializeItemLua = engine::LuaFunction();
    ForceClear();
    goItemPrefab = {};
    goItemPrefabRT = {};
}

}  // namespace YarvGame::UI

YARV_LUA_PUBLISH(YarvGame_UI_UIWarpContent) {
    using YarvGame::UI::UIWarpContent;
    engine::LuaClass<UIWarpContent>("UIWarpContent")
        .Base<engine::Component>()
        .Method("Init",
                [](UIWarpContent& w, int32_t count, std::optional<int32_t> aim) { w.Init(count, aim.value_or(0)); })
        .Method("AddInitFunction", &UIWarpContent::AddInitFunction)
        .Method("UpdateItem", &UIWarpContent::UpdateItem)
        .Method("setUpdateRectItem", &UIWarpContent::setUpdateRectItem)
        .Method("AddItem", [](UIWarpContent& w, int32_t index,
                              std::optional<bool> refresh) { w.AddItem(index, refresh.value_or(false)); })
        .Method("DelItem", &UIWarpContent::DelItem)
        .Method("getLocalPositionByIndex", &UIWarpContent::getLocalPositionByIndex)
        .Method("ContentPosY", &UIWarpContent::ContentPosY)
        .Method("ClearItems", [](UIWarpContent& w, std::optional<bool> force) { w.ClearItems(force.value_or(false)); })
        .Method("ResetPos", &UIWarpContent::ResetPos)
        .Method("ForceUpdateViewItems", &UIWarpContent::ForceUpdateViewItems)
        .Method("Refresh", &UIWarpContent::Refresh)
        .Method("AimAtFirstPos", &UIWarpContent::AimAtFirstPos)
        .Method("AimAtEndPos", &UIWarpContent::AimAtEndPos)
        .Method("AimAtLastPos", &UIWarpContent::AimAtLastPos)
        .Method("AimAtCenterPos", &UIWarpContent::AimAtCenterPos)
        .Method("SetItemInView", &UIWarpContent::SetItemInView)
        .Method("IsItemInView", &UIWarpContent::IsItemInView)
        .Method("GetEndIndex", &UIWarpContent::GetEndIndex)
        .Method("GetMaxGridViewCount", &UIWarpContent::GetMaxGridViewCount)
        .Field("onInitializeItemLua", &UIWarpContent::onInitializeItemLua)
        .Field("onBeginDragLua", &UIWarpContent::onBeginDragLua)
        .Field("onDragLua", &UIWarpContent::onDragLua)
        .Field("onStopLua", &UIWarpContent::onStopLua)
        .Field("onValueChangedLua", &UIWarpContent::onValueChangedLua)
        .Field("maxPerLine", &UIWarpContent::maxPerLine)
        .Field("cellWidth", &UIWarpContent::cellWidth)
        .Field("cellHeight", &UIWarpContent::cellHeight)
        .Field("cellWidthSpace", &UIWarpContent::cellWidthSpace)
        .Field("cellHeightSpace", &UIWarpContent::cellHeightSpace)
        .Field("padding", &UIWarpContent::padding)
        .Field("viewCount", &UIWarpContent::viewCount)
        .Field("autoCaculateViewCount", &UIWarpContent::autoCaculateViewCount)
        .Field("FixMaxCount", &UIWarpContent::FixMaxCount)
        .Field("content", &UIWarpContent::content)
        .Property("GetCurrentScrollPerLineIndex", &UIWarpContent::GetCurrentScrollPerLineIndex);
}
