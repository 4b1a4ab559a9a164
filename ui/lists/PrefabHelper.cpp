/*
 * Fills containers with items and calls a Lua function for each one with the item, its index and
 * an extra number. PrefabHelper works directly on its own children: it reuses them by position,
 * instantiates what is lacking and deactivates the surplus. UIPrefabHelper has two entry points,
 * by name and by index, which discard the old template's items when the template changes and then
 * meet in Init. Init parks the previous fill in a queue and draws on that queue before existing
 * children, a shared pool or a new instance. A generation counter ties pending pool loads to the
 * template that asked for them.
 */
#include "ui/lists/PrefabHelper.h"

#include <algorithm>

#include <fmt/format.h>

#include "assets/pool/SceneObjectPool.h"
#include "assets/resource/YarvPrefabPool.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/layers/LayerMask.h"
#include "engine/log/Log.h"
#include "engine/script/LuaClass.h"
#include "engine/ui/RectTransform.h"
#include "host/components/NativeExtensions.h"
#include "host/lua/Util.h"
#include "ui/lists/Recycling.h"
#include "ui/root/SortingLayerController.h"
#include "ui/root/UIManager.h"

namespace YarvGame::UI {

namespace {

engine::SceneObject* FindBelow(engine::Component& self, const std::string& path) {
    if (path.empty()) return nullptr;
    engine::Transform* t = self.transform()->Find(path);
    return t ? t->sceneObject() : nullptr;
}

void ResetLocal(engine::SceneObject* object) {
    engine::Transform* t = object->transform();
    SetItemLocalPosition(object, glm::vec3(0.0f));
    // The quaternion takes w first, so this is the identity rotation.
    t->SetLocalRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    t->SetLocalScale(glm::vec3(1.0f));
}

}  // namespace

// ---- PrefabHelper ----

std::unique_ptr<engine::Component> PrefabHelper::Clone() const {
    auto copy = std::make_unique<PrefabHelper>(*this);
    // A copied handle would still refer to the source object's grid; clearing it and the flag
    // makes the copy look on its own object.
    copy->grid = {};
    copy->gridLooked_ = false;
    return copy;
}

void PrefabHelper::RemapReferences(const engine::ObjectRemap& remap) { prefabObj = remap(prefabObj); }

void PrefabHelper::Awake() {
    // A template that is already set takes precedence over the authored path.
    if (!prefabObj.Get())
        if (engine::SceneObject* o = FindBelow(*this, prefabObjPath))
            prefabObj = engine::Handle<engine::SceneObject>(o);
}

engine::GridLayoutGroup* PrefabHelper::Grid() {
    // The search happens once, even when it finds nothing, so a grid component added after the
    // first call is not picked up.
    if (!gridLooked_) {
        gridLooked_ = true;
        grid = engine::Handle<engine::GridLayoutGroup>(sceneObject()->GetComponent<engine::GridLayoutGroup>());
    }
    return grid.Get();
}

void PrefabHelper::CallItem(engine::SceneObject* item, int32_t index) const {
    CallListLua(onInitializeItemLua, mSelf, engine::LuaObject(item), index, mType);
}

// The type and count are kept, because UpdateItem and Refresh later pass the same type and cover
// the same range without being told again.
void PrefabHelper::CheckAndCreateObjs(int32_t count, int32_t type) {
    mType = type;
    mCount = count;
    if (hasGrid)
        if (engine::GridLayoutGroup* g = Grid())
            if (engine::RectTransform* rect = engine::RectTransform::Of(sceneObject())) {
                // Zero horizontal spacing marks a single column and sizes the height; otherwise
                // zero vertical spacing marks a single row and sizes the width. Five cells of
                // height 80 with spacing 10 give 90 * 5 - 10 = 440. With both spacings set the
                // size stays as it was.
                glm::vec2 size = rect->sizeDelta();
                if (g->spacing.x == 0.0f)
                    size.y = (g->cellSize.y + g->spacing.y) * float(count) - g->spacing.y;
                else if (g->spacing.y == 0.0f)
                    size.x = (g->cellSize.x + g->spacing.x) * float(count) - g->spacing.x;
                rect->SetSizeDelta(size);
            }
    engine::Transform* t = transform();
    // Counted before anything is instantiated, so indices below it are existing children and the
    // rest need new objects.
    const int32_t children = int32_t(t->childCount());
    // Deactivated first, so that the callbacks below see only this fill's items active.
    for (int32_t i = std::max(count, 0); i < children; ++i) t->GetChild(size_t(i))->sceneObject()->SetActive(false);
    for (int32_t i = 0; i < count; ++i) {
        engine::SceneObject* item = nullptr;
        if (i < children) {
            item = t->GetChild(size_t(i))->sceneObject();
        } else {
            // Without a template the fill ends after the children that already exist.
            if (!prefabObj.Get()) break;
            item = engine::Instantiate(prefabObj.Get(), t);
            if (!item) break;
            ResetLocal(item);
            item->SetName(prefabObj->name() + std::to_string(item->transform()->GetSiblingIndex()));
        }
        // Activated before the callback, so the script receives an active item, including one that
        // an earlier, shorter fill had switched off.
        item->SetActive(true);
        CallItem(item, i);
    }
}

void PrefabHelper::UpdateItem(int32_t index) {
    if (!onInitializeItemLua || index < 0) return;
    if (engine::Transform* child = transform()->GetChild(size_t(index))) CallItem(child->sceneObject(), index);
}

void PrefabHelper::Refresh() {
    // Calls the script again for the last fill's range; nothing is created, and positions without
    // a child are passed over.
    for (int32_t i = 0; i < mCount; ++i) UpdateItem(i);
}

void PrefabHelper::ResetObjPos(int32_t count) {
    engine::Transform* t = transform();
    for (int32_t i = 0; i < count && size_t(i) < t->childCount(); ++i) {
        engine::SceneObject* child = t->GetChild(size_t(i))->sceneObject();
        SetItemLocalPosition(child, glm::vec3(0.0f));
        // Position and scale are reset for the first children up to the count; rotation is left as
        // it is.
        child->transform()->SetLocalScale(glm::vec3(1.0f));
    }
}

// ---- UIPrefabHelper ----

std::unique_ptr<engine::Component> UIPrefabHelper::Clone() const {
    // Copies are made of templates, whose run-time state is still empty; each copy tracks its own loads.
    auto copy = std::make_unique<UIPrefabHelper>(*this);
    // The member copy would share one counter between both helpers, and a template switch in one
    // would then cancel the other's pending load.
    copy->generation_ = std::make_shared<uint64_t>(0);
    return copy;
}

void UIPrefabHelper::RemapReferences(const engine::ObjectRemap& remap) {
    m_content = remap(m_content);
    // Replaced in place, so the positions that InitByIndex uses stay the same.
    for (auto& prefab : m_itemPrefabs) prefab = remap(prefab);
}

void UIPrefabHelper::Awake() {
    if (!m_content.Get())
        if (engine::SceneObject* o = FindBelow(*this, m_contentPath))
            m_content = engine::Handle<engine::SceneObject>(o);
    // A path that finds nothing still takes up its slot, which keeps later indices in step with
    // the authored list; InitByIndex reports such an empty slot as an error.
    if (m_itemPrefabs.empty())
        for (const std::string& path : m_itemPrefabPaths) m_itemPrefabs.emplace_back(FindBelow(*this, path));
}

engine::Transform* UIPrefabHelper::Container() const {
    engine::SceneObject* c = m_content.Get();
    // Resolved from the handle on each call, so the result is null while no content object is set
    // or once it is gone.
    return c ? c->transform() : nullptr;
}

// Fills at once if the named pool exists, otherwise requests it and fills when it is ready. In the
// second case the items of an unchanged template stay in place until then.
void UIPrefabHelper::InitByPrefabName(const std::string& name, int32_t count, int32_t extParam) {
    // The previous fill may have come from InitByIndex, so the held template object is compared by
    // name as well as the previous pool name. On a first call both are empty and nothing is
    // released.
    const bool objectDiffers = m_curUsePrefab.Get() && m_curUsePrefab->name() != name;
    if (objectDiffers || (!m_curUsePrefabName.empty() && m_curUsePrefabName != name)) {
        ReleaseItems(true);
        DropReuseQueue();
        if (objectDiffers) m_curUsePrefab = {};
    }
    m_curUsePrefabName = name;
    m_curAssetName = name;
    if (YarvPrefabPool::Exist(name)) {
        Init(count, extParam);
        return;
    }
    // The callback may run after the helper is gone, so it captures a handle and a weak pointer to
    // the counter instead of the raw pointer.
    engine::Handle<UIPrefabHelper> self(this);
    // Read after the switch above may have raised it. A load requested at generation 3 is ignored
    // if another switch has made it 4 by the time the load completes.
    const uint64_t generation = *generation_;
    std::weak_ptr<uint64_t> current = generation_;
    YarvPrefabPool::CreateAsync(
        name, count, 10,
        [self, current, generation, name, count, extParam](SceneObjectPool*) {
            // Dropped when the helper is gone or has switched template since.
            auto now = current.lock();
            UIPrefabHelper* helper = self.Get();
            if (!now || *now != generation || !helper || helper->m_curUsePrefabName != name) return;
            helper->Init(count, extParam);
        },
        nullptr);
}

void UIPrefabHelper::InitByIndex(int32_t index, int32_t count, int32_t extParam) {
    engine::SceneObject* entry =
        index >= 0 && size_t(index) < m_itemPrefabs.size() ? m_itemPrefabs[size_t(index)].Get() : nullptr;
    // A negative index, one past the end or an empty slot is logged, and the current items stay
    // untouched.
    if (!entry) {
        engine::Log::Error(
            fmt::format("UIPrefabHelper InitByIndex Error : prefabIdx:{} or m_itemPrefabs invalid", index));
        return;
    }
    const bool nameDiffers = !m_curUsePrefabName.empty() && m_curUsePrefabName != entry->name();
    // The held template is compared by identity here, so two entries sharing a name still count as
    // different templates.
    if (nameDiffers || (m_curUsePrefab.Get() && m_curUsePrefab.Get() != entry)) {
        ReleaseItems(true);
        DropReuseQueue();
        if (nameDiffers) m_curUsePrefabName.clear();
    }
    m_curUsePrefab = engine::Handle<engine::SceneObject>(entry);
    m_curAssetName = entry->name();
    Init(count, extParam);
}

// Expects the entry points to have set the template name or object and the name used for the
// items. The count and extra number are stored first, since Refresh and the callbacks read them
// from the members.
void UIPrefabHelper::Init(int32_t count, int32_t extParam) {
    m_extParam = extParam;
    m_count = count;
    engine::SceneObject* prefab = m_curUsePrefab.Get();
    if (m_curUsePrefabName.empty() && !prefab) {
        engine::Log::Error(fmt::format("UIPrefabHelper m_curUsePrefabName:{} or m_itemPrefab:{} is invalid",
                                       m_curUsePrefabName, prefab ? prefab->name() : std::string()));
        return;
    }
    engine::Transform* container = Container();
    if (!container) return;
    // A template chosen by index is also looked up under its own name, so its items come from a
    // shared pool if one exists under that name.
    const std::string poolName = m_curUsePrefabName.empty() ? prefab->name() : m_curUsePrefabName;
    SceneObjectPool* pool = YarvPrefabPool::Get(poolName);
    m_kItemPool = pool ? poolName : std::string();

    // The whole previous fill is parked before the loop takes objects back from the front of the
    // queue. Going from 5 items to 3 with an empty queue reuses three objects and leaves two
    // parked for a later, larger fill.
    for (auto& item : m_kItemList) RecycleItem(item);
    m_kItemList.clear();
    const int32_t children = int32_t(container->childCount());
    for (int32_t index = 0; index < count; ++index) {
        PrefabItemData record;
        // Records whose object has been destroyed in the meantime are discarded, so the front of
        // the queue is usable or the queue is empty.
        while (!m_kItemReuseQueue.empty() && !m_kItemReuseQueue.front().ItemGo.Get())
            m_kItemReuseQueue.erase(m_kItemReuseQueue.begin());
        if (!m_kItemReuseQueue.empty()) {
            record = m_kItemReuseQueue.front();
            m_kItemReuseQueue.erase(m_kItemReuseQueue.begin());
            // Undoes the flag set by RecycleItem, so the layout group places the item again.
            if (auto* element = record.ItemGo->GetComponent<engine::LayoutElement>()) element->ignoreLayout = false;
        } else {
            // Objects already in the container are adopted before new ones are made. The child
            // count was taken before the loop, so children added by this fill do not extend the
            // range.
            engine::SceneObject* child = index < children ? container->GetChild(size_t(index))->sceneObject() : nullptr;
            // A child already bound in this fill (one parked before and taken again) is not bound twice.
            if (child && std::any_of(m_kItemList.begin(), m_kItemList.end(),
                                     [child](const PrefabItemData& d) { return d.ItemGo.Get() == child; }))
                child = nullptr;
            if (child) {
                record.ItemGo = engine::Handle<engine::SceneObject>(child);
            } else if (!pool && prefab) {
                record.ItemGo = engine::Handle<engine::SceneObject>(engine::Instantiate(prefab, container));
            } else if (pool) {
                ListPool shared;
                shared.Bind(poolName, nullptr, 0, nullptr);
                if (PoolCtrl* ctrl = SpawnItem(shared)) {
                    ctrl->transform()->SetParent(container, false);
                    record.ItemGo = engine::Handle<engine::SceneObject>(ctrl->sceneObject());
                    record.ItemPoolCtrl = engine::Handle<PoolCtrl>(ctrl);
                    // ReleaseItems and DropReuseQueue read this flag to decide whether the object
                    // goes back to its pool or is handled locally.
                    record.UsePool = true;
                }
            }
            // An index that yields no object is skipped without a callback, so the item list holds
            // only records that had one.
            if (!record.ItemGo.Get()) continue;
        }
        record.Index = index;
        engine::SceneObject* object = record.ItemGo.Get();
        SetItemLocalPosition(object, glm::vec3(0.0f));
        // A parked object has scale zero, so the scale saved at parking is put back; an object
        // that was never parked gets a scale of one.
        object->transform()->SetLocalScale(record.OriginScale.value_or(glm::vec3(1.0f)));
        object->SetName(m_curAssetName + std::to_string(index));
        // Places the item at its index among the container's children, which moves objects still
        // parked there behind the filled ones.
        object->transform()->SetSiblingIndex(index);
        m_kItemList.push_back(record);
        ApplyLayer(object);
        // Comes last, so the script sees the item with its name, order and layer already set and
        // can override them.
        CallItem(m_kItemList.back());
    }
}

// Parks an object without deactivating or reparenting it: it is scaled to zero and moved far down.
// A record whose object is gone is not queued.
void UIPrefabHelper::RecycleItem(PrefabItemData& item) {
    engine::SceneObject* object = item.ItemGo.Get();
    if (!object) return;
    // Under a grid, a parked object would still occupy a cell unless the layout ignores it.
    engine::Transform* container = Container();
    if (container && container->sceneObject()->GetComponent<engine::GridLayoutGroup>())
        Components::NativeExtensions::GetComponentEx<engine::LayoutElement>(object)->ignoreLayout = true;
    // Must be read before the next line sets the scale to zero, or the original scale would be
    // lost.
    item.OriginScale = object->transform()->localScale();
    object->transform()->SetLocalScale(glm::vec3(0.0f));
    SetItemLocalPosition(object, {0.0f, -10000.0f, 0.0f});
    object->SetName(m_curAssetName.empty() ? std::string("Prefab_Reuse") : m_curAssetName + "_Reuse");
    m_kItemReuseQueue.push_back(item);
}

void UIPrefabHelper::ReleaseItems(bool destroy) {
    std::vector<PrefabItemData> items;
    // The member list is emptied before the first object is released, so code triggered by a
    // release or destruction does not see half-released items.
    items.swap(m_kItemList);
    for (auto& item : items) {
        // Pooled items go back to their pool whatever the argument says; the argument only chooses
        // between destroying and parking the others.
        if (item.UsePool) {
            if (PoolCtrl* ctrl = item.ItemPoolCtrl.Get()) ctrl->Release();
        } else if (destroy) {
            if (engine::SceneObject* object = item.ItemGo.Get()) engine::DestroyImmediate(object);
        } else {
            RecycleItem(item);
        }
    }
}

void UIPrefabHelper::DropReuseQueue() {
    std::vector<PrefabItemData> parked;
    parked.swap(m_kItemReuseQueue);
    for (auto& item : parked) {
        if (item.UsePool) {
            if (PoolCtrl* ctrl = item.ItemPoolCtrl.Get()) ctrl->Release();
        } else if (engine::SceneObject* object = item.ItemGo.Get()) {
            engine::DestroyImmediate(object);
        }
    }
    // A load requested for the previous template compares its captured number with this one and
    // then does nothing.
    ++*generation_;
}

void UIPrefabHelper::ApplyLayer(engine::SceneObject* object) const {
    if (!m_autoSetLayer || !object) return;
    // The 3D root is tested before the UI canvas, so it decides for an object below both. An
    // object below neither keeps its layer.
    engine::Transform* bubbleRoot = GuiRoots::ThreeDGuiRoot ? GuiRoots::ThreeDGuiRoot() : nullptr;
    if (bubbleRoot && object->transform()->IsChildOf(bubbleRoot)) {
        LuaFramework::Util::SetLayer(object, engine::LayerMask::NameToLayer("3DUI"));
        return;
    }
    engine::SceneObject* canvas = UIManager::UICanvasObj();
    if (canvas && object->transform()->IsChildOf(canvas->transform()))
        object->SetLayer(engine::LayerMask::NameToLayer("UI"));
}

void UIPrefabHelper::CallItem(const PrefabItemData& item) const {
    if (engine::SceneObject* object = item.ItemGo.Get())
        CallListLua(onInitializeItemLua, m_luaTable, engine::LuaObject(object), item.Index, m_extParam);
}

void UIPrefabHelper::UpdateItem(int32_t index) {
    // The index counts positions in the item list, not children of the container, where parked
    // objects may also hang.
    if (index < 0 || size_t(index) >= m_kItemList.size()) return;
    // The layer depends on where the object hangs at the moment, so it is determined again before
    // the script is called.
    ApplyLayer(m_kItemList[size_t(index)].ItemGo.Get());
    CallItem(m_kItemList[size_t(index)]);
}

void UIPrefabHelper::Refresh() {
    // The requested count can exceed the number of items made; UpdateItem's range check skips the
    // excess.
    for (int32_t i = 0; i < m_count; ++i) UpdateItem(i);
}

void UIPrefabHelper::OnDisable() {
    // Acts only if the last fill found a shared pool: pooled items are returned while the helper
    // is disabled, and the others are parked for reuse.
    if (!m_kItemPool.empty()) ReleaseItems(false);
}

void UIPrefabHelper::OnDestroy() {
    ReleaseItems(false);
    m_kItemPool.clear();
    m_kItemReuseQueue.clear();
    // The counter may briefly outlive the helper while a load callback holds a lock on it, so
    // raising it also invalidates loads that are still pending.
    ++*generation_;
}

}  // namespace YarvGame::UI

