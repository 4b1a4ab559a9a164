#pragma once
// A recycling list or grid of identical items beside a scroll view: one slot per data index, item objects
// only for the lines in range. Leavers are parked (hidden by zero scale and a far position, still active)
// in a first-in first-out queue that entrants take from before the pool is asked; the script fills every
// item bound to a slot. Also snapping to the item nearest the content's rest anchor, scrolling to an item,
// rows added and removed, and a short-list mode in which a grid layout group arranges a few items and
// scrolling is off.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/script/LuaState.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Layout.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "ui/lists/Recycling.h"
#include "ui/scrollers/WarpItemData.h"

namespace YarvGame::UI {

enum class ListLerpType : int32_t { Horizontal = 0, Vertical = 1, Grid = 2 };

// What the recycling lists share about a press: whether the list is held, the content's movement per
// frame, its rest detection, and the snap of the nearest child to the rest anchor.
struct ListPressTracker {
    bool isDragging = false;
    bool isLerping = false;
    bool isMoving = false;
    int32_t currentLerpIndex = -1;
    glm::vec3 anchor{0.0f};
    glm::vec3 currentPosition{0.0f};
    glm::vec3 lastPosition{0.0f};
    glm::vec3 currentVelocity{0.0f};

    // Fixes the rest anchor where the content is once the canvases are laid out.
    void Start(engine::RectTransform* content);
    // The press test of this frame; true on its first frame.
    bool Update();
    // The content's movement of this frame; true when it came to rest after a press. Snaps when canLerp.
    bool LateUpdate(engine::RectTransform* content, bool canLerp, ListLerpType lerpType, engine::ScrollRect* scroll);
};

class UIWarpContent : public engine::Component {
public:
    enum class Arrangement : int32_t { Horizontal = 0, Vertical = 1, Ignore = 2 };
    using LerpType = ListLerpType;
    using OnInitializeItem = std::function<void(engine::SceneObject* item, int32_t index)>;
    using OnStopFun = std::function<void()>;
    using OnStartDragFun = std::function<void()>;

    Arrangement arrangement = Arrangement::Horizontal;
    LerpType lerpType = LerpType::Grid;
    // Below 1 counts as 1.
    int32_t maxPerLine = 1;
    float cellWidth = 200.0f;
    float cellHeight = 200.0f;
    float cellWidthSpace = 0.0f;
    float cellHeightSpace = 0.0f;
    // x, y: leading and trailing space of a horizontal list; z, w: of a vertical one.
    glm::vec4 padding{0.0f};
    int32_t viewCount = 5;
    bool autoCaculateViewCount = false;
    int32_t FixMaxCount = 5;
    int32_t visibleCount = 1;
    float offsetForVisible = 0.0f;
    bool deleteLastSpace = false;
    bool CanLerp = false;
    bool notIndexingAuto = false;
    bool ChangeItemSize = false;
    engine::Handle<engine::ScrollRect> scrollRect;
    engine::Handle<engine::RectTransform> content;
    engine::Handle<engine::SceneObject> goItemPrefab;
    // Authored in templates: paths below the list's object, looked up when it wakes while the handle is
    // empty (the scroll view's path may be empty: the list's own object).
    std::string scrollRectPath;
    std::string contentPath;
    std::string goItemPrefabPath;

    engine::LuaFunction onInitializeItemLua;
    engine::LuaFunction onBeginDragLua;
    engine::LuaFunction onDragLua;
    engine::LuaFunction onStopLua;
    engine::LuaFunction onValueChangedLua;
    engine::LuaTable mSelf;
    OnInitializeItem onInitializeItem;
    OnStopFun onStop;
    OnStartDragFun onBeginDrag;

