/*
 * Moves a content rectangle behind a view rectangle, with both measured in the view's local space.
 * Drag and wheel input set the content's position directly; LateUpdate then springs it back or
 * lets it coast while no drag is running, and samples the velocity while one is. Positions are
 * written through SetContentAnchoredPosition, which holds locked axes still. At the end of
 * LateUpdate the state is compared with the last stored one, and only a difference refreshes the
 * scrollbars and raises onValueChanged.
 */
#include "engine/ui/ScrollRect.h"

#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/maths/Motion.h"
#include "engine/time/Time.h"

namespace engine {

// Turns an overshoot into the smaller stretch that is shown. An overshoot of 100 in a view of 100
// gives (1 - 1 / 1.55) * 100, about 35.5; larger ones approach viewSize. The sign is kept, and a
// zero view returns early because it is a divisor.
float ScrollMath::RubberDelta(float overStretching, float viewSize) {
    if (viewSize == 0.0f) return 0.0f;
    const float sign = overStretching < 0.0f ? -1.0f : (overStretching > 0.0f ? 1.0f : 0.0f);
    return (1.0f - 1.0f / (std::fabs(overStretching) * 0.55f / viewSize + 1.0f)) * viewSize * sign;
}

// The correction that makes content, once moved by delta, cover the view again. With a view of
// 0..100 and content of 0..300, a delta of 20 leaves a gap at the low edge and gives -20, while
// -250 puts the high edge at 50 and gives 50. The 0.001 margin keeps rounding noise from counting
// as a gap.
glm::vec2 ScrollMath::CalculateOffset(const ScrollBounds& view, const ScrollBounds& content, bool horizontal,
                                      bool vertical, MovementType movement, glm::vec2 delta) {
    glm::vec2 offset(0.0f);
    if (movement == MovementType::Unrestricted) return offset;
    const bool axes[2] = {horizontal, vertical};
    for (int i = 0; i < 2; ++i) {
        if (!axes[i]) continue;
        const float lo = content.min[i] + delta[i];
        const float hi = content.max[i] + delta[i];
        if (lo > view.min[i] + 0.001f)
            offset[i] = view.min[i] - lo;
        else if (hi < view.max[i] - 0.001f)
            offset[i] = view.max[i] - hi;
    }
    return offset;
}

// Widens content smaller than the view to the view's size, sharing the excess by pivot so the
// pivot point stays put. Content 0..60 in a view 100 wide becomes 0..100 at pivot 0, -20..80 at
// 0.5 and -40..60 at 1.
ScrollBounds ScrollMath::FitContent(const ScrollBounds& view, ScrollBounds content, glm::vec2 pivot) {
    const glm::vec2 excess = view.size() - content.size();
    for (int i = 0; i < 2; ++i) {
        if (excess[i] <= 0.0f) continue;
        content.min[i] -= excess[i] * pivot[i];
        content.max[i] += excess[i] * (1.0f - pivot[i]);
    }
    return content;
}

float ScrollMath::NormalizedPosition(const ScrollBounds& view, const ScrollBounds& content, int axis) {
    const float hidden = content.size()[axis] - view.size()[axis];
    // With nothing hidden there is no range to divide by, so the answer is just 0 or 1. Otherwise
    // a view 0..100 over content -50..250 hides 200 and gives 50 / 200 = 0.25.
    if (hidden <= 0.0f) return view.min[axis] > content.min[axis] ? 1.0f : 0.0f;
    return (view.min[axis] - content.min[axis]) / hidden;
}

float ScrollMath::Decelerate(float velocity, float rate, float dt) {
    // The rate is the share of velocity left after one second, which makes the decay independent
    // of frame length: 800 at rate 0.25 becomes 400 after half a second. Speeds under 1 snap to 0,
    // so coasting ends.
    velocity *= std::pow(rate, dt);
    return std::fabs(velocity) < 1.0f ? 0.0f : velocity;
}

RectTransform* ScrollRect::viewRect() const {
    if (RectTransform* v = viewport.Get()) return v;
    return RectTransform::Of(sceneObject());
}

ScrollBounds ScrollRect::viewBounds() const {
    ScrollBounds b;
    if (RectTransform* v = viewRect()) {
        Rect r = v->rect();
        b.min = {r.xMin(), r.yMin()};
        b.max = {r.xMax(), r.yMax()};
    }
    return b;
}

ScrollBounds ScrollRect::contentBounds() const {
    RectTransform* c = content.Get();
    RectTransform* v = viewRect();
    if (!c || !v) return {};
    glm::vec3 corners[4];
    // Going through world corners takes in the scale and rotation between the two rectangles; the
    // minimum and maximum over all four corners enclose even rotated content.
    c->GetWorldCorners(corners);
    ScrollBounds b;
    for (int i = 0; i < 4; ++i) {
        glm::vec3 p = v->transform()->InverseTransformPoint(corners[i]);
        glm::vec2 q(p.x, p.y);
        b.min = i == 0 ? q : glm::min(b.min, q);
        b.max = i == 0 ? q : glm::max(b.max, q);
    }
    return ScrollMath::FitContent(viewBounds(), b, c->pivot());
}

float ScrollRect::horizontalNormalizedPosition() const {
    return ScrollMath::NormalizedPosition(viewBounds(), contentBounds(), 0);
}
float ScrollRect::verticalNormalizedPosition() const {
    return ScrollMath::NormalizedPosition(viewBounds(), contentBounds(), 1);
}

void ScrollRect::SetNormalizedPosition(glm::vec2 value) {
    SetNormalizedPosition(value.x, 0);
    SetNormalizedPosition(value.y, 1);
}

void ScrollRect::SetNormalizedPosition(float value, int axis) {
    RectTransform* c = content.Get();
    if (!c) return;
    const ScrollBounds view = viewBounds();
    const ScrollBounds bounds = contentBounds();
    const float hidden = bounds.size()[axis] - view.size()[axis];
    // With a view minimum of 0 and 200 hidden, a value of 0.25 wants the content's minimum at -50.
    // The value is not clamped, so one outside 0..1 moves the content past its edge.
    const float wantedMin = view.min[axis] - value * hidden;
    glm::vec2 position = c->anchoredPosition();
    const float next = position[axis] + wantedMin - bounds.min[axis];
    if (std::fabs(next - position[axis]) > 0.01f) {
        position[axis] = next;
        SetContentAnchoredPosition(position);
        // Stops leftover inertia from carrying the content away from the position just set.
        velocity_[axis] = 0.0f;
    }
}

void ScrollRect::SetContentAnchoredPosition(glm::vec2 position) {
    RectTransform* c = content.Get();
    if (!c) return;
    // A locked axis takes its current coordinate back, so callers may compute both axes freely.
    if (!horizontal) position.x = c->anchoredPosition().x;
    if (!vertical) position.y = c->anchoredPosition().y;
    if (position != c->anchoredPosition()) c->SetAnchoredPosition(position);
}

void ScrollRect::OnScroll(glm::vec2 wheelDelta) {
    RectTransform* c = content.Get();
    if (!c) return;
    glm::vec2 delta = wheelDelta;
    delta.y = -delta.y;
    // A one-axis scroller follows the stronger wheel axis: a wheel of (3, 1) scrolls a
    // vertical-only one by 3.
    if (vertical && !horizontal && std::fabs(delta.x) > std::fabs(delta.y)) delta.y = delta.x;
    if (horizontal && !vertical && std::fabs(delta.y) > std::fabs(delta.x)) delta.x = delta.y;
    glm::vec2 position = c->anchoredPosition() + delta * scrollSensitivity;
    // Only Clamped is corrected here; an Elastic overshoot is left for LateUpdate to spring back.
    if (movementType == MovementType::Clamped)
        position += ScrollMath::CalculateOffset(viewBounds(), contentBounds(), horizontal, vertical, movementType,
                                                position - c->anchoredPosition());
    SetContentAnchoredPosition(position);
}

void ScrollRect::OnBeginDrag(const PointerEventData& data) {
    if (data.button != PointerEventData::Button::Left || !isActiveAndEnabled() || !content.Get()) return;
    // OnDrag works from these two start points instead of adding up steps, so edge corrections do
    // not accumulate during a drag.
    pointerStart_ = data.position;
    contentStart_ = content->anchoredPosition();
    dragging_ = true;
}

void ScrollRect::OnEndDrag(const PointerEventData& data) {
    if (data.button != PointerEventData::Button::Left) return;
    // velocity_ is left alone: LateUpdate coasts on what it sampled during the drag.
    dragging_ = false;
}

void ScrollRect::OnDrag(const PointerEventData& data) {
    if (!dragging_ || data.button != PointerEventData::Button::Left || !isActiveAndEnabled()) return;
    RectTransform* c = content.Get();
    if (!c) return;
    glm::vec2 position = contentStart_ + (data.position - pointerStart_);
    const ScrollBounds view = viewBounds();
    // The bounds already include the current position, so the delta is the remaining move, not the
    // whole drag.
    const glm::vec2 offset = ScrollMath::CalculateOffset(view, contentBounds(), horizontal, vertical, movementType,
                                                         position - c->anchoredPosition());
    position += offset;
    if (movementType == MovementType::Elastic) {
        for (int i = 0; i < 2; ++i)
            if (offset[i] != 0.0f) position[i] -= ScrollMath::RubberDelta(offset[i], view.size()[i]);
    }
    SetContentAnchoredPosition(position);
}

void ScrollRect::Awake() {
    auto find = [this](const std::string& path) {
        Transform* t = path.empty() ? nullptr : transform()->Find(path);
        return Handle<RectTransform>(RectTransform::Of(t));
    };
    // References that are already live win; the paths are searched only for missing ones.
    if (!content.Get()) content = find(contentPath);
    if (!viewport.Get()) viewport = find(viewportPath);
}

// Makes the next LateUpdate with content count as changed, so bars and listeners get the state
// once after enabling.
void ScrollRect::OnEnable() { hasPrev_ = false; }

void ScrollRect::RemapReferences(const ObjectRemap& remap) {
    content = remap(content);
    viewport = remap(viewport);
    horizontalScrollbar = remap(horizontalScrollbar);
    verticalScrollbar = remap(verticalScrollbar);
}

void ScrollRect::LateUpdate() {
    RectTransform* c = content.Get();
    if (!c) return;
    const float dt = Time::unscaledDeltaTime();
    const ScrollBounds view = viewBounds();
    const glm::vec2 offset =
        ScrollMath::CalculateOffset(view, contentBounds(), horizontal, vertical, movementType, glm::vec2(0.0f));
    if (!dragging_ && (offset != glm::vec2(0.0f) || velocity_ != glm::vec2(0.0f)) && dt > 0.0f) {
        glm::vec2 position = c->anchoredPosition();
        for (int i = 0; i < 2; ++i) {
            if (movementType == MovementType::Elastic && offset[i] != 0.0f) {
                float speed = velocity_[i];
                // SmoothDamp updates speed in place, so the spring continues from the velocity the
                // drag or coasting left.
                position[i] =
                    Motion::SmoothDamp(position[i], position[i] + offset[i], speed, elasticity, Motion::kInfinity, dt);
                velocity_[i] = std::fabs(speed) < 1.0f ? 0.0f : speed;
            } else if (inertia) {
                velocity_[i] = ScrollMath::Decelerate(velocity_[i], decelerationRate, dt);
                position[i] += velocity_[i] * dt;
            } else {
                velocity_[i] = 0.0f;
            }
        }
        // Measured again after the inertia step, so coasting cannot carry clamped content past its
        // edge.
        if (movementType == MovementType::Clamped)
            position += ScrollMath::CalculateOffset(view, contentBounds(), horizontal, vertical, movementType,
                                                    position - c->anchoredPosition());
        SetContentAnchoredPosition(position);
    }
    if (dragging_ && inertia && dt > 0.0f) {
        const glm::vec2 moved = (c->anchoredPosition() - prevPosition_) / dt;
        // Blends towards the latest speed to even out jerky input: moving 5 in 0.02 s is 250 per
        // second, of which a fifth is taken, so 0 becomes 50. The cap at 1 prevents overshooting
        // on long frames. This needs prevPosition_ before UpdatePrevData replaces it.
        velocity_ += (moved - velocity_) * std::min(1.0f, dt * 10.0f);
    }
    const ScrollBounds bounds = contentBounds();
    const bool changed = !hasPrev_ || c->anchoredPosition() != prevPosition_ || view.min != prevView_.min ||
                         view.max != prevView_.max || bounds.min != prevContent_.min || bounds.max != prevContent_.max;
    if (changed) {
        UpdateScrollbars(offset);
        onValueChanged.Invoke(normalizedPosition());
        // Stored after the listeners ran, so a move made by one of them counts as seen and does
        // not raise the event again next frame.
        UpdatePrevData();
    }
}

void ScrollRect::UpdateScrollbars(glm::vec2 offset) {
    const ScrollBounds view = viewBounds();
    const ScrollBounds bounds = contentBounds();
    Scrollbar* bars[2] = {horizontalScrollbar.Get(), verticalScrollbar.Get()};
    for (int i = 0; i < 2; ++i) {
        if (!bars[i]) continue;
        const float extent = bounds.size()[i];
        // The handle shows the visible share and shrinks while overstretched: a view of 100 over
        // content of 400 gives 0.25, and with an offset of 20 it gives 80 / 400 = 0.2.
        bars[i]->size = extent > 0.0f ? Motion::Clamp01((view.size()[i] - std::fabs(offset[i])) / extent) : 1.0f;
        bars[i]->SetValue(ScrollMath::NormalizedPosition(view, bounds, i));
    }
}

void ScrollRect::UpdatePrevData() {
    prevPosition_ = content.Get() ? content->anchoredPosition() : glm::vec2(0.0f);
    prevView_ = viewBounds();
    prevContent_ = contentBounds();
    hasPrev_ = true;
}

}  // namespace engine
