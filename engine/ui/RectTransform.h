#pragma once
// Interface rectangles: anchors, pivot, anchored position and size delta relative to the parent's
// rectangle. The rectangle is worked out from the parent whenever a value changes (and for the
// children below); the object's transform then carries the local position the layout gives.
// Components of the object that implement IRectSizeReceiver hear when the rectangle's size changes.

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/Component.h"
#include "engine/ui/Screen.h"

namespace engine {

class SceneObject;

class IRectSizeReceiver {
public:
    virtual ~IRectSizeReceiver() = default;
    virtual void OnRectTransformDimensionsChange() = 0;
};

class RectTransform : public Component {
public:
    enum class Axis { Horizontal = 0, Vertical = 1 };

    RectTransform() = default;
    RectTransform(const RectTransform& other);

    // The rectangle transform of an object, or nullptr.
    static RectTransform* Of(const SceneObject* object);
    static RectTransform* Of(const Transform* transform);

    const glm::vec2& anchorMin() const { return anchorMin_; }
    const glm::vec2& anchorMax() const { return anchorMax_; }
    const glm::vec2& pivot() const { return pivot_; }
    const glm::vec2& anchoredPosition() const { return anchoredPosition_; }
    const glm::vec2& sizeDelta() const { return sizeDelta_; }
    void SetAnchorMin(glm::vec2 v);
    void SetAnchorMax(glm::vec2 v);
    void SetPivot(glm::vec2 v);
    void SetAnchoredPosition(glm::vec2 v);
    void SetSizeDelta(glm::vec2 v);
    // Every value at once, laid out once.
    void Set(glm::vec2 anchorMin, glm::vec2 anchorMax, glm::vec2 pivot, glm::vec2 anchoredPosition,
             glm::vec2 sizeDelta);

    // The lower-left and upper-right corners relative to their anchors.
    glm::vec2 offsetMin() const { return anchoredPosition_ - sizeDelta_ * pivot_; }
    glm::vec2 offsetMax() const { return anchoredPosition_ + sizeDelta_ * (glm::vec2(1.0f) - pivot_); }
    void SetOffsetMin(glm::vec2 v);
    void SetOffsetMax(glm::vec2 v);
    void SetOffsets(glm::vec2 offsetMin, glm::vec2 offsetMax);
    void SetSizeWithCurrentAnchors(Axis axis, float size);

    // The rectangle in its own local space (the pivot at the origin).
    Rect rect() const;
    // The same under a parent rectangle of this size (zero without one), for callers that already have it.
    Rect RectInParentOfSize(glm::vec2 parentSize) const;
    // Corners in world space: lower-left, upper-left, upper-right, lower-right.
    void GetWorldCorners(glm::vec3 out[4]) const;

    // Moves the rectangle so that its pivot lands at this local position in the parent.
    void SetLocalPosition2D(glm::vec2 position);

    // Lays this rectangle and every one below it out again from the parent's (after a reparent).
    void Refresh();

    void Awake() override;
    std::unique_ptr<Component> Clone() const override { return std::make_unique<RectTransform>(*this); }

private:
    glm::vec2 ParentSize(glm::vec2* parentMin) const;
    void Layout(bool notify);

    glm::vec2 anchorMin_{0.5f};
    glm::vec2 anchorMax_{0.5f};
    glm::vec2 pivot_{0.5f};
    glm::vec2 anchoredPosition_{0.0f};
    glm::vec2 sizeDelta_{100.0f, 100.0f};
    glm::vec2 size_{0.0f};
    Rect rect_;
    bool laidOut_ = false;
};

}  // namespace engine