    // ---- what the scripts call ----
    // Called from one of the list's own script callbacks while it updates its items (the item init, a
    // request for more), a call that changes the list (Init, AddItem, DelItem, ClearItems and the like)
    // is applied only once that update is over, in the order made; the list logs a warning the first time.
    void Init(int32_t count, int32_t aimLine = 0);
    void AddInitFunction(engine::LuaTable self) { mSelf = std::move(self); }
    void UpdateItem(int32_t index);
    void setUpdateRectItem(int32_t line);
    void AddItem(int32_t dataIndex, bool refresh = false);
    void DelItem(int32_t dataIndex);
    glm::vec3 getLocalPositionByIndex(int32_t index) const;
    void ContentPosY(float y);
    void ClearItems(bool force = false);
    void ResetPos();
    void ForceUpdateViewItems();
    void Refresh();
    void AimAtFirstPos(int32_t n);
    void AimAtEndPos(int32_t n);
    void AimAtLastPos(int32_t oldNum, int32_t newNum, glm::vec2 oldPosition);
    void AimAtCenterPos(int32_t n);
    void SetItemInView(int32_t index);
    bool IsItemInView(int32_t index) const;
    int32_t GetEndIndex() const;
    int32_t GetMaxGridViewCount() const;
    int32_t GetCurrentScrollPerLineIndex() const { return curScrollPerLineIndex; }
    int32_t GetCurrentLerpIndex() const { return press_.currentLerpIndex; }

    // ---- read access for the lists' owners and tests ----
    int32_t DataCount() const { return dataCount; }
    const std::vector<WarpItemData>& Items() const { return m_kItemList; }
    size_t ReuseCount() const { return m_kItemReuseQueue.size(); }
    const std::string& PoolName() const { return m_kItemPool.name(); }
    SceneObjectPool* Pool() const { return m_kItemPool.Get(); }
    glm::vec3 Anchor() const { return press_.anchor; }

    // Shared with the grouped list: the content's child nearest the rest anchor (its position, -1 when the
    // content is empty) with the offset that would bring it there, and one smooth-damp step of the snap.
    static int32_t NearestChild(engine::Transform* content, glm::vec3 anchor, glm::vec3& offset);
    static void SnapStep(engine::RectTransform* content, glm::vec3 offset, LerpType lerpType,
                         engine::ScrollRect* scroll);

    void Awake() override;
    void Start() override;
    void Update() override;
    void LateUpdate() override;
    void OnDisable() override;
    void OnDestroy() override;
    std::unique_ptr<engine::Component> Clone() const override;
    void RemapReferences(const engine::ObjectRemap& remap) override;

private:
    int32_t PerLine() const { return maxPerLine < 1 ? 1 : maxPerLine; }
    float Step() const;
    void CheckInternalInit(int32_t aimLine);
    int32_t getCurScrollPerLineIndex() const;
    void setUpdateContentSize();
    void UpdateScrollEnabled();
    void OnValueChanged(glm::vec2 normalized);
    void RecycleItem(WarpItemData& slot, bool force);
    void ShowItem(WarpItemData& slot);
    void MarkDirtyFrom(int32_t dataIndex);
    void ForceClear();
    void OnInitItem(engine::SceneObject* item, int32_t index);
    float ScrollBarValue() const;
    template <class... Args>
    void CallLua(const engine::LuaFunction& fn, Args&&... args) const {
        CallListLua(fn, mSelf, std::forward<Args>(args)...);
    }
    bool AimCheckNum(int32_t n);
    void AimCheckPos(float p);
    int32_t GetRealViewCount() const;
    engine::RectTransform* Viewport() const;

    engine::Handle<engine::RectTransform> goItemPrefabRT;
    engine::Handle<engine::GridLayoutGroup> gridLayoutGroup;
    engine::Handle<engine::UiImage> m_Image_Viewport;
    bool imageLooked_ = false;
    int32_t dataCount = 0;
    int32_t m_iDataCount = 0;
    int32_t curScrollPerLineIndex = -1;
    std::vector<WarpItemData> m_kItemList;
    ReuseQueue m_kItemReuseQueue;
    ListPool m_kItemPool;
    std::string m_sPrefabName;
    // The name a parked or shown item gets, built here: an item is renamed every time it moves.
    std::string m_sItemName;
    std::vector<int32_t> showIndexArray;
    bool isAwake = false;
    bool isInit = false;
    bool isDirty = false;
    ListPressTracker press_;
    ListGuard guard_{"UIWarpContent"};
};

}  // namespace YarvGame::UI
