/*
 * Shows a long row of data through a few pooled objects, those of the viewCount lines starting at
 * the first line the content's position gives. Awake finds the references and Init brings the
 * count; whichever comes second lets InternalInit build the slots, bind the pool and hook up the
 * picker. From then on scrolling enters through OnValueChange, which moves the window with
 * setUpdateRectItem: slots outside it give their object back, slots inside it get one. Data
 * changes only mark slots dirty, and Update initialises those again. The end of the file publishes
 * the hooks and the list to Lua.
 */
#include "ui/lists/ScrollRectCurve.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/log/Log.h"
#include "engine/script/LuaClass.h"
#include "engine/ui/Layout.h"
#include "engine/ui/ScrollRect.h"

namespace YarvGame::UI {

namespace {
// Gives an empty string for null, so the error in InternalInit can be put together while
// references are missing, and the gap shows which one.
std::string NameOf(const engine::Object* o) { return o ? o->name() : std::string(); }
}  // namespace

std::unique_ptr<engine::Component> ScrollRectCurve::Clone() const {
    // Copies are made of templates, whose run-time state is still empty.
    return std::make_unique<ScrollRectCurve>(*this);
}

// A copy starts out with the template's handles, so each reference authored there has to be passed
// through the remap. Slots are not covered, as they are filled only at run time.
void ScrollRectCurve::RemapReferences(const engine::ObjectRemap& remap) {
    scrollRect = remap(scrollRect);
    content = remap(content);
    goItemPrefab = remap(goItemPrefab);
    goItemPrefabRT = remap(goItemPrefabRT);
    middleUnit = remap(middleUnit);
}

void ScrollRectCurve::Awake() {
    // An empty path means the list's own object, and a path that leads nowhere gives null.
    // References that are already set win over paths.
    auto find = [this](const std::string& path) -> engine::SceneObject* {
        if (path.empty()) return sceneObject();
        engine::Transform* t = transform()->Find(path);
        return t ? t->sceneObject() : nullptr;
    };
    if (!scrollRect.Get()) {
        engine::SceneObject* o = find(scrollRectPath);
        // The picker usually sits above the list: the nearest one up the chain when no path names it.
        for (engine::Transform* t = o ? o->transform() : nullptr; t && !scrollRect.Get(); t = t->parent())
            scrollRect = engine::Handle<PickerScrollRect>(t->sceneObject()->GetComponent<PickerScrollRect>());
    }
    // Unlike the scroll view, content and prefab need a path: without this test an empty one would
    // resolve to the list's own object.
    if (!content.Get() && !contentPath.empty())
        content = engine::Handle<engine::RectTransform>(engine::RectTransform::Of(find(contentPath)));
    if (!goItemPrefab.Get() && !goItemPrefabPath.empty())
        goItemPrefab = engine::Handle<engine::SceneObject>(find(goItemPrefabPath));
    // Must be set before the call, which returns at once until both Awake and Init have run.
    isAwake = true;
    InternalInit();
}

void ScrollRectCurve::Start() {
    setOffset();
    engine::CanvasUpdate::ForceUpdateCanvases();
}

void ScrollRectCurve::Init(int32_t iDataCount) {
    isInit = true;
    m_iDataCount = iDataCount;
    // The hook gets the address of the slot vector, which stays the same while InternalInit
    // refills it. At this moment it still holds the slots of the previous Init.
    onLayoutInit(viewCount, content.Get() ? content->sceneObject() : nullptr, &m_kItemList);
    InternalInit();
}

void ScrollRectCurve::Release() {
    onRelease();
    // The instances stay out until the next Init returns them.
    m_kItemList.clear();
}

// Runs again on every Init, so each step has to cope with the slots, pool and listeners of an
// earlier run.
void ScrollRectCurve::InternalInit() {
    if (!isAwake || !isInit) return;
    PickerScrollRect* picker = scrollRect.Get();
    // With a reference missing nothing is set up, but a later Init tries again.
    if (!picker || !content.Get() || !goItemPrefab.Get()) {
        engine::Log::Error("异常:请检测<" + sceneObject()->name() +
                           ">对象上ScrollRectCurve对应ScrollRect、Content、GoItemPrefab 是否存在值...." +
                           NameOf(picker) + " _" + NameOf(content.Get()) + "_" + NameOf(goItemPrefab.Get()));
        return;
    }
    // The picker's callbacks hold a handle instead of `this`, so a call that comes after the list
    // is destroyed finds null and does nothing.
    engine::Handle<ScrollRectCurve> self(this);
    picker->onStopSlip = [self](int32_t i) {
        if (ScrollRectCurve* s = self.Get()) s->OnSlipStop(i);
    };
    picker->onSelectItem = [self](int32_t i) {
        if (ScrollRectCurve* s = self.Get()) s->OnSelectItem(i);
    };
    picker->onPickerBeginDrag = [self] {
        if (ScrollRectCurve* s = self.Get()) s->OnBeginDrag();
    };
    picker->onPickerEndDrag = [self] {
        if (ScrollRectCurve* s = self.Get()) s->OnEndDrag();
    };

    m_sPrefabName = goItemPrefab->name();
    goItemPrefabRT = engine::Handle<engine::RectTransform>(engine::RectTransform::Of(goItemPrefab.Get()));
    if (engine::RectTransform* rt = goItemPrefabRT.Get()) {
        // Both anchors go to the top left corner on the template itself, before Bind may make a
        // pool from it. Item positions run right and down from there, hence the negative y values
        // in getLocalPositionByIndex.
        rt->SetAnchorMin({0.0f, 1.0f});
        rt->SetAnchorMax({0.0f, 1.0f});
    }

    // Objects go back before the slots are cleared, since the slots hold the list's only handles
    // to them.
    for (auto& slot : m_kItemList) RecycleItem(slot);
    m_kItemList.clear();
    m_itemOffsets.clear();
    for (int32_t i = 0; i < m_iDataCount; ++i) {
        WarpItemData slot;
        slot.Index = i;
        m_kItemList.push_back(slot);
        // One step per index along the scroll axis: a cell of 200 with a space of 10 gives 0, 210,
        // 420. AimAtSelectedPos scrolls to these values.
        m_itemOffsets.push_back((Cell() + Space()) * float(i));
    }

    if (SceneObjectPool* pool = m_kItemPool.Get()) {
        // This also brings back instances whose slots Release cleared without returning them.
        pool->UnSpawnAll();
    } else {
        m_kItemPool.Bind(m_sPrefabName, goItemPrefab.Get(), GetInstanceID(), content->sceneObject());
        m_sPoolName = m_kItemPool.name();
    }

    // The hook comes before the content size and the item positions because both use the mid
    // offsets, which it may set. The size is computed again only when the count differs from the
    // last one.
    setOffset();
    if (m_iDataCount != dataCount) {
        dataCount = m_iDataCount;
        setUpdateContentSize();
    }

    // Without this a second Init would add the handler again, and each scroll would be handled
    // twice.
    picker->onValueChanged.RemoveAllListeners();
    picker->onValueChanged.AddListener([self](glm::vec2 v) {
        if (ScrollRectCurve* s = self.Get()) s->OnValueChange(v);
    });

    // Only the scrolling axis goes back to the start; the other coordinate keeps its authored
    // value.
    glm::vec2 at = content->anchoredPosition();
    if (arrangement == Arrangement::Vertical)
        at.y = 0.0f;
    else if (arrangement == Arrangement::Horizontal)
        at.x = 0.0f;
    content->SetAnchoredPosition(at);
    setUpdateRectItem(0);
    delayUpdatePos();
    // The picker is told last, when slots, window and layout are in place.
    picker->SetInitState(true);
}

void ScrollRectCurve::setUpdateContentSize() {
    engine::RectTransform* c = content.Get();
    if (!c || arrangement == Arrangement::Ignore) return;
    // Rounds up so that a part-filled line counts: 7 items at 3 per line give (7 + 2) / 3 = 3
    // lines.
    const int32_t lines = (dataCount + PerLine() - 1) / PerLine();
    const float gaps = float(deleteLastSpace ? lines - 1 : lines);
    // For 3 lines with cell 200, space 10 and both offsets 0 this is 630, or 620 when the last
    // space is deleted.
    const float size = Cell() * float(lines) + Space() * gaps + midOffsetPositive + midOffsetNegative;
    glm::vec2 delta = c->sizeDelta();
    if (arrangement == Arrangement::Horizontal)
        delta.x = size;
    else
        delta.y = size;
    c->SetSizeDelta(delta);
}

glm::vec3 ScrollRectCurve::getLocalPositionByIndex(int32_t index) const {
    const glm::vec2 pivot = goItemPrefabRT.Get() ? goItemPrefabRT->pivot() : glm::vec2(0.5f);
    const int32_t line = index / PerLine();
    const int32_t column = index % PerLine();
    switch (arrangement) {
        case Arrangement::Vertical:
            return {cellWidth * pivot.x + (cellWidth + cellWidthSpace) * float(column),
                    -(cellHeight + cellHeightSpace) * float(line) + cellHeight * (pivot.y - 1.0f) - midOffsetPositive,
                    0.0f};
        case Arrangement::Horizontal:
            return {midOffsetPositive + cellWidth * pivot.x + (cellWidth + cellWidthSpace) * float(line),
                    -(cellHeight + cellHeightSpace) * float(column) + cellHeight * (pivot.y - 1.0f), 0.0f};
        case Arrangement::Ignore: break;
    }
    return glm::vec3(0.0f);
}

int32_t ScrollRectCurve::GetCurScrollPerLineIndex() const {
    engine::RectTransform* c = content.Get();
    if (!c) return 0;
    const glm::vec2 at = c->anchoredPosition();
    switch (arrangement) {
        case Arrangement::Vertical:
            return int32_t(std::floor(std::fabs(std::clamp(at.y - midOffsetPositive, 0.0f, std::max(at.y, 0.0f))) /
                                      (cellHeight + cellHeightSpace)));
        case Arrangement::Horizontal:
            // The mirror case: x falls below zero while scrolling, so the range lies between x and
            // 0, and fabs turns -250 into 250 before the division.
            return int32_t(std::floor(std::fabs(std::clamp(at.x + midOffsetPositive, std::min(at.x, 0.0f), 0.0f)) /
                                      (cellWidth + cellWidthSpace)));
        case Arrangement::Ignore: break;
    }
    return 0;
}

// Makes `line` the first line of the window. A negative line is ignored and leaves the current
// window as it is.
void ScrollRectCurve::setUpdateRectItem(int32_t line) {
    if (line < 0) return;
    curScrollPerLineIndex = line;
    const int32_t first = line * PerLine();
    const int32_t end = (line + viewCount) * PerLine();
    itemShowIndexArray.clear();
    // The slot list is checked as well as dataCount because Release empties the list and leaves
    // the count standing.
    for (int32_t i = 0; i < dataCount && size_t(i) < m_kItemList.size(); ++i) {
        if (i >= first && i < end)
            itemShowIndexArray.push_back(i);
        else
            RecycleItem(m_kItemList[size_t(i)]);
    }
    // Showing waits until every slot outside the window has given its object back, so those
    // objects can be spawned again in the same pass and the pool need not grow.
    for (int32_t i : itemShowIndexArray) ShowItem(m_kItemList[size_t(i)]);
}

// Does nothing to a slot without an object. The new name drops the index that ShowItem appended.
void ScrollRectCurve::RecycleItem(WarpItemData& slot) {
    if (PoolCtrl* ctrl = slot.ItemPoolCtrl.Get()) {
        engine::SceneObject* object = ctrl->sceneObject();
        ctrl->Release();
        object->SetName(m_sPrefabName);
    }
    slot.ItemPoolCtrl = {};
}

// Initialises a slot only when it gets an object; one that already has an object is just
// positioned again. If the pool yields nothing the slot stays empty, and the next window update
// tries again.
void ScrollRectCurve::ShowItem(WarpItemData& slot) {
    if (!slot.ItemPoolCtrl.Get()) {
        PoolCtrl* ctrl = SpawnItem(m_kItemPool);
        if (!ctrl) return;
        engine::SceneObject* object = ctrl->sceneObject();
        object->SetName(m_sPrefabName + std::to_string(slot.Index));
        if (ChangeItemSize)
            if (auto* rt = engine::RectTransform::Of(object)) rt->SetSizeDelta({cellWidth, cellHeight});
        // The handle has to be stored first, because InitItem takes the object from the slot.
        slot.ItemPoolCtrl = engine::Handle<PoolCtrl>(ctrl);
        InitItem(slot);
        onShowItem(slot.Index);
    }
    // The handle is looked up again because the callbacks above may have taken the object away.
    if (PoolCtrl* ctrl = slot.ItemPoolCtrl.Get())
        SetItemLocalPosition(ctrl->sceneObject(), getLocalPositionByIndex(slot.Index));
}

void ScrollRectCurve::InitItem(WarpItemData& slot) {
    PoolCtrl* ctrl = slot.ItemPoolCtrl.Get();
    if (!ctrl) return;
    engine::SceneObject* object = ctrl->sceneObject();
    // Native and script callbacks are independent: when both are set both run, the native one
    // first.
    if (onInitializeItem) onInitializeItem(object, slot.Index);
    if (onInitializeItemLua) CallLua(onInitializeItemLua, engine::LuaObject(object), slot.Index);
}

// Gives 0 without a picker, without a scrollbar on the scrolling axis, or when the arrangement is
// Ignore.
float ScrollRectCurve::ScrollBarValue() const {
    const PickerScrollRect* s = scrollRect.Get();
    if (!s) return 0.0f;
    const engine::Scrollbar* bar = arrangement == Arrangement::Vertical     ? s->verticalScrollbar.Get()
                                   : arrangement == Arrangement::Horizontal ? s->horizontalScrollbar.Get()
                                                                            : nullptr;
    return bar ? bar->value : 0.0f;
}

void ScrollRectCurve::OnValueChange(glm::vec2) {
    // The layout hook runs on every scroll step, since items move even while the first line stays
    // the same. The script hears only of a changed first line, and gets the scrollbar's value.
    updateItemPos();
    const int32_t line = GetCurScrollPerLineIndex();
    if (line == curScrollPerLineIndex) return;
    setUpdateRectItem(line);
    if (onValueChangedLua) CallLua(onValueChangedLua, ScrollBarValue());
}

void ScrollRectCurve::AddItem(int32_t dataIndex, bool) {
    // An index equal to dataCount is allowed and appends.
    if (dataIndex < 0 || dataIndex > dataCount) return;
    WarpItemData slot;
    // The new slot goes at the end wherever the data was inserted, because a slot stands for a
    // position. With 5 items, adding at 2 creates slot 5 and marks slots 2 to 4 for new content if
    // they are showing.
    slot.Index = dataCount;
    m_kItemList.push_back(slot);
    m_itemOffsets.push_back((Cell() + Space()) * float(dataCount));
    ++dataCount;
    setUpdateContentSize();
    MarkDirtyFrom(dataIndex);
    setUpdateRectItem(GetCurScrollPerLineIndex());
}

void ScrollRectCurve::DelItem(int32_t dataIndex) {
    if (dataIndex < 0 || dataIndex >= dataCount || m_kItemList.empty()) return;
    // The last slot goes, whichever index was deleted: with 5 items, deleting 1 removes slot 4 and
    // marks the showing ones among 1 to 3. Its object is returned before the slot holding the
    // handle disappears.
    RecycleItem(m_kItemList.back());
    m_kItemList.pop_back();
    if (!m_itemOffsets.empty()) m_itemOffsets.pop_back();
    --dataCount;
    setUpdateContentSize();
    MarkDirtyFrom(dataIndex);
    setUpdateRectItem(GetCurScrollPerLineIndex());
}

void ScrollRectCurve::MarkDirtyFrom(int32_t dataIndex) {
    // The scripts shift their own data; only the slots showing it are initialised again, next frame.
    for (auto& s : m_kItemList)
        if (s.Index >= dataIndex && s.ItemPoolCtrl.Get()) {
            // Slots without an object need no mark, as ShowItem initialises them when they enter
            // the window.
            s.DirtyFlag = true;
            isDirty = true;
        }
}

// Only marks the slot, so several calls before the next Update cost one initialisation. An index
// outside the window has no effect.
void ScrollRectCurve::UpdateItem(int32_t index) {
    for (auto& s : m_kItemList)
        if (s.Index == index && s.ItemPoolCtrl.Get()) {
            s.DirtyFlag = true;
            isDirty = true;
        }
}

void ScrollRectCurve::Update() {
    // The list-wide flag spares idle frames the walk over all slots.
    if (!isDirty) return;
    for (auto& s : m_kItemList)
        if (s.DirtyFlag && s.ItemPoolCtrl.Get()) {
            InitItem(s);
            s.DirtyFlag = false;
        }
    isDirty = false;
}

// Initialises the showing items at once instead of in the next Update, and clears their marks so
// that Update does not do it a second time.
void ScrollRectCurve::Refresh() {
    for (auto& s : m_kItemList)
        if (s.ItemPoolCtrl.Get()) {
            InitItem(s);
            s.DirtyFlag = false;
        }
}

void ScrollRectCurve::ClearItems() {
    // With the count at 0, the next Init with any items sees a difference and sizes the content
    // again.
    dataCount = 0;
    if (SceneObjectPool* pool = m_kItemPool.Get()) pool->UnSpawnAll();
    // The slots stay but let go of their objects, which now belong to the pool.
    for (auto& s : m_kItemList) s.ItemPoolCtrl = {};
}

void ScrollRectCurve::AimAtSelectedPos(int32_t newIndex, bool immediate) {
    if (newIndex < 0 || newIndex >= dataCount || size_t(newIndex) >= m_itemOffsets.size()) return;
    PickerScrollRect* picker = scrollRect.Get();
    if (!picker) return;
    // Too few items to fill the view have nowhere to scroll: with visibleCount 5 and 3 items, any
    // valid index just sets the normalized position to 0.
    if (dataCount < visibleCount) {
        if (arrangement == Arrangement::Vertical)
            picker->SetVerticalNormalizedPosition(0.0f);
        else
            picker->SetHorizontalNormalizedPosition(0.0f);
        return;
    }
    picker->ScrollTo(m_itemOffsets[size_t(newIndex)], immediate);
    // After a jump the window is rebuilt here, so the target has its object before the hook runs.
    // Otherwise the window is left to OnValueChange.
    if (immediate) {
        setUpdateRectItem(GetCurScrollPerLineIndex());
        onAimAtSelectedPos(newIndex);
    }
}

int32_t ScrollRectCurve::GetEndIndex() const {
    return std::min(curScrollPerLineIndex + visibleCount, m_iDataCount - 1);
}

void ScrollRectCurve::OnSlipStop(int32_t index) {
    if (index < 0 || size_t(index) >= m_kItemList.size()) return;
    const WarpItemData& slot = m_kItemList[size_t(index)];
    PoolCtrl* ctrl = slot.ItemPoolCtrl.Get();
    // When the item at rest has no object, neither the script nor the layout is told.
    if (!ctrl) return;
    if (OnCurrentUnitChangedLua) CallLua(OnCurrentUnitChangedLua, engine::LuaObject(ctrl->sceneObject()), slot.Index);
    layoutSlipStop(index);
}

void ScrollRectCurve::OnDestroy() {
    scrollRect = {};
    content = {};
    onInitializeItem = nullptr;
    onInitializeItemLua = engine::LuaFunction();
    // Must come before Drop, which forgets the pool's name; after that the objects could no longer
    // be returned.
    ClearItems();
    m_kItemPool.Drop();
    m_kItemList.clear();
    goItemPrefab = {};
}

}  // namespace YarvGame::UI

