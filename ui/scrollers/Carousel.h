/*
 * Declares three UI components that do not refer to one another. The strip takes its Lua table
 * through Init, receives drag events as a handler and has a per-frame Update. Its index, drag and
 * settling state sit in protected fields and its working steps are virtual, so a subclass can
 * replace one step and still share the state. The drag router and the bottom-seeking view hold
 * handles to scroll views set from outside, and both swap those handles through RemapReferences.
 */
#pragma once
// An endless banner strip of equal cells, the router that hands a drag to one of two nested scroll views
// by its first movement, and a scroll view that goes to its bottom when shown.

#include <memory>

#include <glm/vec2.hpp>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/script/LuaState.h"
#include "engine/ui/Pointer.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/UiEvent.h"

namespace YarvGame::UI {

enum class AxisType : int32_t { Horizontal = 0, Vertical = 1 };

class Carousel : public engine::Component,
                 public engine::IBeginDragHandler,
                 public engine::IDragHandler,
                 public engine::IEndDragHandler {
public:
    // The values are signs, not positions in a list: cast to an integer they give -1 or 1, so zero
    // is not a direction here.
    enum class LoopDirType : int32_t { RightOrUp = -1, LeftOrDown = 1 };

    engine::LuaTable mSelf;
    engine::LuaFunction OnIndexChangeLuaFunc;
    glm::vec2 mCellSize{0.0f};
    glm::vec2 mSpacing{0.0f};
    AxisType MMoveAxisType = AxisType::Horizontal;
    LoopDirType mLoopDirType = LoopDirType::LeftOrDown;
    int32_t mTweenStepNum = 150;
    bool mAutoLoop = false;
    bool mDrag = false;
    float mLoopSpaceTime = 1.0f;
    engine::UiEvent<int32_t> mOnIndexChange;

    void Init(engine::LuaTable self);
    virtual void AddChild(engine::RectTransform* cell);
    virtual void MoveToIndex(int32_t index);
    // The canvas element's rebuild notification: nothing to do.
    virtual void Rebuild() {}
    // Sets the flag and nothing more: the call itself does not touch a drag or a settling move
    // that is already under way.
    void Pause() { m_pause = true; }
    void Resume() { m_pause = false; }

    int32_t CurrentIndex() const { return m_index; }
    bool IsNormalizing() const { return m_IsNormalizing; }
    int32_t CellCount() const;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void OnBeginDrag(const engine::PointerEventData& data) override;
    // Empty on purpose of the interface: a press that has not yet become a drag changes no state
    // here.
    virtual void OnInitializePotentialDrag(const engine::PointerEventData&) {}
    void OnDrag(const engine::PointerEventData& data) override;
    void OnEndDrag(const engine::PointerEventData& data) override;
    void OnDestroy() override;

    virtual bool EnsureListCanAdjust();
    virtual bool ContentIsLongerThanRect();
    virtual int32_t GetBoundaryState();
    virtual void LoopCell(int32_t dir);
    virtual glm::vec2 CalcCorrectDeltaPos();
    virtual void TweenToCorrect(glm::vec2 delta);

    // Corner 0 supplies both minimums and corner 2 both maximums, so these four accessors rely on
    // the two being opposite corners, lower left and upper right. A view turned or mirrored in the
    // space of ViewCorner would break that reading.
    float viewRectXMin() const { return ViewCorner(0).x; }
    float viewRectXMax() const { return ViewCorner(2).x; }
    float viewRectYMin() const { return ViewCorner(0).y; }
    float viewRectYMax() const { return ViewCorner(2).y; }
    glm::vec2 CalculateOffset(glm::vec2 delta) const;
    static engine::RectTransform* GetChild(const engine::Transform* parent, int32_t index);
    // The step between two cells on the axis, as a vector.
    glm::vec2 StepVector() const;

    std::unique_ptr<engine::Component> Clone() const override;

protected:
    bool m_Dragging = false;
    bool m_IsNormalizing = false;
    glm::vec2 m_CurrentPos{0.0f};
    int32_t m_currentStep = 0;
    engine::Handle<engine::RectTransform> viewRectTran;
    glm::vec2 m_PrePos{0.0f};
    int32_t m_index = 0;
    // Starts at -1, which is no cell's index, while m_index starts at 0, so the two differ until
    // one of them is assigned.
    int32_t m_preIndex = -1;
    engine::Handle<engine::RectTransform> header;
    bool contentCheckCache = true;
    bool m_isInit = false;
    bool m_pause = false;
    float currTimeDelta = 0.0f;

private:
    glm::vec3 ViewCorner(int corner) const;
    // Reduces a vector to the moving axis: (30, 5) gives 30 when horizontal and 5 otherwise. Any
    // value but Horizontal counts as vertical.
    float AxisOf(glm::vec2 v) const { return MMoveAxisType == AxisType::Horizontal ? v.x : v.y; }
    void StartSettling(glm::vec2 displacement);
    void StopSettling();
    void SetContentPosition(glm::vec2 delta);
    int32_t ComputeIndex() const;
    bool PointerToLocal(const engine::PointerEventData& data, glm::vec2& local) const;

    uint32_t forwarder_ = 0;
};

class AutoScroll : public engine::Component,
                   public engine::IBeginDragHandler,
                   public engine::IDragHandler,
                   public engine::IEndDragHandler {
public:
    engine::Handle<engine::ScrollRect> HorizontalScroll;
    engine::Handle<engine::ScrollRect> VerticalScroll;

    void OnBeginDrag(const engine::PointerEventData& data) override;
    void OnDrag(const engine::PointerEventData& data) override;
    void OnEndDrag(const engine::PointerEventData& data) override;
    // The copy constructor takes the handles as they are, so a fresh copy still points at the
    // source's two scroll views until RemapReferences replaces them.
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<AutoScroll>(*this); }
    void RemapReferences(const engine::ObjectRemap& remap) override {
        HorizontalScroll = remap(HorizontalScroll);
        VerticalScroll = remap(VerticalScroll);
    }

private:
    bool Ready() const;

    engine::Handle<engine::ScrollRect> curScrollRect;
    bool isDragging = false;
    bool isHorizontal = false;
};

class ScrollAutoDown : public engine::Component {
public:
    engine::Handle<engine::ScrollRect> sr;

    void OnEnable() override;
    void OnDisable() override;
    std::unique_ptr<engine::Component> Clone() const override;
    void RemapReferences(const engine::ObjectRemap& remap) override { sr = remap(sr); }

private:
    // Data in spite of its verb-like name: the handle of a routine, kept as a member so that it
    // outlasts the call that stores it.
    engine::RoutineHandle SetScrollRectVerticalPos;
};

}  // namespace YarvGame::UI
