#pragma once
// Containers filled with a fixed number of items made from a template, without recycling by scroll
// position: every shown item exists and the script fills each one once per fill.
//   PrefabHelper   fills its own object's children from one template, optionally sizing itself to a
//                  one-row or one-column grid.
//   UIPrefabHelper fills a container from one of several templates (by shared-pool name or by position in
//                  an authored list), reusing the previous fill's objects through a reuse queue.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "assets/pool/PoolCtrl.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "engine/script/LuaState.h"
#include "engine/ui/Layout.h"

namespace YarvGame::UI {

class PrefabHelper : public engine::Component {
public:
    engine::Handle<engine::SceneObject> prefabObj;
    bool hasGrid = false;
    engine::LuaFunction onInitializeItemLua;
    engine::LuaTable mSelf;
    // Authored in templates: a path below the helper's object, looked up when it wakes.
    std::string prefabObjPath;

    void SetSelf(engine::LuaTable self) { mSelf = std::move(self); }
    void CheckAndCreateObjs(int32_t count, int32_t type = 0);
    void UpdateItem(int32_t index);
    void Refresh();
    void ResetObjPos(int32_t count);
    engine::GridLayoutGroup* Grid();

    void Awake() override;
    std::unique_ptr<engine::Component> Clone() const override;
    void RemapReferences(const engine::ObjectRemap& remap) override;

private:
    void CallItem(engine::SceneObject* item, int32_t index) const;

    int32_t mType = 0;
    int32_t mCount = 0;
    engine::Handle<engine::GridLayoutGroup> grid;
    bool gridLooked_ = false;
};

struct PrefabItemData {
    bool UsePool = false;
    int32_t Index = 0;
    engine::Handle<engine::SceneObject> ItemGo;
    engine::Handle<YarvGame::PoolCtrl> ItemPoolCtrl;
    // The local scale the object had before it was parked.
    std::optional<glm::vec3> OriginScale;
};

class UIPrefabHelper : public engine::Component {
public:
    engine::Handle<engine::SceneObject> m_content;
    std::vector<engine::Handle<engine::SceneObject>> m_itemPrefabs;
    bool m_autoSetLayer = false;
    engine::LuaFunction onInitializeItemLua;
    engine::LuaTable m_luaTable;
    // Authored in templates: paths below the helper's object, looked up when it wakes.
    std::string m_contentPath;
    std::vector<std::string> m_itemPrefabPaths;

    void SetLuaTable(engine::LuaTable table) { m_luaTable = std::move(table); }
    void InitByPrefabName(const std::string& name, int32_t count, int32_t extParam = 0);
    void InitByIndex(int32_t index, int32_t count, int32_t extParam = 0);
    void UpdateItem(int32_t index);
    void Refresh();
    void Clear(bool destroy = false) { ReleaseItems(destroy); }

    const std::vector<engine::Handle<engine::SceneObject>>& GetItemPrefabs() const { return m_itemPrefabs; }
    const std::vector<PrefabItemData>& Items() const { return m_kItemList; }
    size_t ReuseCount() const { return m_kItemReuseQueue.size(); }

    void Awake() override;
    void OnDisable() override;
    void OnDestroy() override;
    std::unique_ptr<engine::Component> Clone() const override;
    void RemapReferences(const engine::ObjectRemap& remap) override;

private:
    void Init(int32_t count, int32_t extParam);
    void RecycleItem(PrefabItemData& item);
    void ReleaseItems(bool destroy);
    // Destroys the parked objects not owned by a pool and returns the pooled ones, so that a new template
    // never fills from the old one's objects.
    void DropReuseQueue();
    void ApplyLayer(engine::SceneObject* object) const;
    void CallItem(const PrefabItemData& item) const;
    engine::Transform* Container() const;

    engine::Handle<engine::SceneObject> m_curUsePrefab;
    std::string m_curUsePrefabName;
    std::string m_curAssetName;
    std::vector<PrefabItemData> m_kItemList;
    std::vector<PrefabItemData> m_kItemReuseQueue;
    // The shared pool's name while one is bound; the pool is looked up again on every use.
    std::string m_kItemPool;
    int32_t m_count = 0;
    int32_t m_extParam = 0;
    // Bumped by every template switch and by destruction, so that a load completing afterwards is dropped.
    std::shared_ptr<uint64_t> generation_ = std::make_shared<uint64_t>(0);
};

}  // namespace YarvGame::UI
