/*
 * Turns the motion of a scroll view into stops on the offsets of a curve list. The input handlers
 * only set flags for a drag, a slip or a pause, and LateUpdate acts on them: the base class moves
 * the content first, then AutoScroll corrects it, then the nearest item is reported. A glide, a
 * slip and a drag exclude one another, so each way into one clears the others. Positions and
 * speeds are handled on the one axis that horizontal selects.
 */
#include "ui/lists/PickerScrollRect.h"

#include <algorithm>
#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/time/Time.h"
#include "engine/ui/RectTransform.h"
#include "ui/lists/ScrollRectCurve.h"
#include "ui/scrollers/Precision.h"

namespace YarvGame::UI {

namespace {
// Squared, so lengths below 0.00001 count as rest without taking a root.
constexpr float kRestSquared = 1e-10f;
float SquaredLength(glm::vec2 v) { return v.x * v.x + v.y * v.y; }
}  // namespace

// In units per second: a view 400 high with a rate of 0.25 slips at 100.
float PickerScrollRect::GetSlipVelocity() const {
    const engine::RectTransform* view = viewRect();
    if (!view) return 0.0f;
    const glm::vec2 size = view->rect().size();
    return slipVelocityRate * (horizontal ? size.x : size.y);
}

// A failed search stores an empty handle, so the next call searches again.
ScrollRectCurve* PickerScrollRect::scrollRectCurve() {
    if (auto* known = dynamic_cast<ScrollRectCurve*>(m_scrollRectCurve.Get())) return known;
    ScrollRectCurve* found = sceneObject()->GetComponentInChildren<ScrollRectCurve>();
    m_scrollRectCurve = engine::Handle<engine::Component>(found);
    return found;
}

// The binary search needs the offsets in ascending order. With 0, 100, 200 and position 160 it
// starts from item 1, finds 60 to be more than 40 and moves on to item 2; positions outside the
// range give the first or last item.
int32_t PickerScrollRect::GetNearItemIndex(float position) {
    ScrollRectCurve* list = scrollRectCurve();
    if (!list || list->m_itemOffsets.empty()) return -1;
    const std::vector<float>& offsets = list->m_itemOffsets;
    auto it = std::lower_bound(offsets.begin(), offsets.end(), position);
    int32_t i;
    if (it != offsets.end() && *it == position)
        i = int32_t(it - offsets.begin());
    else
        i = std::max(int32_t(it - offsets.begin()) - 1, 0);
    if (size_t(i) + 1 < offsets.size() &&
        std::fabs(offsets[size_t(i)] - position) > std::fabs(offsets[size_t(i) + 1] - position))
        ++i;
    return size_t(i) < offsets.size() ? i : -1;
}

float PickerScrollRect::Tolerance() const {
    engine::RectTransform* c = content.Get();
    if (!c) return 0.0f;
    engine::Transform* parent = c->transform()->parent();
    engine::RectTransform* rect = parent ? engine::RectTransform::Of(parent->sceneObject()) : nullptr;
    if (!rect) rect = c;
    const glm::vec2 size = rect->rect().size();
    return 0.001f * (horizontal ? size.x : size.y);
}

void PickerScrollRect::ScrollTo(float offset, bool immediate) {
    engine::RectTransform* c = content.Get();
    if (!c) return;
    // Set for an immediate jump too, so that LateUpdate still reports the stop.
    waitAutoScrollEnd = true;
    m_fromPosition = c->anchoredPosition();
    const glm::vec2 target = OnAxis(offset);
    if (immediate) {
        c->SetAnchoredPosition(target);
        m_autoScroll = false;
    } else {
        m_autoScrollTimeCount = 0.0f;
        m_autoScroll = true;
        m_targetPosition = target;
        SetVelocity(glm::vec2(0.0f));
    }
    m_slip = false;
    m_dragging = false;
}

void PickerScrollRect::ScrollToNearItem(bool immediate) {
    engine::RectTransform* c = content.Get();
    if (!c) return;
    const int32_t i = GetNearItemIndex(Axis(c->anchoredPosition()));
    // An index of 0 or more proves that the list exists and has offsets, so it is used unchecked
    // here and in AutoScroll.
    if (i >= 0) ScrollTo(scrollRectCurve()->m_itemOffsets[size_t(i)], immediate);
}

void PickerScrollRect::AutoScroll() {
    const float dt = engine::Time::deltaTime();
    // The pause also holds back a glide already requested, whose clock does not advance meanwhile.
    if (m_stopAutoScroll > 0.0f) {
        m_stopAutoScroll -= dt;
        return;
    }
    engine::RectTransform* c = content.Get();
    if (m_autoScroll) {
        if (!c) return;
        auto stop = [&] {
            m_autoScroll = false;
            SetVelocity(glm::vec2(0.0f));
        };
        if (SquaredLength(c->anchoredPosition() - m_targetPosition) < kRestSquared) {
            stop();
            return;
        }
        m_autoScrollTimeCount += dt;
        const float t = m_autoScrollTimeCount;
        if (t < autoScrollSeconds) {
            // Quartic ease-out: halfway through the time, 1 - 0.5^4 = 0.9375 of the way is
            // covered. A duration of zero never reaches this division.
            const float k = 1.0f - std::pow(1.0f - t / autoScrollSeconds, 4.0f);
            c->SetAnchoredPosition(m_fromPosition + (m_targetPosition - m_fromPosition) * k);
        } else {
            c->SetAnchoredPosition(m_targetPosition);
            stop();
        }
        return;
    }
    if (m_dragging) return;
    if (m_slip) {
        const float s = GetSlipVelocity();
        const float v = Axis(velocity());
        // Above the slip speed the fling is left to the base class's inertia.
        if (std::fabs(v) > s || !m_setInitial || !c) return;
        const float a = Axis(beforeScrollPosition);
        const float b = Axis(c->anchoredPosition());
        const int32_t ia = GetNearItemIndex(a);
        const int32_t ib = GetNearItemIndex(b);
        const float sign = v >= 0.0f ? 1.0f : -1.0f;
        // The nearest item changed during this frame, so its offset is still ahead: keep the speed
        // up.
        if (ia != ib || ib < 0) {
            SetVelocity(OnAxis(s * sign));
            return;
        }
        const auto& offsets = scrollRectCurve()->m_itemOffsets;
        const float o = offsets[size_t(ib)];
        // Opposite signs mean the offset was crossed in this frame: for offset 100, moving from 95
        // to 103 gives -5 * 3. Content that did not move at all is settled here as well.
        if (a == b || (a - o) * (b - o) <= 0.0f) {
            if (std::fabs(o - b) < Tolerance()) {
                m_slip = false;
                SetVelocity(glm::vec2(0.0f));
                c->SetAnchoredPosition(OnAxis(o));
            } else {
                ScrollTo(o, false);
            }
            return;
        }
        if ((b - o) * v < 0.0f) {
            // Still approaching the offset.
            SetVelocity(OnAxis(s * sign));
        } else if (ib != 0 && size_t(ib) + 1 != offsets.size()) {
            // Moving away from an inner item, the slip carries on to the next one; at the first
            // and last item the speed is not renewed.
            SetVelocity(OnAxis(s * sign));
        }
        return;
    }
    if (!c) return;
    const float position = Axis(c->anchoredPosition());
    const int32_t i = GetNearItemIndex(position);
    // The tolerance keeps a resting wheel from starting a new glide, and a new stop report, over
    // tiny differences.
    if (i >= 0 && std::fabs(position - scrollRectCurve()->m_itemOffsets[size_t(i)]) > Tolerance())
        ScrollTo(scrollRectCurve()->m_itemOffsets[size_t(i)], false);
}

void PickerScrollRect::NotifySelectItem() {
    engine::RectTransform* c = content.Get();
    if (!c) return;
    const int32_t i = GetNearItemIndex(Axis(c->anchoredPosition()));
    if (i >= 0 && (lastSelectIndex == -1 || i != lastSelectIndex)) {
        // Stored before the call, so a callback that leads back here does not report the same item
        // twice.
        lastSelectIndex = i;
        if (onSelectItem) onSelectItem(i);
    }
}

void PickerScrollRect::LateUpdate() {
    if (m_setInitial) ScrollRect::LateUpdate();
    AutoScroll();
    NotifySelectItem();
    engine::RectTransform* c = content.Get();
    // Taken after AutoScroll, which compares it with the next frame's position to detect a
    // crossing.
    if (c) beforeScrollPosition = c->anchoredPosition();
    if ((waitScrollEnd && SquaredLength(velocity()) < kRestSquared) || (waitAutoScrollEnd && !m_autoScroll)) {
        // Cleared before the callback, so that a ScrollTo made inside it can start a new wait.
        waitScrollEnd = false;
        waitAutoScrollEnd = false;
        const int32_t i = c ? GetNearItemIndex(Axis(c->anchoredPosition())) : -1;
        if (i >= 0) {
            lastSelectIndex = i;
            if (onStopSlip) onStopSlip(i);
        }
    }
}

void PickerScrollRect::OnBeginDrag(const engine::PointerEventData& data) {
    ScrollRect::OnBeginDrag(data);
    m_autoScroll = false;
    m_slip = false;
    m_dragging = true;
    m_stopAutoScroll = 0.0f;
    if (onPickerBeginDrag) onPickerBeginDrag();
}

void PickerScrollRect::OnEndDrag(const engine::PointerEventData& data) {
    m_dragging = false;
    ScrollRect::OnEndDrag(data);
    if (onPickerEndDrag) onPickerEndDrag();
    // A release slower than the slip speed, or without inertia, glides straight to the nearest
    // item.
    if (inertia && std::fabs(Axis(velocity())) >= GetSlipVelocity()) {
        waitScrollEnd = true;
        m_slip = true;
        m_stopAutoScroll = 0.0f;
    } else {
        ScrollToNearItem(false);
    }
}

void PickerScrollRect::OnScroll(glm::vec2 wheelDelta) {
    // For 0.4 seconds AutoScroll stays idle, so wheel steps are not pulled back at once.
    m_stopAutoScroll = 0.4f;
    StopMovement();
    ScrollRect::OnScroll(wheelDelta);
}

void PickerScrollRect::StopMovement() {
    ScrollRect::StopMovement();
    m_autoScroll = false;
    m_slip = false;
}

void PickerScrollRect::SetContentAnchoredPosition(glm::vec2 position) {
    engine::RectTransform* c = content.Get();
    // AutoScroll and ScrollTo write to the rectangle directly and do not pass through this check.
    if (c && Precision::Equal(position, c->anchoredPosition(), -1.0f)) return;
    ScrollRect::SetContentAnchoredPosition(position);
}

}  // namespace YarvGame::UI
