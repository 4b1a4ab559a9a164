/*
 * Lays out items of differing sizes in one row or column and keeps objects just for those that
 * overlap the view. Init wires the scroll view's events to the list, and scrolling reaches
 * OnValueChanged, which works out the first shown item and the shown count and, when either moved,
 * calls UpdateRectItem to park objects that left the range and bind ones for items that entered
 * it. Changes to lstData made by script calls go through guard_, so they don't disturb an update
 * that is still walking the list. Ending a drag past either end runs a timed gate that asks the
 * script for items, then inserts the pending batch and shifts the content.
 */
#include "ui/lists/UIDiffSizeWarpContent.h"

#include <algorithm>
#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/log/Log.h"
#include "engine/script/LuaClass.h"

namespace YarvGame::UI {

std::unique_ptr<engine::Component> UIDiffSizeWarpContent::Clone() const {
    // Copies are made of templates, whose run-time state is still empty.
    return std::make_unique<UIDiffSizeWarpContent>(*this);
}

// A template handle that is already set wins over the path. The lookup has to come before Init,
// because Init binds the pool from itemPrefab.
void UIDiffSizeWarpContent::Awake() {
    if (!itemPrefab.Get() && !itemPrefabPath.empty())
        if (engine::Transform* t = transform()->Find(itemPrefabPath))
            itemPrefab = engine::Handle<engine::SceneObject>(t->sceneObject());
    Init();
}

void UIDiffSizeWarpContent::Init() {
    scrollRect = engine::Handle<ReScrollRect>(sceneObject()->GetComponent<ReScrollRect>());
    content = scrollRect.Get() ? scrollRect->content : engine::Handle<engine::RectTransform>();
    // Leaving here keeps initialized false, so AddItem and SetDataList will try Init again on
    // their next call.
    if (!content.Get()) {
        engine::Log::Error("异常:请检测<" + sceneObject()->name() +
                           ">对象上UIDiffSizeWarpContent对应Content是否存在值....");
        return;
    }
    ReScrollRect* s = scrollRect.Get();
    // Init can run more than once, so old listeners are dropped first. Otherwise one scroll event
    // would be handled several times.
    s->onValueChanged.RemoveAllListeners();
    s->onValueChanged.AddListener([this](glm::vec2 v) { OnValueChanged(v); });
    s->onBeginDragWithParam = [this](const engine::PointerEventData& d) { dragBeginPos = d.position; };
    s->onEndDragWithParam = [this](const engine::PointerEventData& d) {
        dragEndPos = d.position;
        EndDragLoadCheck();
    };
    const bool vertical = layout == Layout::Vertical;
    s->vertical = vertical;
    s->horizontal = !vertical;
    glm::vec2 pos = content->anchoredPosition();
    pos[Axis()] = 0.0f;
    content->SetAnchoredPosition(pos);
    if (engine::RectTransform* view = s->viewRect()) scrollRectSize = view->rect().size();
    // Objects are parked before the records go, since the records hold the handles to them. Init
    // therefore empties whatever lstData held, while the two pending lists stay.
    for (auto& item : lstData) RecycleItem(item, false);
    lstData.clear();
    BindPool();
    initialized = true;
}

// Does nothing until both template and content exist, or when a live pool is already bound, so it
// can be called again before each spawn. It also sets m_sPrefabName, from which the shown, parked
// and released objects get their names.
void UIDiffSizeWarpContent::BindPool() {
    if (!itemPrefab.Get() || !content.Get() || (m_kItemPool.bound() && m_kItemPool.Get())) return;
    m_sPrefabName = itemPrefab->name();
    m_kItemPool.Bind(m_sPrefabName, itemPrefab.Get(), GetInstanceID(), content->sceneObject());
}

// Adds up the sizes and gaps of the items before this one. With a vertical list of heights 100, 50
// and 80 and a gap of 10, item 2 sits at y = -(110 + 60) = -170. An index past the end is treated
// as the last item, and an empty list gives zero.
glm::vec2 UIDiffSizeWarpContent::GetItemAnchorPos(int32_t index) const {
    const int32_t n = int32_t(lstData.size());
    if (n == 0) return glm::vec2(0.0f);
    const int32_t j = std::min(index, n - 1);
    const float gap = Along(spacing);
    float sum = 0.0f;
    for (int32_t k = 0; k < j; ++k) sum += Along(lstData[size_t(k)].itemSize) + gap;
    return layout == Layout::Vertical ? glm::vec2(0.0f, -sum) : glm::vec2(sum, 0.0f);
}

// Counts a gap after each item, the last one included: heights 100, 50 and 80 with a gap of 10
// give 260. Across the scroll direction the content takes the view's size.
glm::vec2 UIDiffSizeWarpContent::GetContentSize() const {
    const float gap = Along(spacing);
    float sum = 0.0f;
    for (const auto& item : lstData) sum += Along(item.itemSize) + gap;
    return layout == Layout::Vertical ? glm::vec2(scrollRectSize.x, sum) : glm::vec2(sum, scrollRectSize.y);
}

void UIDiffSizeWarpContent::SetContentSize() {
    if (content.Get()) content->SetSizeDelta(GetContentSize());
}

int32_t UIDiffSizeWarpContent::GetStartIndex() const {
    float before = 0.0f;
    return StartIndex(before);
}

// Walks the items until their running far edge passes the scrolled distance p. For heights 100, 50
// and 80, gap 10 and p = 130, the edge starts at 10 and reaches 120 after item 0, which is not
// past 130, then 180 after item 1. The result is 1 with before = 110. A content pulled past its
// start has a negative p and gives item 0.
int32_t UIDiffSizeWarpContent::StartIndex(float& before) const {
    before = 0.0f;
    if (!content.Get()) return 0;
    const bool vertical = layout == Layout::Vertical;
    const float p = vertical ? content->anchoredPosition().y : -content->anchoredPosition().x;
    const float gap = Along(spacing);
    float s = vertical ? spacing.y : -spacing.x;
    for (size_t k = 0; k < lstData.size(); ++k) {
        const float step = Along(lstData[k].itemSize) + gap;
        s += step;
        if (s > p) return int32_t(k);
        before += step;
    }
    // No item reaches past p, as in an empty list. The length is reset too, so that it matches the
    // returned index 0.
    before = 0.0f;
    return 0;
}

float UIDiffSizeWarpContent::SizeBefore(int32_t first) const {
    const float gap = Along(spacing);
    float sum = 0.0f;
    for (int32_t k = 0; k < first && k < int32_t(lstData.size()); ++k) sum += Along(lstData[size_t(k)].itemSize) + gap;
    return sum;
}

int32_t UIDiffSizeWarpContent::GetMaxShowItemNum(int32_t first) const { return ShownFrom(first, SizeBefore(first)); }

// Counts items from first until the view is filled or the list ends. The cursor c is where the
// next item starts, measured from the view's start, and is negative when the first item is partly
// scrolled out. With before = 110, an offset of 130, a view of 100 and steps of 60 and 90, c goes
// from -20 to 40 to 130, so two items are shown.
int32_t UIDiffSizeWarpContent::ShownFrom(int32_t first, float before) const {
    if (!content.Get()) return 0;
    const int32_t n = int32_t(lstData.size());
    const float gap = Along(spacing);
    const glm::vec2 at = content->anchoredPosition();
    float c = 0.0f;
    // While the content is pulled past its start, c stays 0 and the count is the same as at rest.
    if (layout == Layout::Vertical ? at.y > 0.0f : at.x < 0.0f) c = before - std::fabs(Along(at));
    int32_t m = 0;
    const float view = Along(scrollRectSize);
    while (first + m < n && c < view) {
        c += Along(lstData[size_t(first + m)].itemSize) + gap;
        ++m;
    }
    return m;
}

int32_t UIDiffSizeWarpContent::GetCurrentShowItemNum(int32_t first) const {
    return std::min(GetMaxShowItemNum(first), int32_t(lstData.size()) - first);
}

// Works in two passes: items outside the range from f to f + m - 1 give up their objects first, so
// that the second pass can reuse those objects for items that just came into view.
void UIDiffSizeWarpContent::UpdateRectItem() {
    // ShowItem calls scripts while references into lstData are in use. The scope makes list
    // changes asked for by those scripts wait, since growing or erasing the vector would leave the
    // references dangling.
    ListGuard::Scope scope(guard_);
    const int32_t f = GetStartIndex();
    const int32_t m = GetCurrentShowItemNum(f);
    const int32_t n = int32_t(lstData.size());
    showList_.clear();
    for (int32_t i = 0; i < n; ++i) {
        if (i < f || i > f + m - 1)
            RecycleItem(lstData[size_t(i)], false);
        else
            showList_.push_back(i);
    }
    for (int32_t i : showList_) ShowItem(lstData[size_t(i)]);
    const int32_t shown = GetMaxShowItemNum(f);
    // With 10 items, 4 of them shown and item 3 first, d is 8 and the reported progress is 4 / 8 =
    // 0.5.
    const float d = n + 2 - shown > 1 ? float(n + 2 - shown) : 1.0f;
    OnProgress(std::clamp(float(f + 1) / d, 0.0f, 1.0f));
}

void UIDiffSizeWarpContent::OnValueChanged(glm::vec2) {
    // One walk finds the first shown item and the length before it.
    float before = 0.0f;
    const int32_t f = StartIndex(before);
    const int32_t m = std::min(ShownFrom(f, before), int32_t(lstData.size()) - f);
    // Scrolling within the same range needs no work, because the items move along with the
    // content.
    if ((f >= 0 && f != lastStartInex) || m != lastShowNum) {
        UpdateRectItem();
        lastStartInex = f;
        lastShowNum = m;
    } else if (forceUpdate) {
        // Nothing in this class turns forceUpdate off again, so once it is set each scroll event
        // ends in a full range update.
        UpdateRectItem();
    }
}

// Forced items are released through their pool control, others are parked for ShowItem to take
// again. The handle is cleared either way, which is how ShowItem knows that the item needs an
// object. Calling this for an item without an object is harmless.
void UIDiffSizeWarpContent::RecycleItem(ListItemData& item, bool force) {
    PoolCtrl* ctrl = item.ItemPoolCtrl.Get();
    if (ctrl) {
        if (force) {
            ctrl->Release();
            ctrl->sceneObject()->SetName(ReleasedName());
        } else {
            ParkItem(m_kItemReuseQueue, item.ItemPoolCtrl, ParkedName());
        }
    }
    item.ItemPoolCtrl = {};
}

// Binds an object if the item has none, then places it. The init callbacks run only on binding, so
// an item that stays in view is merely moved. The argument must be an element of lstData itself
// and not a copy, because its position is computed from its address.
void UIDiffSizeWarpContent::ShowItem(ListItemData& item) {
    if (!item.ItemPoolCtrl.Get()) {
        // Parked objects are used up before the pool is asked for another one.
        PoolCtrl* ctrl = TakeParkedItem(m_kItemReuseQueue);
        if (!ctrl) {
            // A list made in code gets its template after it woke.
            BindPool();
            ctrl = SpawnItem(m_kItemPool);
        }
        if (!ctrl) return;
        item.ItemPoolCtrl = engine::Handle<PoolCtrl>(ctrl);
        engine::SceneObject* object = ctrl->sceneObject();
        // The name carries the record's own index, which the caller of AddItem chooses and which
        // may differ from the position in lstData.
        object->SetName(m_sPrefabName + std::to_string(item.index));
        if (sceneObject()->activeInHierarchy()) {
            if (onInitializeItem) onInitializeItem(object, item.index);
            if (onInitializeItemLua) CallListLua(onInitializeItemLua, mSelf, engine::LuaObject(object), item.index);
        }
    }
    // The handle is read again because a callback may have destroyed the object.
    PoolCtrl* ctrl = item.ItemPoolCtrl.Get();
    if (!ctrl) return;
    const int32_t position = int32_t(&item - lstData.data());
    const glm::vec2 at = GetItemAnchorPos(position);
    if (auto* rt = engine::RectTransform::Of(ctrl->sceneObject()))
        rt->SetAnchoredPosition(at);
    else
        SetItemLocalPosition(ctrl->sceneObject(), {at.x, at.y, 0.0f});
}

// Before a successful Init there is no bound pool or object to give back.
void UIDiffSizeWarpContent::ForceClear() {
    if (!initialized) return;
    ForceClearItems(lstData, m_kItemPool, m_kItemReuseQueue, m_sPrefabName, ReleasedName());
}

void UIDiffSizeWarpContent::AddItem(int32_t index, glm::vec2 size, int32_t type) {
    guard_.Run(
        [this, index, size, type] {
            if (!initialized) Init();
            ListItemData record{index, size, {}};
            // Types 0 and 2 only queue the item for a later insert at the front or the back. Type
            // 1 appends it and brings the end into view. Type 3 appends it without updating the
            // shown range, so it appears with the next update. Other values add nothing.
            switch (type) {
                case 0: lstTopData.push_back(record); break;
                case 1:
                    lstData.push_back(record);
                    SetContentSize();
                    ShowEnd();
                    break;
                case 2: lstBottomData.push_back(record); break;
                case 3:
                    lstData.push_back(record);
                    SetContentSize();
                    break;
                default: break;
            }
        },
        this);
}

void UIDiffSizeWarpContent::ShowEnd() {
    const float height = GetContentSize().y;
    // Content 500 high in a view of 300 is moved to y = 200, which lines up the two lower edges. A
    // horizontal list's content height equals the view's, so it is never moved here.
    if (needMoveTop && content.Get() && height > scrollRectSize.y)
        content->SetAnchoredPosition({0.0f, height - scrollRectSize.y});
    UpdateRectItem();
}

void UIDiffSizeWarpContent::UpdateItem(int32_t index, const glm::vec2* size) {
    if (index < 0 || index >= int32_t(lstData.size())) {
        engine::Log::Error("UIDiffSizeWarpContent.UpdateItem: index out of range: " + std::to_string(index));
        return;
    }
    // The size is copied now because the change may be applied later, when the caller's pointer
    // may no longer be valid. A null size keeps the item's current one and just lays the list out
    // again.
    const glm::vec2 newSize = size ? *size : lstData[size_t(index)].itemSize;
    guard_.Run(
        [this, index, newSize] {
            // Changes queued earlier may have shortened the list since the first check.
            if (index >= int32_t(lstData.size())) return;
            lstData[size_t(index)].itemSize = newSize;
            SetContentSize();
            UpdateRectItem();
        },
        this);
}

void UIDiffSizeWarpContent::DelItem(int32_t index) {
    guard_.Run(
        [this, index] {
            if (index < 0 || index >= int32_t(lstData.size())) return;
            // Later records move down by one position, so their indexes follow: after deleting
            // item 3, the record with index 4 becomes 3.
            for (size_t k = size_t(index) + 1; k < lstData.size(); ++k) --lstData[k].index;
            ListItemData& item = lstData[size_t(index)];
            // The object must be parked before the erase, which would otherwise drop the list's
            // handle to it.
            RecycleItem(item, false);
            if (content.Get()) {
                glm::vec2 delta = content->sizeDelta();
                delta[Axis()] -= Along(item.itemSize);
                content->SetSizeDelta(delta);
            }
            lstData.erase(lstData.begin() + index);
            UpdateRectItem();
        },
        this);
}

void UIDiffSizeWarpContent::SetDataList(const DiffSizeDataList* list) {
    if (!list) return;
    // Copied because the script may change or drop its list before a deferred call runs.
    std::vector<glm::vec2> sizes = list->DiffSizeList;
    guard_.Run(
        [this, sizes] {
            if (!initialized) Init();
            // The records are overwritten below with empty handles, so their objects have to be
            // parked first. Indexes are then renumbered from 0, and the list scrolls back to its
            // start.
            for (auto& item : lstData) RecycleItem(item, false);
            if (lstData.size() > sizes.size()) lstData.resize(sizes.size());
            for (size_t i = 0; i < sizes.size(); ++i) {
                if (i < lstData.size())
                    lstData[i] = {int32_t(i), sizes[i], {}};
                else
                    lstData.push_back({int32_t(i), sizes[i], {}});
            }
            SetContentSize();
            if (content.Get()) {
                glm::vec2 pos = content->anchoredPosition();
                pos[Axis()] = 0.0f;
                content->SetAnchoredPosition(pos);
            }
            Refresh();
        },
        this);
}

// Measures the list's own rectangle again, so a changed size is taken into account before the
// range is worked out. Init took the view rectangle instead.
void UIDiffSizeWarpContent::Refresh() {
    if (engine::RectTransform* own = engine::RectTransform::Of(sceneObject())) scrollRectSize = own->rect().size();
    UpdateRectItem();
}

// Forced clearing gives the objects back through the pool, plain clearing parks them for reuse.
// Items waiting in the two pending lists are kept.
void UIDiffSizeWarpContent::ClearItems(bool force) {
    if (!initialized) return;
    guard_.Run(
        [this, force] {
            if (force) {
                ForceClear();
            } else {
                for (auto& item : lstData) RecycleItem(item, false);
            }
            lstData.clear();
        },
        this);
}

void UIDiffSizeWarpContent::EndDragLoadCheck() {
    ReScrollRect* s = scrollRect.Get();
    engine::RectTransform* c = content.Get();
    if (!s || !c) return;
    // The scrollbar is looked up at the first finished drag and not again, even if none was found.
    // Without one, dragging never asks for items.
    if (!scrollbarLooked_) {
        scrollbarLooked_ = true;
        scrollbar = layout == Layout::Vertical ? s->verticalScrollbar : s->horizontalScrollbar;
    }
    if (!scrollbar.Get()) return;
    const engine::Rect view = s->viewRect() ? s->viewRect()->rect() : engine::Rect{};
    const engine::Rect own = c->rect();
    const glm::vec2 at = c->anchoredPosition();
    // For a vertical view of 300 over content of 500, y = 210 gives 510 > 500 and asks for new
    // items, while y = 200 does not. Content shorter than the view passes this test even at y = 0.
    // The horizontal case mirrors the signs, as its content moves towards negative x.
    int load = 0;  // 1 history, 2 new items
    if (s->vertical) {
        if (at.y < 0.0f)
            load = 1;
        else if (at.y + view.height > own.height)
            load = 2;
    } else if (s->horizontal) {
        if (at.x > 0.0f)
            load = 1;
        else if (view.width - at.x > own.width)
            load = 2;
    }
    if (load != 0) StartRoutine(LoadGate(engine::Handle<UIDiffSizeWarpContent>(this), load == 1));
}

// Lets one request per direction through and then shuts that direction for a second, so quick
// repeated drags don't load again. It is static and works through a handle because the list may be
// destroyed during the wait.
engine::Routine UIDiffSizeWarpContent::LoadGate(engine::Handle<UIDiffSizeWarpContent> self, bool history) {
    bool& open = history ? self->isLoadHistory : self->isLoadNew;
    if (!open) co_return;
    open = false;
    if (history)
        self->SetHistory();
    else
        self->SetNew();
    co_await engine::WaitSeconds(1.0f);
    // Checked before the flag is touched, since the wait may have outlived the list.
    if (!self.Get()) co_return;
    (history ? self->isLoadHistory : self->isLoadNew) = true;
}

// Items already pending go in without asking the script. If there are none, the script is asked
// and whatever it has queued by the time it returns is inserted. An empty list inserts nothing
// here and leaves the pending items queued.
void UIDiffSizeWarpContent::SetHistory() {
    if (lstTopData.empty()) CallListLua(onLoadHistoryItemLua, mSelf);
    if (!lstData.empty()) SetDataNow(true);
}

void UIDiffSizeWarpContent::SetNew() {
    if (lstBottomData.empty()) CallListLua(onLoadNewItemLua, mSelf);
    if (!lstData.empty()) SetDataNow(false);
}

void UIDiffSizeWarpContent::SetDataNow(bool atTop) {
    if (!initialized) return;
    std::vector<ListItemData> batch;
    // The swap empties the pending list at once, so a second call can't insert the same items and
    // later ones form a new batch. An empty batch must not reach Insert, which reads its first
    // element.
    batch.swap(atTop ? lstTopData : lstBottomData);
    if (!batch.empty()) StartRoutine(Insert(engine::Handle<UIDiffSizeWarpContent>(this), std::move(batch), atTop));
}

engine::Routine UIDiffSizeWarpContent::Insert(engine::Handle<UIDiffSizeWarpContent> self,
                                              std::vector<ListItemData> batch, bool atTop) {
    co_await engine::WaitSeconds(0.2f);
    UIDiffSizeWarpContent* list = self.Get();
    if (!list || !list->content.Get()) co_return;
    // The total length, first height and count are taken here because the batch is moved into the
    // lambda below.
    float h = 0.0f;
    for (const auto& item : batch) h += item.itemSize.y + list->spacing.y;
    const float firstHeight = batch.front().itemSize.y;
    const int32_t added = int32_t(batch.size());
    list->guard_.Run(
        [list, batch = std::move(batch), atTop, added] {
            if (atTop) {
                // Three items put in front turn the old index 0 into 3, while the batch keeps its
                // own indexes. At the back it is the other way round: batch indexes 0 and 1
                // appended to 10 items become 10 and 11.
                for (auto& item : list->lstData) item.index += added;
                list->lstData.insert(list->lstData.begin(), batch.begin(), batch.end());
            } else {
                const int32_t old = int32_t(list->lstData.size());
                for (auto item : batch) {
                    item.index += old;
                    list->lstData.push_back(item);
                }
            }
        },
        list);
    CallListLua(atTop ? list->onHistoryAddLua : list->onNewItemAddLua, list->mSelf);
    // The script callback may have destroyed the list or its content.
    if (!self.Get() || !list->content.Get()) co_return;
    list->SetContentSize();
    list->UpdateRectItem();
    const float d = std::fabs(list->dragEndPos.y - list->dragBeginPos.y);
    glm::vec2 at = list->content->anchoredPosition();
    // At the front, the content moves by the added length less the drag distance: from y = 0 with
    // h = 300 and a drag of 80 it goes to 220, which leaves the last 80 of the new length in view.
    // At the back, it moves on by the drag distance plus the first new item and its gap.
    at.y = atTop ? at.y + h - d : at.y + d + (firstHeight + list->spacing.y);
    list->content->SetAnchoredPosition(at);
}

// Scrolls a vertical list just far enough to show the whole item. In a view of 300 at y = 0, an
// item from -400 to -450 moves the content to 450 - 300 = 150, so the item ends at the lower edge.
// An item above the view is lined up with the upper edge instead.
void UIDiffSizeWarpContent::LocateTo(int32_t index) {
    if (index < 0 || index >= int32_t(lstData.size())) {
        engine::Log::Error("Current index is out of range:" + std::to_string(index));
        return;
    }
    engine::RectTransform* c = content.Get();
    if (!c || scrollRectSize.y > c->sizeDelta().y) return;
    const float top = GetItemAnchorPos(index).y;
    const float bottom = top - lstData[size_t(index)].itemSize.y;
    const float v = -c->anchoredPosition().y;
    const float H = scrollRectSize.y;
    if (top <= v && bottom >= v - H) return;
    if (top > v) c->SetAnchoredPosition({c->anchoredPosition().x, -top});
    // Compares with the v from before the move above, so for an item taller than the view that
    // sticks out on both sides this line decides.
    if (bottom < v - H) c->SetAnchoredPosition({c->anchoredPosition().x, -bottom - H});
    Refresh();
}

void UIDiffSizeWarpContent::OnPointerClick(const engine::PointerEventData& data) {
    if (!initialized || !scrollRect.Get() || !content.Get()) return;
    engine::RectTransform* own = engine::RectTransform::Of(scrollRect->sceneObject());
    if (!own) return;
    // Screen-space overlay canvases: world and screen coordinates agree.
    glm::vec3 corners[4];
    own->GetWorldCorners(corners);
    leftTopCorner = {corners[1].x, corners[1].y};
    const engine::Rect area = content->rect();
    const glm::vec2 at = content->anchoredPosition();
    const int32_t f = GetStartIndex();
    const int32_t m = GetCurrentShowItemNum(f);
    // Tests just the shown items and stops at the first hit. OnClick receives the position in
    // lstData, not the record's index field.
    for (int32_t i = f; i < f + m; ++i) {
        const glm::vec2 a = GetItemAnchorPos(i);
        const glm::vec2 size = lstData[size_t(i)].itemSize;
        const bool hitX = std::fabs(data.position.x - leftTopCorner.x - at.x - area.width / 2 - a.x) <= size.x / 2;
        const bool hitY = std::fabs(data.position.y - leftTopCorner.y - at.y + area.height / 2 - a.y) <= size.y / 2;
        if (hitX && hitY) {
            OnClick(i);
            return;
        }
    }
}

void UIDiffSizeWarpContent::SetItems(std::vector<ListItemData> items) {
    guard_.Run(
        [this, items = std::move(items)]() mutable {
            for (auto& item : lstData) RecycleItem(item, false);
            lstData = std::move(items);
            // Incoming records may be copies of current ones and still name objects that were
            // parked a moment ago. Keeping those handles would let two items claim one object.
            for (auto& item : lstData) item.ItemPoolCtrl = {};
            SetContentSize();
            UpdateRectItem();
        },
        this);
}

void UIDiffSizeWarpContent::SetPendingHistory(std::vector<ListItemData> items) {
    for (auto& item : items) item.ItemPoolCtrl = {};
    lstTopData = std::move(items);
}

void UIDiffSizeWarpContent::OnDisable() {
    if (YarvPrefabPool::Exist(m_sPrefabName)) ForceClear();
}

// The callbacks are emptied first, so the list no longer holds those script functions. The pool is
// reset last because ForceClear still needs it to give the objects back.
void UIDiffSizeWarpContent::OnDestroy() {
    for (engine::LuaFunction* fn :
         {&onInitializeItemLua, &onLoadHistoryItemLua, &onHistoryAddLua, &onLoadNewItemLua, &onNewItemAddLua})
        *fn = engine::LuaFunction();
    ForceClear();
    lstTopData.clear();
    lstBottomData.clear();
    m_kItemPool = ListPool();
}

}  // namespace YarvGame::UI