// ---- what the scripts see ----

YARV_LUA_PUBLISH(YarvGame_UI_ScrollRectCurveHooks) {
    using namespace YarvGame::UI;
    using Fn0 = std::function<void()>;
    using Fn1 = std::function<void(int32_t)>;
    // Each hook type gets a constructor from a plain function, so a script can build one and
    // assign it to the matching field of the list.
    engine::LuaClass<OnAimAtSelectedPos>("OnAimAtSelectedPos").Constructor<Fn1>();
    engine::LuaClass<UpdateItemPos>("UpdateItemPos").Constructor<Fn0>();
    engine::LuaClass<DelayUpdatePos>("DelayUpdatePos").Constructor<Fn0>();
    engine::LuaClass<LayoutSlipStop>("LayoutSlipStop").Constructor<Fn1>();
    engine::LuaClass<OnLayoutSelectItem>("OnLayoutSelectItem").Constructor<Fn1>();
    engine::LuaClass<OnShowItem>("OnShowItem").Constructor<Fn1>();
    engine::LuaClass<SetOffset>("SetOffset").Constructor<Fn0>();
    engine::LuaClass<OnRelease>("OnRelease").Constructor<Fn0>();
    // Takes the two-argument form, whose wrapper leaves out the native slot list.
    engine::LuaClass<OnLayoutInit>("OnLayoutInit").Constructor<std::function<void(int32_t, engine::SceneObject*)>>();
}