YARV_LUA_PUBLISH(YarvGame_UI_PrefabHelper) {
    using YarvGame::UI::PrefabHelper;
    // Scripts may omit the type argument of CheckAndCreateObjs, which then passes 0 to the
    // callbacks.
    engine::LuaClass<PrefabHelper>("PrefabHelper")
        .Base<engine::Component>()
        .Method("SetSelf", &PrefabHelper::SetSelf)
        .Method("CheckAndCreateObjs",
                [](PrefabHelper& h, int32_t count, std::optional<int32_t> type) {
                    h.CheckAndCreateObjs(count, type.value_or(0));
                })
        .Method("UpdateItem", &PrefabHelper::UpdateItem)
        .Method("Refresh", &PrefabHelper::Refresh)
        .Method("ResetObjPos", &PrefabHelper::ResetObjPos)
        .Field("onInitializeItemLua", &PrefabHelper::onInitializeItemLua)
        .Field("hasGrid", &PrefabHelper::hasGrid)
        .Property("Grid", &PrefabHelper::Grid);
}

YARV_LUA_PUBLISH(YarvGame_UI_UIPrefabHelper) {
    using YarvGame::UI::UIPrefabHelper;
    // The extra number is optional for both fill methods and defaults to 0. Clear without an
    // argument parks the items that have no pool instead of destroying them.
    engine::LuaClass<UIPrefabHelper>("UIPrefabHelper")
        .Base<engine::Component>()
        .Method("SetLuaTable", &UIPrefabHelper::SetLuaTable)
        .Method("InitByPrefabName",
                [](UIPrefabHelper& h, const std::string& name, int32_t count, std::optional<int32_t> ext) {
                    h.InitByPrefabName(name, count, ext.value_or(0));
                })
        .Method("InitByIndex", [](UIPrefabHelper& h, int32_t index, int32_t count,
                                  std::optional<int32_t> ext) { h.InitByIndex(index, count, ext.value_or(0)); })
        .Method("UpdateItem", &UIPrefabHelper::UpdateItem)
        .Method("Refresh", &UIPrefabHelper::Refresh)
        .Method("Clear", [](UIPrefabHelper& h, std::optional<bool> destroy) { h.Clear(destroy.value_or(false)); })
        .Field("onInitializeItemLua", &UIPrefabHelper::onInitializeItemLua);
}
