/*
 * Lays out a scrolling column of collapsible groups and keeps pooled objects only for the headers
 * and items that overlap the visible band. Awake resolves the scene references and Init stores the
 * item count per group; whichever comes second builds the pools and records through
 * CheckInternalInit. After that a layout pass runs on each scroll change and each edit of the
 * counts, walking the records with a running offset and binding or releasing their objects.
 * Offsets grow downwards from the content's top, and the content's anchored y is the distance
 * scrolled.
 */
#include "ui/lists/UIGroupWarpContent.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "assets/pool/SceneObjectPool.h"
#include "assets/resource/YarvPrefabPool.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/log/Log.h"
#include "engine/script/LuaClass.h"
#include "engine/ui/Layout.h"
#include "host/components/NativeExtensions.h"
#include "ui/lists/Recycling.h"

namespace YarvGame::UI {

namespace {
// An empty handle gives an empty string, so in the error of CheckInternalInit the gap between the
// underscores shows which reference is absent.
std::string NameOf(const engine::Object* o) { return o ? o->name() : std::string(); }
}  // namespace

// BoundY is how far a record reaches down from its own offset, while Height stays the header
// alone. With a header of 40, three items of 30 and a space of 5, opening gives 40 + 3 * 35 = 145
// and closing gives 40 again.
void UIGroupWarpContent::GroupWarpItemData::Trigger(float heightSpace) {
    IsOpen = !IsOpen;
    if (!HasChildItemList) return;
    BoundY = Height;
    if (IsOpen)
        for (const auto& item : ChildItemList) BoundY += item.BoundY + heightSpace;
}

std::unique_ptr<engine::Component> UIGroupWarpContent::Clone() const {
    // Copies are made of templates, whose run-time state is still empty.
    return std::make_unique<UIGroupWarpContent>(*this);
}

// A new handle field that points into the copied hierarchy needs a line here too, or a copy would
// keep the template's object.
void UIGroupWarpContent::RemapReferences(const engine::ObjectRemap& remap) {
    scrollRect = remap(scrollRect);
    content = remap(content);
    goItemPrefab = remap(goItemPrefab);
    goHeaderPrefab = remap(goHeaderPrefab);
}

void UIGroupWarpContent::Awake() {
    // An empty path yields the list's own object, which only the scroll view wants. The other
    // three lookups therefore test for an empty path first; otherwise an unset path would make the
    // list its own content or template.
    auto find = [this](const std::string& path) -> engine::SceneObject* {
        if (path.empty()) return sceneObject();
        engine::Transform* t = transform()->Find(path);
        return t ? t->sceneObject() : nullptr;
    };
    if (!scrollRect.Get())
        if (engine::SceneObject* o = find(scrollRectPath))
            scrollRect = engine::Handle<engine::ScrollRect>(o->GetComponent<engine::ScrollRect>());
    if (!content.Get() && !contentPath.empty())
        content = engine::Handle<engine::RectTransform>(engine::RectTransform::Of(find(contentPath)));
    if (!goItemPrefab.Get() && !goItemPrefabPath.empty())
        goItemPrefab = engine::Handle<engine::SceneObject>(find(goItemPrefabPath));
    if (!goHeaderPrefab.Get() && !goHeaderPrefabPath.empty())
        goHeaderPrefab = engine::Handle<engine::SceneObject>(find(goHeaderPrefabPath));
    isAwake = true;
    CheckInternalInit();
}

// Before Awake this only stores the counts. Afterwards it builds at once, and a further call with
// at least one group rebuilds the list with every group closed.
void UIGroupWarpContent::Init(std::vector<int32_t> counts) {
    m_iDataCounts = std::move(counts);
    isInit = true;
    CheckInternalInit();
}

// A pool made by an earlier Init is reused. The name enters ItemPool only when creation succeeds;
// after a failure ShowItem finds no pool and leaves its record unbound, and the next Init tries
// again.
void UIGroupWarpContent::BindPool(engine::SceneObject* prefab, int32_t initCount) {
    const std::string& name = prefab->name();
    auto known = ItemPool.find(name);
    if (known != ItemPool.end()) {
        if (SceneObjectPool* pool = YarvPrefabPool::Get(known->second)) pool->UnSpawnAll();
        return;
    }
    if (YarvPrefabPool::CreateSync(name, prefab, initCount, 50, content->sceneObject())) ItemPool[name] = name;
}

void UIGroupWarpContent::CheckInternalInit() {
    if (!isAwake || !isInit) return;
    if (!scrollRect.Get() || !content.Get() || !goItemPrefab.Get() || !goHeaderPrefab.Get()) {
        engine::Log::Error(
            "异常:请检测<" + sceneObject()->name() +
            ">对象上UIGroupWarpContent对应ScrollRect、Content、GoItemPrefab、GoHeaderPrefab 是否存在值...." +
            NameOf(scrollRect.Get()) + " _" + NameOf(content.Get()) + "_" + NameOf(goItemPrefab.Get()) + "_" +
            NameOf(goHeaderPrefab.Get()));
        return;
    }
    // Without groups an earlier list, its records and its objects stay as they are.
    if (m_iDataCounts.empty()) return;
    BindPool(goItemPrefab.Get(), 4);
    BindPool(goHeaderPrefab.Get(), 2);
    // Every object went back to its pool above; the records drop their stale bindings.
    groupList.clear();
    spans_.clear();
    for (size_t i = 0; i < m_iDataCounts.size(); ++i) {
        GroupWarpItemData header;
        header.Index = int32_t(i);
        header.Name = goHeaderPrefab->name();
        header.Height = header.BoundY = headerHeight;
        groupList.push_back(std::move(header));
    }
    // The headers are new and have no items, yet the counts may equal those of the last build.
    // Without this reset updateGroupList would take them as already applied and leave the groups
    // empty.
    countsApplied_ = false;
    updateGroupList(m_iDataCounts);
    ready_ = true;
    // Otherwise each further Init would add one more listener and the pass would run several times
    // per scroll.
    scrollRect->onValueChanged.RemoveAllListeners();
    scrollRect->onValueChanged.AddListener([this](glm::vec2) { UpdateRecursively(); });
    UpdateRecursively();
}

bool UIGroupWarpContent::Ready(const char* operation) const {
    if (ready_) return true;
    // Before an initialisation with a group the pools do not exist yet.
    engine::Log::Error(std::string("UIGroupWarpContent ") + operation + ": Init with at least one group first");
    return false;
}

// Adds and removes records only at the end of a group, so those that stay keep their objects.
// Positions are left to the layout pass, which the callers run afterwards.
void UIGroupWarpContent::updateGroupList(const std::vector<int32_t>& counts) {
    if (countsApplied_ && counts == GroupDataCounts) return;
    countsApplied_ = true;
    GroupDataCounts = counts;
    spans_.clear();
    int32_t before = 0;
    for (size_t i = 0; i < counts.size() && i < groupList.size(); ++i) {
        GroupWarpItemData& header = groupList[i];
        header.HasChildItemList = true;
        auto& items = header.ChildItemList;
        // A negative count becomes zero; cast directly to size_t it would be a huge number.
        const size_t wanted = size_t(std::max(counts[i], 0));
        while (items.size() < wanted) {
            GroupWarpItemData item;
            item.Name = goItemPrefab.Get() ? goItemPrefab->name() : std::string();
            item.Height = item.BoundY = cellHeight;
            items.push_back(std::move(item));
        }
        while (items.size() > wanted) {
            // The object goes back before the record disappears, since the record holds the handle
            // needed to release it.
            RecycleItem(items.back());
            items.pop_back();
        }
        // Indices run on over all groups: counts of 3 and 2 give 0 to 2, then 3 to 4. A change in
        // one group shifts the items of the groups after it.
        for (size_t j = 0; j < items.size(); ++j) items[j].Index = before + int32_t(j);
        before += int32_t(wanted);
    }
    setUpdateContentSize();
}

// Two groups with headers of 40, cells of 30 and a space of 5, the first open with three items,
// give 80 + 5 + 3 * 35 = 190, which is where the last record ends.
void UIGroupWarpContent::setUpdateContentSize() {
    engine::RectTransform* c = content.Get();
    if (!c) return;
    const float groups = float(groupList.size());
    float height = headerHeight * groups + heightSpace * (groups - 1.0f);
    for (const auto& header : groupList)
        if (header.IsOpen) height += (cellHeight + heightSpace) * float(header.ChildItemList.size());
    c->SetSizeDelta({c->sizeDelta().x, height});
}

// Read from the records, because m_iDataCounts keeps the counts of the last Init and does not
// follow later edits.
std::vector<int32_t> UIGroupWarpContent::CurrentCounts() const {
    std::vector<int32_t> counts;
    counts.reserve(groupList.size());
    for (const auto& header : groupList) counts.push_back(int32_t(header.ChildItemList.size()));
    return counts;
}

// low and high are content offsets; subtracting p turns them into distances below the view's top.
// At p = 50000 the margin is 1.5. An open group without items keeps its infinite limits and so
// counts as hidden.
bool UIGroupWarpContent::ItemSpan::Hidden(float p, float view) const {
    // Each item's own test rounds differently from these sums; the margin keeps an item near either edge of
    // the band in the walk, so that skipping never changes what is shown.
    const float margin = 1.0f + std::abs(p) * 1e-5f;
    return high - p < -margin || low - p > view + margin;
}

void UIGroupWarpContent::UpdateRecursively() {
    engine::RectTransform* c = content.Get();
    if (!c) return;
    float t = 0.0f;
    const float p = c->anchoredPosition().y;
    if (spans_.size() != groupList.size()) spans_.assign(groupList.size(), ItemSpan());
    for (size_t g = 0; g < groupList.size(); ++g) {
        GroupWarpItemData& header = groupList[g];
        Layout(header, t, p);
        if (!header.HasChildItemList) continue;
        ItemSpan& span = spans_[g];
        auto& items = header.ChildItemList;
        if (!header.IsOpen) {
            // A walk with nothing in the band left no object bound, so a long hidden list is not
            // read here. Resetting the span makes the next opening walk afresh.
            if (span.live)
                for (auto& item : items) RecycleItem(item);
            span = ItemSpan();
            continue;
        }
        // A live span must be walked even if the group has now left the band, since its items
        // still hold objects that only the walk gives back. Comparing start exactly is enough:
        // unchanged records above produce the same sum, and any difference merely causes a new
        // walk.
        if (span.walked && !span.live && span.start == t && span.space == heightSpace && span.count == items.size() &&
            span.Hidden(p, viewPixel)) {
            t = span.end;
            continue;
        }
        ItemSpan walk;
        walk.walked = true;
        walk.start = t;
        walk.space = heightSpace;
        walk.count = items.size();
        walk.low = std::numeric_limits<float>::infinity();
        walk.high = -std::numeric_limits<float>::infinity();
        for (auto& item : items) {
            walk.low = std::min(walk.low, t);
            walk.high = std::max(walk.high, t + item.BoundY);
            // The |= calls Layout for each item, which also advances t and releases leavers. A
            // short-circuiting || would stop doing that after the first shown item.
            walk.live |= Layout(item, t, p);
        }
        walk.end = t;
        span = walk;
    }
}

// A record is shown when the stretch from a to a + BoundY touches the band from 0 to viewPixel,
// edges included. Once Trigger has opened a header, its BoundY spans the group, so it keeps its
// object while some of the group is in the band.
bool UIGroupWarpContent::Layout(GroupWarpItemData& r, float& t, float p) {
    const float a = t - p;
    const bool shown = !(a + r.BoundY < 0.0f || a > viewPixel);
    if (shown)
        ShowItem(r, t);
    else
        RecycleItem(r);
    // Each ShowItem overwrites the position before it, so the last case that applies wins. With t
    // = 0, Height 40 and BoundY 145, p = 60 pins the header at 60; at p = 120 the sum is -120 +
    // 105 = -15, so it sits at 105 and leaves together with its group.
    if (topHover && r.ItemPoolCtrl.Get() && r.HasChildItemList && r.IsOpen) {
        if (a < 0.0f) ShowItem(r, p);
        // Pushed up by the end of its group.
        if (a + (r.BoundY - r.Height) < 0.0f) ShowItem(r, t + r.BoundY - r.Height);
    }
    // Height, not BoundY, moves the offset: the items of an open group start right under the
    // header and add their own heights in the walk.
    t += r.Height + heightSpace;
    return shown;
}

void UIGroupWarpContent::ShowItem(GroupWarpItemData& r, float offset) {
    if (!r.ItemPoolCtrl.Get()) {
        auto known = ItemPool.find(r.Name);
        SceneObjectPool* pool = known == ItemPool.end() ? nullptr : YarvPrefabPool::Get(known->second);
        if (!pool) return;
        engine::SceneObject* object = pool->Spawn(glm::vec3(0.0f), glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
        if (!object) return;
        object->transform()->SetLocalScale(glm::vec3(1.0f));
        SetItemLocalPosition(object, glm::vec3(0.0f));
        // Headers draw above items.
        if (r.HasChildItemList)
            object->transform()->SetAsLastSibling();
        else
            object->transform()->SetAsFirstSibling();
        // This temporary list pool only supplies the release function, through which RecycleItem
        // can later release the object without looking up its pool.
        ListPool shared;
        shared.Bind(known->second, nullptr, 0, nullptr);
        PoolCtrl* ctrl = Components::NativeExtensions::GetComponentEx<PoolCtrl>(object);
        ctrl->SetReleaseFunc(shared.ReleaseFunc());
        ctrl->Initialize(false);
        // Stored before CallInit, which reads the object from this handle.
        r.ItemPoolCtrl = engine::Handle<PoolCtrl>(ctrl);
        CallInit(r);
    }
    if (PoolCtrl* ctrl = r.ItemPoolCtrl.Get()) {
        const glm::vec3 p = ctrl->transform()->localPosition();
        // Offsets grow downwards but local y grows upwards: an offset of 105 becomes y = -105.
        SetItemLocalPosition(ctrl->sceneObject(), {p.x, -offset, p.z});
    }
}

// Also called for unbound records, on every walk that finds them hidden. Clearing the handle is
// what makes ShowItem spawn and initialise an object again.
void UIGroupWarpContent::RecycleItem(GroupWarpItemData& r) {
    if (PoolCtrl* ctrl = r.ItemPoolCtrl.Get()) ctrl->Release();
    r.ItemPoolCtrl = {};
}

// Records without an object are skipped; their callbacks run when ShowItem binds one. The refresh
// methods can therefore pass hidden records too.
void UIGroupWarpContent::CallInit(const GroupWarpItemData& r) {
    PoolCtrl* ctrl = r.ItemPoolCtrl.Get();
    if (!ctrl) return;
    engine::SceneObject* object = ctrl->sceneObject();
    if (onInitializeItem) onInitializeItem(object, r.Name, r.Index, r.IsOpen);
    // Checked first so that a list without a script callback builds no argument list per item shown.
    if (onInitializeItemLua)
        CallListLua(onInitializeItemLua, mSelf, engine::LuaObject(object), r.Name, r.Index, r.IsOpen);
}

// Unlike the groups built by Init, a new one starts open. CurrentCounts reports 0 for it because
// it has no items yet, so the last entry is replaced by the wanted count.
void UIGroupWarpContent::AddHeader(int32_t count) {
    if (!Ready("AddHeader")) return;
    GroupWarpItemData header;
    header.Index = int32_t(groupList.size());
    header.Name = goHeaderPrefab.Get() ? goHeaderPrefab->name() : std::string();
    header.Height = header.BoundY = headerHeight;
    header.IsOpen = true;
    groupList.push_back(std::move(header));
    std::vector<int32_t> counts = CurrentCounts();
    counts.back() = count;
    updateGroupList(counts);
    UpdateRecursively();
}

void UIGroupWarpContent::AddItem(int32_t group, int32_t count) {
    if (!Ready("AddItem")) return;
    if (!ValidGroup(group) || count <= 0) return;
    std::vector<int32_t> counts = CurrentCounts();
    counts[size_t(group)] += count;
    updateGroupList(counts);
    UpdateRecursively();
}

// Items leave from the end of the group. A count larger than the group changes nothing: 3 items
// and a count of 4 leave 3.
void UIGroupWarpContent::DelItem(int32_t group, int32_t count) {
    if (!Ready("DelItem")) return;
    if (!ValidGroup(group) || count <= 0) return;
    std::vector<int32_t> counts = CurrentCounts();
    if (counts[size_t(group)] < count) return;
    counts[size_t(group)] -= count;
    updateGroupList(counts);
    UpdateRecursively();
}

// Sets only the flag; the shown objects follow at the next layout pass.
void UIGroupWarpContent::SetGroupOpen(int32_t group, bool open) {
    if (ValidGroup(group)) groupList[size_t(group)].IsOpen = open;
}

// The flip comes first, because the header's callback receives the new IsOpen and the layout pass
// reads the new BoundY.
void UIGroupWarpContent::ClickHeader(int32_t group) {
    if (!ValidGroup(group)) return;
    groupList[size_t(group)].Trigger(heightSpace);
    RefreshHeader(group);
    UpdateRecursively();
    setUpdateContentSize();
}

int32_t UIGroupWarpContent::GetGroupCount(int32_t group) const {
    return ValidGroup(group) ? int32_t(groupList[size_t(group)].ChildItemList.size()) : -1;
}

// Takes the running index over all groups. With counts of 3 and 2, index 4 becomes 4 - 3 = 1 in
// the second group, and index 5 is past the end and gives -1. GetItemGroupId walks the same way
// and returns the group.
int32_t UIGroupWarpContent::GetItemIndexInGroup(int32_t index) const {
    for (int32_t c : GroupDataCounts) {
        if (index < c) return index;
        index -= c;
    }
    return -1;
}

int32_t UIGroupWarpContent::GetItemGroupId(int32_t index) const {
    for (size_t g = 0; g < GroupDataCounts.size(); ++g) {
        if (index < GroupDataCounts[g]) return int32_t(g);
        index -= GroupDataCounts[g];
    }
    return -1;
}

void UIGroupWarpContent::RefreshHeader(int32_t group) {
    if (ValidGroup(group)) CallInit(groupList[size_t(group)]);
}

// Repeats the callbacks without moving anything, for example after AddItem has shifted the indices
// of later groups whose objects are already shown.
void UIGroupWarpContent::RefreshGroup(int32_t group) {
    if (!ValidGroup(group)) return;
    for (const auto& item : groupList[size_t(group)].ChildItemList) CallInit(item);
    RefreshHeader(group);
}

void UIGroupWarpContent::RefreshAll() {
    for (size_t g = 0; g < groupList.size(); ++g) {
        RefreshHeader(int32_t(g));
        RefreshGroup(int32_t(g));
    }
}

void UIGroupWarpContent::ResetPos() {
    if (scrollRect.Get()) scrollRect->StopMovement();
    if (engine::RectTransform* c = content.Get()) c->SetAnchoredPosition({c->anchoredPosition().x, 0.0f});
}

void UIGroupWarpContent::Start() { press_.Start(content.Get()); }

void UIGroupWarpContent::Update() {
    if (!press_.Update()) return;
    if (onBeginDrag) onBeginDrag();
    if (onBeginDragLua) onBeginDragLua.CallLogged({});
}

void UIGroupWarpContent::LateUpdate() {
    engine::RectTransform* c = content.Get();
    if (!c || !press_.LateUpdate(c, CanLerp, lerpType, scrollRect.Get())) return;
    if (onStop) onStop();
    if (onStopLua) onStopLua.CallLogged({});
}

// Objects return to each pool before it is cleared, and ItemPool is emptied only after the loop
// that reads it. With ready_ false, later calls of AddHeader, AddItem and DelItem log an error and
// return.
void UIGroupWarpContent::OnDestroy() {
    for (const auto& [prefabName, poolName] : ItemPool) {
        if (SceneObjectPool* pool = YarvPrefabPool::Get(poolName)) pool->UnSpawnAll();
        YarvPrefabPool::Clear(prefabName);
    }
    scrollRect = {};
    content = {};
    goItemPrefab = {};
    goHeaderPrefab = {};
    onInitializeItem = nullptr;
    onStop = nullptr;
    onBeginDrag = nullptr;
    onInitializeItemLua = engine::LuaFunction();
    onBeginDragLua = engine::LuaFunction();
    onStopLua = engine::LuaFunction();
    ItemPool.clear();
    ready_ = false;
}

}  // namespace YarvGame::UI

// Scripts set onInitializeItemLua, the heights and the self table before Init: it can run the
// first callbacks before it returns, and records copy their heights when they are made.
YARV_LUA_PUBLISH(YarvGame_UI_UIGroupWarpContent) {
    using YarvGame::UI::UIGroupWarpContent;
    engine::LuaClass<UIGroupWarpContent>("UIGroupWarpContent")
        .Base<engine::Component>()
        .Method("Init", &UIGroupWarpContent::Init)
        .Method("AddInitFunction", &UIGroupWarpContent::AddInitFunction)
        .Method("AddHeader", &UIGroupWarpContent::AddHeader)
        .Method("AddItem", &UIGroupWarpContent::AddItem)
        .Method("DelItem", &UIGroupWarpContent::DelItem)
        .Method("SetGroupOpen", &UIGroupWarpContent::SetGroupOpen)
        .Method("ClickHeader", &UIGroupWarpContent::ClickHeader)
        .Method("GetGroupCount", &UIGroupWarpContent::GetGroupCount)
        .Method("GetItemIndexInGroup", &UIGroupWarpContent::GetItemIndexInGroup)
        .Method("GetItemGroupId", &UIGroupWarpContent::GetItemGroupId)
        .Method("RefreshHeader", &UIGroupWarpContent::RefreshHeader)
        .Method("RefreshGroup", &UIGroupWarpContent::RefreshGroup)
        .Method("RefreshAll", &UIGroupWarpContent::RefreshAll)
        .Method("ResetPos", &UIGroupWarpContent::ResetPos)
        .Field("onInitializeItemLua", &UIGroupWarpContent::onInitializeItemLua)
        .Field("onBeginDragLua", &UIGroupWarpContent::onBeginDragLua)
        .Field("onStopLua", &UIGroupWarpContent::onStopLua)
        .Field("cellHeight", &UIGroupWarpContent::cellHeight)
        .Field("headerHeight", &UIGroupWarpContent::headerHeight);
}
