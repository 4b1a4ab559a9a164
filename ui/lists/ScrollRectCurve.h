#pragma once
// A recycling list for picker wheels: one slot per data index, instances only for a window of lines, taken
// from a pool and returned to it as they leave (no reuse queue), and one scroll offset per item that puts it
// on the selection line. A layout component on the same object (CurveLayout) bends and shrinks the visible
// items; it plugs in through the hooks below, which scripts may also set.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/Component.h"
#include "engine/script/LuaState.h"
#include "engine/ui/RectTransform.h"
#include "ui/lists/PickerScrollRect.h"
#include "ui/lists/Recycling.h"
#include "ui/scrollers/WarpItemData.h"

namespace YarvGame::UI {

// A layout hook: a callable that may be empty (then calling it does nothing).
template <class... A>
struct CurveHook {
    std::function<void(A...)> fn;
    CurveHook() = default;
    explicit CurveHook(std::function<void(A...)> f) : fn(std::move(f)) {}
    explicit operator bool() const { return bool(fn); }
    void operator()(A... a) const {
        if (fn) fn(a...);
    }
};
struct OnLayoutInit : CurveHook<int32_t, engine::SceneObject*, std::vector<WarpItemData>*> {
    using CurveHook::CurveHook;
    // The scripts' form: they get the line count and the content, not the native slot list.
    explicit OnLayoutInit(std::function<void(int32_t, engine::SceneObject*)> f)
        : CurveHook([f = std::move(f)](int32_t n, engine::SceneObject* c, std::vector<WarpItemData>*) {
              if (f) f(n, c);
          }) {}
};
struct OnRelease : CurveHook<> {
    using CurveHook::CurveHook;
};
struct SetOffset : CurveHook<> {
    using CurveHook::CurveHook;
};
struct OnShowItem : CurveHook<int32_t> {
    using CurveHook::CurveHook;
};
struct OnLayoutSelectItem : CurveHook<int32_t> {
    using CurveHook::CurveHook;
};
struct LayoutSlipStop : CurveHook<int32_t> {
    using CurveHook::CurveHook;
};
struct DelayUpdatePos : CurveHook<> {
    using CurveHook::CurveHook;
};
struct UpdateItemPos : CurveHook<> {
    using CurveHook::CurveHook;
};
struct OnAimAtSelectedPos : CurveHook<int32_t> {
    using CurveHook::CurveHook;
};

class ScrollRectCurve : public engine::Component {
public:
    enum class Arrangement : int32_t { Horizontal = 0, Vertical = 1, Ignore = 2 };

    float scrollHalfSize = 0.0f;
    float midOffsetPositive = -1.0f;
    float midOffsetNegative = -1.0f;
    OnLayoutInit onLayoutInit;
    OnRelease onRelease;
    SetOffset setOffset;
    OnShowItem onShowItem;
    OnLayoutSelectItem onLayoutSelectItem;
    LayoutSlipStop layoutSlipStop;
    DelayUpdatePos delayUpdatePos;
    UpdateItemPos updateItemPos;
    OnAimAtSelectedPos onAimAtSelectedPos;
    engine::Handle<engine::SceneObject> middleUnit;
    std::vector<float> m_itemOffsets;
    std::function<void(engine::SceneObject*, int32_t)> onInitializeItem;
    engine::LuaFunction onInitializeItemLua;
    engine::LuaFunction onValueChangedLua;
    engine::LuaFunction OnCurrentUnitChangedLua;
    engine::LuaFunction OnBeginDragLua;
    engine::LuaFunction OnEndDragLua;
    engine::LuaTable mSelf;
    bool isDirty = false;
    bool deleteLastSpace = false;
    int32_t FixMaxCount = 5;
    Arrangement arrangement = Arrangement::Horizontal;
    int32_t maxPerLine = 1;
    float cellWidth = 200.0f;
    float cellHeight = 200.0f;
    float cellWidthSpace = 0.0f;
    float cellHeightSpace = 0.0f;
    int32_t viewCount = 5;
    int32_t visibleCount = 1;
    engine::Handle<PickerScrollRect> scrollRect;
    engine::Handle<engine::RectTransform> content;
    engine::Handle<engine::SceneObject> goItemPrefab;
    engine::Handle<engine::RectTransform> goItemPrefabRT;
    int32_t dataCount = 0;
    int32_t curScrollPerLineIndex = -1;
    std::vector<WarpItemData> m_kItemList;
    bool ChangeItemSize = false;
    // Authored in templates: paths below the list's object (the scroll view's may be empty: the list's own).
    std::string scrollRectPath;
    std::string contentPath;
    std::string goItemPrefabPath;

    // ---- what the scripts call ----
    void Release();
    void Init(int32_t iDataCount);
    void OnSelectItem(int32_t index) { onLayoutSelectItem(index); }
    void AddInitFunction(engine::LuaTable self) { mSelf = std::move(self); }
    void UpdateItem(int32_t index);
    int32_t GetDataCount() const { return dataCount; }
    void setUpdateRectItem(int32_t line);
    void AddItem(int32_t dataIndex, bool updateScroll);
    void ClearItems();
    void DelItem(int32_t dataIndex);
    glm::vec3 getLocalPositionByIndex(int32_t index) const;
    void ForceUpdateViewItems() { setUpdateRectItem(GetCurScrollPerLineIndex()); }
    void Refresh();
    void AimAtSelectedPos(int32_t newIndex, bool immediate);
    int32_t GetEndIndex() const;
    void OnBeginDrag() { CallLua(OnBeginDragLua); }
    void OnEndDrag() { CallLua(OnEndDragLua); }
    int32_t GetCurrentScrollPerLineIndex() const { return curScrollPerLineIndex; }

    // The picker's rest report: the script hears of the item under the line, then the layout.
    void OnSlipStop(int32_t index);
    // The first live line the content's position gives.
    int32_t GetCurScrollPerLineIndex() const;
    // The scroll handler: the layout's placement, then a new window when the first line changed.
    void OnValueChange(glm::vec2 value);
    const std::string& poolName() const { return m_sPoolName; }

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;
    std::unique_ptr<engine::Component> Clone() const override;
    void RemapReferences(const engine::ObjectRemap& remap) override;

private:
    void InternalInit();
    void setUpdateContentSize();
    void RecycleItem(WarpItemData& slot);
    void ShowItem(WarpItemData& slot);
    void InitItem(WarpItemData& slot);
    void MarkDirtyFrom(int32_t dataIndex);
    float Cell() const { return arrangement == Arrangement::Vertical ? cellHeight : cellWidth; }
    float Space() const { return arrangement == Arrangement::Vertical ? cellHeightSpace : cellWidthSpace; }
    int32_t PerLine() const { return maxPerLine < 1 ? 1 : maxPerLine; }
    float ScrollBarValue() const;
    template <class... Args>
    void CallLua(const engine::LuaFunction& fn, Args&&... args) const {
        CallListLua(fn, mSelf, std::forward<Args>(args)...);
    }

    ListPool m_kItemPool;
    std::string m_sPoolName;
    std::string m_sPrefabName;
    bool isAwake = false;
    bool isInit = false;
    int32_t m_iDataCount = 0;
    std::vector<int32_t> itemShowIndexArray;
};

}  // namespace YarvGame::UI