YARV_LUA_PUBLISH(YarvGame_UI_DiffSizeDataList) {
    using YarvGame::UI::DiffSizeDataList;
    // DiffSizeList is returned by value, so a script that edits the result doesn't change the
    // list. Add is the way to append a size.
    engine::LuaClass<DiffSizeDataList>("DiffSizeDataList")
        .Constructor<>()
        .Static("New", &DiffSizeDataList::New)
        .Method("Add", &DiffSizeDataList::Add)
        .Property("DiffSizeList", [](DiffSizeDataList& l) { return l.DiffSizeList; });
}

YARV_LUA_PUBLISH(YarvGame_UI_ListItemData) {
    using YarvGame::UI::ListItemData;
    // The object handle is not published, so a record that a script creates starts without an
    // object.
    engine::LuaClass<ListItemData>("ListItemData")
        .Constructor<>()
        .Field("index", &ListItemData::index)
        .Field("itemSize", &ListItemData::itemSize);
}

YARV_LUA_PUBLISH(YarvGame_UI_UIDiffSizeWarpContent) {
    using YarvGame::UI::UIDiffSizeWarpContent;
    // The lambdas fill in arguments a script leaves out: type 1 for AddItem, the present size for
    // UpdateItem and an unforced ClearItems. Reading lstData or lstTopData yields a copy, so
    // changes count only once the table is assigned back. Setting layout later doesn't turn the
    // scroll view's direction, which is set in Init.
    engine::LuaClass<UIDiffSizeWarpContent>("UIDiffSizeWarpContent")
        .Base<engine::Component>()
        .Method("SetSelf", &UIDiffSizeWarpContent::SetSelf)
        .Method("AddItem", [](UIDiffSizeWarpContent& l, int32_t index, glm::vec2 size,
                              std::optional<int32_t> type) { l.AddItem(index, size, type.value_or(1)); })
        .Method("UpdateItem", [](UIDiffSizeWarpContent& l, int32_t index,
                                 std::optional<glm::vec2> size) { l.UpdateItem(index, size ? &*size : nullptr); })
        .Method("DelItem", &UIDiffSizeWarpContent::DelItem)
        .Method("SetDataList",
                [](UIDiffSizeWarpContent& l, YarvGame::UI::DiffSizeDataList* list) { l.SetDataList(list); })
        .Method("Refresh", &UIDiffSizeWarpContent::Refresh)
        .Method("SetDataNow", &UIDiffSizeWarpContent::SetDataNow)
        .Method("ClearItems",
                [](UIDiffSizeWarpContent& l, std::optional<bool> force) { l.ClearItems(force.value_or(false)); })
        .Method("SetForceUpdate", &UIDiffSizeWarpContent::SetForceUpdate)
        .Method("LocateTo", &UIDiffSizeWarpContent::LocateTo)
        .Method("OnPointerClick", &UIDiffSizeWarpContent::OnPointerClick)
        .Method("OnClick", &UIDiffSizeWarpContent::OnClick)
        .Method("OnProgress", &UIDiffSizeWarpContent::OnProgress)
        .Property(
            "layout", [](UIDiffSizeWarpContent& l) { return int32_t(l.layout); },
            [](UIDiffSizeWarpContent& l, int32_t v) { l.layout = YarvGame::UI::Layout(v); })
        .Field("spacing", &UIDiffSizeWarpContent::spacing)
        .Property(
            "lstData", [](UIDiffSizeWarpContent& l) { return l.Items(); },
            [](UIDiffSizeWarpContent& l, std::vector<YarvGame::UI::ListItemData> v) { l.SetItems(std::move(v)); })
        .Property(
            "lstTopData", [](UIDiffSizeWarpContent& l) { return l.PendingHistory(); },
            [](UIDiffSizeWarpContent& l, std::vector<YarvGame::UI::ListItemData> v) {
                l.SetPendingHistory(std::move(v));
            })
        .Field("needMoveTop", &UIDiffSizeWarpContent::needMoveTop)
        .Field("itemPrefab", &UIDiffSizeWarpContent::itemPrefab)
        .Property(
            "alignment", [](UIDiffSizeWarpContent& l) { return int32_t(l.alignment); },
            [](UIDiffSizeWarpContent& l, int32_t v) { l.alignment = YarvGame::UI::Alignment(v); })
        .Field("onInitializeItemLua", &UIDiffSizeWarpContent::onInitializeItemLua)
        .Field("onLoadHistoryItemLua", &UIDiffSizeWarpContent::onLoadHistoryItemLua)
        .Field("onHistoryAddLua", &UIDiffSizeWarpContent::onHistoryAddLua)
        .Field("onLoadNewItemLua", &UIDiffSizeWarpContent::onLoadNewItemLua)
        .Field("onNewItemAddLua", &UIDiffSizeWarpContent::onNewItemAddLua)
        .Property("_ScrollRect", [](UIDiffSizeWarpContent& l) { return l.ScrollView(); })
        .Property("_Content", [](UIDiffSizeWarpContent& l) { return l.Content(); });
}
