#pragma once
// A ring of interface slots showing a window of a longer data list: two slots are hidden spares, and a
// step moves every slot one place along the ring while a spare enters with the next data index. Also the
// scroll view helper that allows dragging only on an axis where the content overflows its viewport.

#include <memory>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "engine/script/LuaState.h"
#include "engine/ui/Pointer.h"
#include "engine/ui/ScrollRect.h"
#include "ui/scrollers/ReScrollRect.h"

namespace YarvGame::UI {

struct ScrollItemParams {
    glm::vec2 anchorPos{0.0f};
    glm::vec2 size{0.0f};
};

struct ScrollItem {
    int32_t id = 0;
    int32_t targetSibling = 0;
    int32_t viewIndex = -1;
    engine::Handle<engine::SceneObject> mine;
    ScrollItem* leftNeighbor = nullptr;
    ScrollItem* rightNeighbor = nullptr;
};

class EnhancedScrollView2D : public engine::Component {
public:
    enum class ViewMoveType : int32_t { Positive = 1, Negative = 2 };
    enum class ScrollDirType : int32_t { Horizontal = 1, Vertical = 2 };

    int32_t selectIndex = 0;
    std::vector<std::unique_ptr<ScrollItem>> items;
    std::vector<ScrollItem*> viewItems;
    std::vector<ScrollItemParams> viewParams;
    ScrollItem* topItem = nullptr;
    ScrollItem* bottomItem = nullptr;
    glm::vec2 topAnchorPos{0.0f};
    glm::vec2 bottomAnchorPos{0.0f};
    bool isMove = false;
    float moveTime = 0.0f;
    ViewMoveType moveType = ViewMoveType::Positive;
    int32_t dataCount = 8;
    int32_t viewCount = 5;
    engine::LuaFunction onInitializeItemLua;
    engine::LuaFunction onItemSelectedLua;
    engine::Handle<ReScrollRect> scrollRect;
    glm::vec2 dragBeginPos{0.0f};
    glm::vec2 dragEndPos{0.0f};
    float mDuration = 0.3f;
    int32_t mInterval = 1;
    int32_t mCounter = 0;
    float mRate = 2.0f;
    engine::LuaTable mSelf;
    bool shouldFilter = false;
    ScrollDirType m_dirType = ScrollDirType::Vertical;

    EnhancedScrollView2D() = default;
    // Copies go through Clone: the slots belong to the live ring.
    EnhancedScrollView2D(const EnhancedScrollView2D&) = delete;

    void SetSelf(engine::LuaTable self) { mSelf = std::move(self); }
    void InitItems(int32_t count);
    void OnButtonClicked(ViewMoveType type) { StartScroll(type); }
    void OnItemClicked(const std::string& name);
    bool GetMoveFlag() const { return isMove; }
    void StartScroll(ViewMoveType type);
    // The seconds one step of the running move takes.
    float StepSeconds() const { return mDuration / (mInterval < 2 ? 1.0f : mRate); }

    void Awake() override;
    void OnEnable() override { isMove = false; }
    void OnDisable() override { isMove = false; }
    void Update() override;
    void LateUpdate() override;
    void OnDestroy() override;
    std::unique_ptr<engine::Component> Clone() const override;
    void RemapReferences(const engine::ObjectRemap& remap) override { scrollRect = remap(scrollRect); }

private:
    int32_t EnteringIndex(ViewMoveType type) const;
    void ReportSelection(bool selected);
    void EndStep();
    static glm::vec2 PointerPosition();
    void OnSwipeEnd();

    bool nextStepPending_ = false;
};

class ScrollViewDragHandler : public engine::Component {
public:
    float WidthOffset = 0.0f;
    float HeightOffset = 0.0f;
    bool DelayRefresh = false;
    engine::Handle<engine::ScrollRect> scrollRect;

    void Start() override { scrollRect = sceneObject()->GetComponent<engine::ScrollRect>(); }
    void Refresh();
    void OnDestroy() override { StopAllRoutines(); }
    std::unique_ptr<engine::Component> Clone() const override;

private:
    void RefreshNow();
};

}  // namespace YarvGame::UI
