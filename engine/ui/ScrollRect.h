#pragma once
// The toolkit's scroll view: a content rectangle dragged inside a viewport, on either axis or both, with
// elastic, clamped or free movement, inertia after a release, scroll bars that follow, and a
// value-changed event raised on every move with the normalized position.
//
// Derived views override, in this order of the overridable operations: StopMovement, OnScroll,
// OnBeginDrag, OnEndDrag, OnDrag, SetContentAnchoredPosition, LateUpdate.
//
// The numbers lists stand on, all in the viewport's local space (see ScrollMath below):
// - view bounds: the viewport's rectangle; content bounds: the content's world corners brought into the
//   viewport, widened about the content's pivot to the view's size on an axis where the content is smaller.
// - offset (per axis, elastic and clamped only): how far the content must move so that it covers the view:
//   view.min - content.min when content.min > view.min, view.max - content.max when content.max < view.max.
// - normalized position (per axis): (view.min - content.min) / (content.size - view.size); with no hidden
//   length, 1 when view.min > content.min, else 0. Writing it moves the content by the difference.
// - rubber band while dragging past an edge: (1 - 1 / (|over| * 0.55 / viewSize + 1)) * viewSize * sign(over).
// - after a release: an edge that is off is pulled back by a smooth-damp step of `elasticity` seconds; else,
//   with inertia, velocity *= decelerationRate ^ dt and stops below 1 unit a second; dragging blends the
//   velocity towards the frame's movement by dt * 10.

#include <string>

#include <glm/vec2.hpp>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/ui/Pointer.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiEvent.h"

namespace engine {

class Scrollbar : public Component {
public:
    // 0..1 along the bar; the view writes it on every move.
    float value = 0.0f;
    // The handle's share of the bar, 0..1.
    float size = 1.0f;
    // Raised when the value changes.
    UiEvent<float> onValueChanged;
    void SetValue(float v) {
        if (v == value) return;
        value = v;
        onValueChanged.Invoke(v);
    }
    std::unique_ptr<Component> Clone() const override { return std::make_unique<Scrollbar>(*this); }
};

struct ScrollBounds {
    glm::vec2 min{0.0f};
    glm::vec2 max{0.0f};
    glm::vec2 size() const { return max - min; }
    glm::vec2 center() const { return (min + max) * 0.5f; }
};

struct ScrollMath {
    enum class MovementType { Unrestricted = 0, Elastic = 1, Clamped = 2 };

    static float RubberDelta(float overStretching, float viewSize);
    static glm::vec2 CalculateOffset(const ScrollBounds& view, const ScrollBounds& content, bool horizontal,
                                     bool vertical, MovementType movement, glm::vec2 delta);
    // Widens the content about its pivot on an axis where it is smaller than the view.
    static ScrollBounds FitContent(const ScrollBounds& view, ScrollBounds content, glm::vec2 pivot);
    static float NormalizedPosition(const ScrollBounds& view, const ScrollBounds& content, int axis);
    // One inertia step of a velocity component.
    static float Decelerate(float velocity, float rate, float dt);
};

class ScrollRect : public Component, public IBeginDragHandler, public IDragHandler, public IEndDragHandler {
public:
    using MovementType = ScrollMath::MovementType;

    Handle<RectTransform> content;
    // None: the view's own rectangle.
    Handle<RectTransform> viewport;
    bool horizontal = true;
    bool vertical = true;
    MovementType movementType = MovementType::Elastic;
    float elasticity = 0.1f;
    bool inertia = true;
    float decelerationRate = 0.135f;
    float scrollSensitivity = 1.0f;
    Handle<Scrollbar> horizontalScrollbar;
    Handle<Scrollbar> verticalScrollbar;
    UiEvent<glm::vec2> onValueChanged;
    // Authored in templates: paths below the view's object, looked up when it wakes while the handle is
    // empty.
    std::string contentPath;
    std::string viewportPath;

    glm::vec2 velocity() const { return velocity_; }
    void SetVelocity(glm::vec2 v) { velocity_ = v; }
    bool dragging() const { return dragging_; }

    glm::vec2 normalizedPosition() const { return {horizontalNormalizedPosition(), verticalNormalizedPosition()}; }
    float horizontalNormalizedPosition() const;
    float verticalNormalizedPosition() const;
    void SetNormalizedPosition(glm::vec2 value);
    void SetHorizontalNormalizedPosition(float value) { SetNormalizedPosition(value, 0); }
    void SetVerticalNormalizedPosition(float value) { SetNormalizedPosition(value, 1); }

    RectTransform* viewRect() const;
    ScrollBounds viewBounds() const;
    ScrollBounds contentBounds() const;

    virtual void StopMovement() { velocity_ = glm::vec2(0.0f); }
    // A wheel turn: the content moves by the delta (y up) times the sensitivity.
    virtual void OnScroll(glm::vec2 wheelDelta);
    void OnBeginDrag(const PointerEventData& data) override;
    void OnEndDrag(const PointerEventData& data) override;
    void OnDrag(const PointerEventData& data) override;
    void LateUpdate() override;

    void Awake() override;
    void OnEnable() override;
    std::unique_ptr<Component> Clone() const override { return std::make_unique<ScrollRect>(*this); }
    void RemapReferences(const ObjectRemap& remap) override;

protected:
    virtual void SetContentAnchoredPosition(glm::vec2 position);
    void SetNormalizedPosition(float value, int axis);

private:
    void UpdateScrollbars(glm::vec2 offset);
    void UpdatePrevData();

    glm::vec2 velocity_{0.0f};
    bool dragging_ = false;
    glm::vec2 pointerStart_{0.0f};
    glm::vec2 contentStart_{0.0f};
    glm::vec2 prevPosition_{0.0f};
    ScrollBounds prevView_;
    ScrollBounds prevContent_;
    bool hasPrev_ = false;
};

}  // namespace engine
