#pragma once
// A single-column (or single-row) recycling list whose items each have their own size: laid out end to
// end with a fixed gap, item objects only for the items that overlap the view. Dragging past the start
// asks the script for older items, past the end for newer ones; older items go in at the front without
// a visible jump.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/routine/Routine.h"
#include "engine/script/LuaState.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "ui/lists/Recycling.h"
#include "ui/scrollers/ReScrollRect.h"

namespace YarvGame::UI {

enum class Layout : int32_t { Vertical = 0, Horizontal = 1 };
enum class Alignment : int32_t { Left = 0, Mid = 1, Right = 2, Top = 3, Bottom = 4 };

struct ListItemData {
    int32_t index = 0;
    glm::vec2 itemSize{0.0f};
    engine::Handle<YarvGame::PoolCtrl> ItemPoolCtrl;
};

// The sizes a script hands over in one go.
class DiffSizeDataList {
public:
    static std::shared_ptr<DiffSizeDataList> New() { return std::make_shared<DiffSizeDataList>(); }
    void Add(glm::vec2 size) { DiffSizeList.push_back(size); }
    std::vector<glm::vec2> DiffSizeList;
};

class UIDiffSizeWarpContent : public engine::Component {
public:
    using OnInitializeItem = std::function<void(engine::SceneObject* item, int32_t index)>;

    Layout layout = Layout::Vertical;
    // x: the gap after each item of a horizontal list; y: of a vertical one.
    glm::vec2 spacing{0.0f};
    bool needMoveTop = true;
    engine::Handle<engine::SceneObject> itemPrefab;
    // Authored in templates: the template's path below the list's object, looked up when it wakes.
    std::string itemPrefabPath;
    // Kept for the templates; nothing reads it.
    Alignment alignment = Alignment::Left;

    engine::LuaFunction onInitializeItemLua;
    engine::LuaFunction onLoadHistoryItemLua;
    engine::LuaFunction onHistoryAddLua;
    engine::LuaFunction onLoadNewItemLua;
    engine::LuaFunction onNewItemAddLua;
    engine::LuaTable mSelf;
    OnInitializeItem onInitializeItem;

    // ---- what the scripts call ----
    // Called from one of the list's own script callbacks while it updates its items (the item init, a
    // request for more), a call that changes the list (Init, AddItem, DelItem, ClearItems and the like)
    // is applied only once that update is over, in the order made; the list logs a warning the first time.
    void SetSelf(engine::LuaTable self) { mSelf = std::move(self); }
    void AddItem(int32_t index, glm::vec2 size, int32_t type = 1);
    void UpdateItem(int32_t index, const glm::vec2* size = nullptr);
    void DelItem(int32_t index);
    void SetDataList(const DiffSizeDataList* list);
    void Refresh();
    void SetDataNow(bool atTop);
    void ClearItems(bool force = false);
    void SetForceUpdate() { forceUpdate = true; }
    void LocateTo(int32_t index);
    void OnPointerClick(const engine::PointerEventData& data);
    // The scroll view's value-changed handler: the range update only when the first shown item or the
    // shown count moved.
    void OnValueChanged(glm::vec2 normalized);
    virtual void OnClick(int32_t index) {}
    virtual void OnProgress(float progress) {}

    ReScrollRect* ScrollView() const { return scrollRect.Get(); }
    engine::RectTransform* Content() const { return content.Get(); }
    const std::vector<ListItemData>& Items() const { return lstData; }
    const std::vector<ListItemData>& PendingHistory() const { return lstTopData; }
    const std::vector<ListItemData>& PendingNew() const { return lstBottomData; }
    bool Initialized() const { return initialized; }
    // Scripts replace the item list (the objects are parked and bound again) or either pending list.
    void SetItems(std::vector<ListItemData> items);
    void SetPendingHistory(std::vector<ListItemData> items);

    // ---- the layout, also for tests ----
    glm::vec2 GetItemAnchorPos(int32_t index) const;
    glm::vec2 GetContentSize() const;
    int32_t GetStartIndex() const;
    int32_t GetMaxShowItemNum(int32_t first) const;
    int32_t GetCurrentShowItemNum(int32_t first) const;

    void Awake() override;
    void OnDisable() override;
    void OnDestroy() override;
    std::unique_ptr<engine::Component> Clone() const override;
    void RemapReferences(const engine::ObjectRemap& remap) override { itemPrefab = remap(itemPrefab); }

private:
    int Axis() const { return layout == Layout::Vertical ? 1 : 0; }
    float Along(glm::vec2 v) const { return v[Axis()]; }
    void Init();
    void BindPool();
    // The first shown item, and the length of the items before it (with their gaps).
    int32_t StartIndex(float& before) const;
    float SizeBefore(int32_t first) const;
    int32_t ShownFrom(int32_t first, float before) const;
    void SetContentSize();
    void UpdateRectItem();
    void ShowEnd();
    void RecycleItem(ListItemData& item, bool force);
    void ShowItem(ListItemData& item);
    void ForceClear();
    void CallLua(const engine::LuaFunction& fn, std::vector<engine::LuaValue> args) const;
    void EndDragLoadCheck();
    void SetHistory();
    void SetNew();
    std::string ParkedName() const { return m_sPrefabName.empty() ? "Item_Reuse" : m_sPrefabName + "_Reuse"; }
    std::string ReleasedName() const { return m_sPrefabName.empty() ? "Item_Reuse" : m_sPrefabName; }
    static engine::Routine LoadGate(engine::Handle<UIDiffSizeWarpContent> self, bool history);
    static engine::Routine Insert(engine::Handle<UIDiffSizeWarpContent> self, std::vector<ListItemData> batch,
                                  bool atTop);

    engine::Handle<ReScrollRect> scrollRect;
    engine::Handle<engine::RectTransform> content;
    bool initialized = false;
    glm::vec2 scrollRectSize{0.0f};
    int32_t lastStartInex = 0;
    int32_t lastShowNum = 0;
    std::vector<ListItemData> lstData;
    std::vector<ListItemData> lstTopData;
    std::vector<ListItemData> lstBottomData;
    ReuseQueue m_kItemReuseQueue;
    ListPool m_kItemPool;
    std::string m_sPrefabName;
    engine::Handle<engine::Scrollbar> scrollbar;
    bool scrollbarLooked_ = false;
    bool isLoadHistory = true;
    bool isLoadNew = true;
    glm::vec2 dragBeginPos{0.0f};
    glm::vec2 dragEndPos{0.0f};
    bool forceUpdate = false;
    glm::vec2 leftTopCorner{0.0f};
    std::vector<int32_t> showList_;
    ListGuard guard_{"UIDiffSizeWarpContent"};
};

}  // namespace YarvGame::UI