YARV_LUA_PUBLISH(YarvGame_UI_ScrollRectCurve) {
    using YarvGame::UI::ScrollRectCurve;
    // AddItem and AimAtSelectedPos go through lambdas so that scripts may omit the last argument,
    // which then counts as false.
    engine::LuaClass<ScrollRectCurve>("ScrollRectCurve")
        .Base<engine::Component>()
        .Method("Release", &ScrollRectCurve::Release)
        .Method("Init", &ScrollRectCurve::Init)
        .Method("OnSelectItem", &ScrollRectCurve::OnSelectItem)
        .Method("AddInitFunction", &ScrollRectCurve::AddInitFunction)
        .Method("UpdateItem", &ScrollRectCurve::UpdateItem)
        .Method("GetDataCount", &ScrollRectCurve::GetDataCount)
        .Method("setUpdateRectItem", &ScrollRectCurve::setUpdateRectItem)
        .Method("AddItem", [](ScrollRectCurve& l, int32_t index,
                              std::optional<bool> update) { l.AddItem(index, update.value_or(false)); })
        .Method("ClearItems", &ScrollRectCurve::ClearItems)
        .Method("DelItem", &ScrollRectCurve::DelItem)
        .Method("getLocalPositionByIndex", &ScrollRectCurve::getLocalPositionByIndex)
        .Method("ForceUpdateViewItems", &ScrollRectCurve::ForceUpdateViewItems)
        .Method("Refresh", &ScrollRectCurve::Refresh)
        .Method("AimAtSelectedPos",
                [](ScrollRectCurve& l, int32_t index, std::optional<bool> immediate) {
                    l.AimAtSelectedPos(index, immediate.value_or(false));
                })
        .Method("GetEndIndex", &ScrollRectCurve::GetEndIndex)
        .Method("OnBeginDrag", &ScrollRectCurve::OnBeginDrag)
        .Method("OnEndDrag", &ScrollRectCurve::OnEndDrag)
        .Field("scrollHalfSize", &ScrollRectCurve::scrollHalfSize)
        .Field("midOffsetPositive", &ScrollRectCurve::midOffsetPositive)
        .Field("midOffsetNegative", &ScrollRectCurve::midOffsetNegative)
        .Field("onLayoutInit", &ScrollRectCurve::onLayoutInit)
        .Field("onRelease", &ScrollRectCurve::onRelease)
        .Field("setOffset", &ScrollRectCurve::setOffset)
        .Field("onShowItem", &ScrollRectCurve::onShowItem)
        .Field("onLayoutSelectItem", &ScrollRectCurve::onLayoutSelectItem)
        .Field("layoutSlipStop", &ScrollRectCurve::layoutSlipStop)
        .Field("delayUpdatePos", &ScrollRectCurve::delayUpdatePos)
        .Field("updateItemPos", &ScrollRectCurve::updateItemPos)
        .Field("onAimAtSelectedPos", &ScrollRectCurve::onAimAtSelectedPos)
        .Field("middleUnit", &ScrollRectCurve::middleUnit)
        .Field("onInitializeItemLua", &ScrollRectCurve::onInitializeItemLua)
        .Field("onValueChangedLua", &ScrollRectCurve::onValueChangedLua)
        .Field("OnCurrentUnitChangedLua", &ScrollRectCurve::OnCurrentUnitChangedLua)
        .Field("OnBeginDragLua", &ScrollRectCurve::OnBeginDragLua)
        .Field("OnEndDragLua", &ScrollRectCurve::OnEndDragLua)
        .Field("maxPerLine", &ScrollRectCurve::maxPerLine)
        .Field("cellWidth", &ScrollRectCurve::cellWidth)
        .Field("cellHeight", &ScrollRectCurve::cellHeight)
        .Field("cellWidthSpace", &ScrollRectCurve::cellWidthSpace)
        .Field("cellHeightSpace", &ScrollRectCurve::cellHeightSpace)
        .Field("viewCount", &ScrollRectCurve::viewCount)
        .Field("FixMaxCount", &ScrollRectCurve::FixMaxCount)
        .Field("content", &ScrollRectCurve::content)
        .Property("GetCurrentScrollPerLineIndex", &ScrollRectCurve::GetCurrentScrollPerLineIndex);
}
