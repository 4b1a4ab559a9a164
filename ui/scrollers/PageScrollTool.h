#pragma once
// A pager over an event scroll view on the same object: every child of the content is a page, the view
// comes to rest on a page through a damped spring on its normalised position, a row of markers is made
// from a template, and pages near the view position can be scaled and raised in the drawing order.

#include <functional>
#include <memory>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "engine/script/LuaState.h"
#include "engine/ui/Pointer.h"
#include "engine/ui/Widgets.h"
#include "ui/root/SortingLayerController.h"
#include "ui/scrollers/Carousel.h"
#include "ui/scrollers/ReScrollRect.h"

namespace YarvGame::UI {

class PageScrollItem : public engine::Component {
public:
    int32_t index = 0;
    engine::Handle<engine::Button> button;

    void Awake() override { button = sceneObject()->GetComponent<engine::Button>(); }
    // Replaces the listeners added at run time with one that reports this page; authored ones stay.
    void Init(int32_t pageIndex, std::function<void(int32_t)> clickAction);
    void Release();
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<PageScrollItem>(); }
};

class PageScrollTool : public engine::Component {
public:
    struct PageItem {
        engine::Handle<engine::SceneObject> page;
        engine::Handle<SortingLayerController> sortControll;
        engine::Handle<PageScrollItem> pageItem;
    };

    static constexpr float SMOOTH_TIME = 0.1f;
    static constexpr float DRAG_TIME_FLAG = 1.0f;
    static constexpr float DRAG_TIME_MIN_FLAG = 0.2f;

    engine::Handle<ReScrollRect> rect;
    engine::Handle<engine::SceneObject> bottomParent;
    engine::Handle<engine::SceneObject> bottomPrefab;
    engine::LuaTable mSelf;
    engine::LuaFunction OnInitBottomItemLua;
    engine::LuaFunction OnShowBottomItemLua;
    engine::LuaFunction OnSelectLua;
    glm::vec2 mCellSize{0.0f};
    glm::vec2 mSpaceing{0.0f};
    AxisType mMoveAxis = AxisType::Horizontal;
    bool mChangeScale = false;
    float mScaleFactor = 1.0f;
    float mScaleFactorOther = 1.0f;
    float mTargetValue = 0.0f;
    bool mNeedMove = false;
    bool mIsInit = false;
    bool mIsDrag = false;
    float mMoveSpeed = 0.0f;
    int32_t curPageNum = 0;
    int32_t pageNum = 0;
    float totalWidth = 0.0f;
    float viewportWidth = 0.0f;
    engine::LuaFunction OnDragBeginFunc;
    engine::LuaFunction OnDragEndFunc;
    engine::LuaFunction OnDragFunc;
    glm::vec2 dragStartPos{0.0f};
    glm::vec2 dragEndPos{0.0f};
    float dragTime = 0.0f;
    std::vector<engine::Handle<engine::SceneObject>> m_BtnArray;
    std::vector<PageItem> childItems;
    std::vector<float> targetValues;
    float distance = 0.0f;

    void InitLua(engine::LuaTable self, engine::LuaFunction initBottom, engine::LuaFunction showBottom,
                 engine::LuaFunction onSelect);
    void RegisterDragEvent(engine::LuaFunction onDragBegin, engine::LuaFunction onDragEnd, engine::LuaFunction onDrag);
    void OnLeftClick();
    void OnRightClick();
    void IncreasePage();
    void OnBottomClick(int32_t page);
    void InitPages(int32_t pageCount, int32_t selectIndex);
    bool IsDragDuring() const { return mIsDrag; }
    void Release();

    float rectBarValue();
    void SetRectBarValue(float value);

    void Update() override;
    void OnDestroy() override;
    std::unique_ptr<engine::Component> Clone() const override;
    void RemapReferences(const engine::ObjectRemap& remap) override {
        rect = remap(rect);
        bottomParent = remap(bottomParent);
    }

    // Runs the measuring step now (the routine does it one frame after InitPages).
    void Measure();

private:
    ReScrollRect* View();
    void Target(int32_t page);
    void ScalePages(float position);
    void ShowBottoms(int32_t page);
    void ReportSelection(int32_t page);
    void OnDragBegin(const engine::PointerEventData& data);
    void OnDragging(const engine::PointerEventData& data);
    void OnDragEnd(const engine::PointerEventData& data);

    engine::RoutineHandle measuring_;
};

}  // namespace YarvGame::UI
