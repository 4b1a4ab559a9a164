#pragma once
// A vertical list of collapsible groups: a header object per group and item objects below it, only for the
// records that overlap the band under the view's top edge, taken from two shared template pools (headers,
// items). While an open group is scrolled past, its header can stay pinned at the view's top until the
// end of the group pushes it up. Unlike the plain recycling list there is no reuse queue: leavers go
// straight back to their pool.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "assets/pool/PoolCtrl.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/script/LuaState.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "ui/lists/UIWarpContent.h"

namespace YarvGame::UI {

class UIGroupWarpContent : public engine::Component {
public:
    using LerpType = UIWarpContent::LerpType;
    using OnInitializeItem =
        std::function<void(engine::SceneObject* item, const std::string& name, int32_t index, bool isOpen)>;

    // A group header or an item.
    struct GroupWarpItemData {
        // Header: the group's position; item: its running index over all groups.
        int32_t Index = 0;
        engine::Handle<YarvGame::PoolCtrl> ItemPoolCtrl;
        // Headers only (HasChildItemList).
        std::vector<GroupWarpItemData> ChildItemList;
        bool HasChildItemList = false;
        bool IsOpen = false;
        std::string Name;
        float Height = 0.0f;
        float BoundY = 0.0f;

        // Flips the open flag; a header's extent follows: its own height closed, the whole group open.
        void Trigger(float heightSpace);
    };

    bool CanLerp = false;
    bool topHover = true;
    LerpType lerpType = LerpType::Grid;
    float cellHeight = 0.0f;
    float headerHeight = 0.0f;
    float heightSpace = 0.0f;
    float viewPixel = 200.0f;
    engine::Handle<engine::ScrollRect> scrollRect;
    engine::Handle<engine::RectTransform> content;
    engine::Handle<engine::SceneObject> goItemPrefab;
    engine::Handle<engine::SceneObject> goHeaderPrefab;
    // Authored in templates: paths below the list's object (the scroll view's may be empty: the list's own).
    std::string scrollRectPath;
    std::string contentPath;
    std::string goItemPrefabPath;
    std::string goHeaderPrefabPath;

    engine::LuaFunction onInitializeItemLua;
    engine::LuaFunction onBeginDragLua;
    engine::LuaFunction onStopLua;
    engine::LuaTable mSelf;
    OnInitializeItem onInitializeItem;
    std::function<void()> onStop;
    std::function<void()> onBeginDrag;

    // ---- what the scripts call ----
    void Init(std::vector<int32_t> counts);
    void AddInitFunction(engine::LuaTable self) { mSelf = std::move(self); }
    void AddHeader(int32_t count);
    void AddItem(int32_t group, int32_t count);
    void DelItem(int32_t group, int32_t count);
    void SetGroupOpen(int32_t group, bool open);
    void ClickHeader(int32_t group);
    int32_t GetGroupCount(int32_t group) const;
    int32_t GetItemIndexInGroup(int32_t index) const;
    int32_t GetItemGroupId(int32_t index) const;
    void RefreshHeader(int32_t group);
    void RefreshGroup(int32_t group);
    void RefreshAll();
    void ResetPos();

    // ---- read access for tests and owners ----
    const std::vector<GroupWarpItemData>& Groups() const { return groupList; }
    const std::map<std::string, std::string>& Pools() const { return ItemPool; }
    // The layout pass; also run on every value change of the scroll view.
    void UpdateRecursively();

    void Awake() override;
    void Start() override;
    void Update() override;
    void LateUpdate() override;
    void OnDestroy() override;
    std::unique_ptr<engine::Component> Clone() const override;
    void RemapReferences(const engine::ObjectRemap& remap) override;

private:
    void CheckInternalInit();
    bool Ready(const char* operation) const;
    bool ValidGroup(int32_t group) const { return group >= 0 && size_t(group) < groupList.size(); }
    void BindPool(engine::SceneObject* prefab, int32_t initCount);
    void updateGroupList(const std::vector<int32_t>& counts);
    void setUpdateContentSize();
    std::vector<int32_t> CurrentCounts() const;
    // Whether the record is in the band (and so asked for an object).
    bool Layout(GroupWarpItemData& record, float& t, float p);
    void ShowItem(GroupWarpItemData& record, float offset);
    void RecycleItem(GroupWarpItemData& record);
    void CallInit(const GroupWarpItemData& record);

    // Template name to the shared pool's name.
    std::map<std::string, std::string> ItemPool;
    std::vector<GroupWarpItemData> groupList;
    std::vector<int32_t> GroupDataCounts;
    std::vector<int32_t> m_iDataCounts;
    bool countsApplied_ = false;
    bool ready_ = false;
    bool isAwake = false;
    bool isInit = false;
    ListPressTracker press_;

    // What the last walk over an open group's items found: the offsets it started and ended at, how far its
    // items reached, and whether any was in the band. A pass that reaches the group at the same offset with the
    // group unchanged and all of it well outside the band takes the recorded end instead of walking again: the
    // same sum, without reading the records of a long list that stay hidden.
    struct ItemSpan {
        bool walked = false;
        bool live = false;
        float start = 0.0f, end = 0.0f, low = 0.0f, high = 0.0f, space = 0.0f;
        size_t count = 0;
        bool Hidden(float p, float view) const;
    };
    std::vector<ItemSpan> spans_;
};

}  // namespace YarvGame::UI
