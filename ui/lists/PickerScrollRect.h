#pragma once
// The scroll view of a picker wheel. The toolkit's dragging, inertia and elasticity stay; on top of them a
// fling is let slow down to a fixed slip speed, kept at it until the next item's offset, then snapped there,
// while a slow release or an interrupted move glides to the nearest item with an ease-out. It reports the
// item nearest to the selection line whenever that item changes, and the item it came to rest on. The snap
// points are the offsets of the curve list on the same wheel.

#include <cstdint>
#include <functional>

#include <glm/vec2.hpp>

#include "engine/ui/ScrollRect.h"

namespace YarvGame::UI {

class ScrollRectCurve;

class PickerScrollRect : public engine::ScrollRect {
public:
    std::function<void()> onPickerBeginDrag;
    std::function<void()> onPickerEndDrag;
    std::function<void(int32_t)> onStopSlip;
    std::function<void(int32_t)> onSelectItem;

    bool waitScrollEnd = false;
    bool waitAutoScrollEnd = false;
    float slipVelocityRate = 0.25f;
    float autoScrollSeconds = 0.65f;
    int32_t lastSelectIndex = -1;

    // 0 when the view scrolls horizontally, else 1 (the curve list's arrangements).
    int32_t layout() const { return horizontal ? 0 : 1; }
    float GetSlipVelocity() const;
    // The item whose offset is nearest to `position`; a tie keeps the lower one; -1 without offsets.
    int32_t GetNearItemIndex(float position);
    void ScrollTo(float offset, bool immediate);
    void ScrollToNearItem(bool immediate);
    void NotifySelectItem();
    void SetInitState(bool value) { m_setInitial = value; }
    bool initialised() const { return m_setInitial; }
    bool autoScrolling() const { return m_autoScroll; }
    bool slipping() const { return m_slip; }

    // The list whose offsets are the snap points: looked up among the children on first use.
    virtual ScrollRectCurve* scrollRectCurve();
    virtual void AutoScroll();

    void StopMovement() override;
    void OnScroll(glm::vec2 wheelDelta) override;
    void OnBeginDrag(const engine::PointerEventData& data) override;
    void OnEndDrag(const engine::PointerEventData& data) override;
    void LateUpdate() override;

    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<PickerScrollRect>(*this); }

protected:
    void SetContentAnchoredPosition(glm::vec2 position) override;

private:
    float Axis(glm::vec2 v) const { return horizontal ? v.x : v.y; }
    glm::vec2 OnAxis(float value) const { return horizontal ? glm::vec2(value, 0.0f) : glm::vec2(0.0f, value); }
    // 0.001 of the content's parent rectangle on the axis (the content's own without a parent rectangle).
    float Tolerance() const;

    glm::vec2 m_fromPosition{0.0f};
    glm::vec2 m_targetPosition{0.0f};
    float m_autoScrollTimeCount = 0.0f;
    bool m_autoScroll = false;
    float m_stopAutoScroll = 0.0f;
    bool m_slip = false;
    bool m_dragging = false;
    engine::Handle<engine::Component> m_scrollRectCurve;
    glm::vec2 beforeScrollPosition{0.0f};
    bool m_setInitial = false;
};

}  // namespace YarvGame::UI
