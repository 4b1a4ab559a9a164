/*
 * Turns anchors, pivot, anchored position and size delta into a local position on the object's
 * transform. The setters store their values and end in Layout, which reads the parent's rectangle,
 * moves the transform, reports a new size to the object's components and goes on to the children.
 * rect() works the size out afresh up the parent chain, so the stored size_ and rect_ serve only
 * to let Layout see what changed.
 */
#include "engine/ui/RectTransform.h"

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"

namespace engine {

// size_, rect_ and laidOut_ keep their defaults, so the copy's first Layout counts as a change
// whatever its values are.
RectTransform::RectTransform(const RectTransform& other)
    : Component(other),
      anchorMin_(other.anchorMin_),
      anchorMax_(other.anchorMax_),
      pivot_(other.pivot_),
      anchoredPosition_(other.anchoredPosition_),
      sizeDelta_(other.sizeDelta_) {}

RectTransform* RectTransform::Of(const SceneObject* object) {
    return object ? object->GetComponent<RectTransform>() : nullptr;
}

RectTransform* RectTransform::Of(const Transform* transform) {
    return transform ? Of(transform->sceneObject()) : nullptr;
}

void RectTransform::SetAnchorMin(glm::vec2 v) {
    anchorMin_ = v;
    Layout(true);
}
void RectTransform::SetAnchorMax(glm::vec2 v) {
    anchorMax_ = v;
    Layout(true);
}
void RectTransform::SetPivot(glm::vec2 v) {
    pivot_ = v;
    Layout(true);
}
void RectTransform::SetAnchoredPosition(glm::vec2 v) {
    anchoredPosition_ = v;
    Layout(true);
}
void RectTransform::SetSizeDelta(glm::vec2 v) {
    sizeDelta_ = v;
    Layout(true);
}

void RectTransform::Set(glm::vec2 anchorMin, glm::vec2 anchorMax, glm::vec2 pivot, glm::vec2 anchoredPosition,
                        glm::vec2 sizeDelta) {
    anchorMin_ = anchorMin;
    anchorMax_ = anchorMax;
    pivot_ = pivot;
    anchoredPosition_ = anchoredPosition;
    sizeDelta_ = sizeDelta;
    Layout(true);
}

void RectTransform::SetOffsets(glm::vec2 newMin, glm::vec2 newMax) {
    // The size is the distance between the corners; the pivot sits between them by its fraction.
    sizeDelta_ = newMax - newMin;
    // Corners 10 and 110 with pivot 0.5 give a size delta of 100 and an anchored position of 60.
    anchoredPosition_ = newMin + sizeDelta_ * pivot_;
    Layout(true);
}
void RectTransform::SetOffsetMin(glm::vec2 v) { SetOffsets(v, offsetMax()); }
void RectTransform::SetOffsetMax(glm::vec2 v) { SetOffsets(offsetMin(), v); }

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
    const int i = static_cast<int>(axis);
    glm::vec2 parentMin;
    glm::vec2 parent = ParentSize(&parentMin);
    glm::vec2 delta = sizeDelta_;
    // The anchors already contribute their share of the parent: for size 300 in a parent of 400
    // with anchors 0.25 and 0.75, the delta is 300 - 200 = 100.
    delta[i] = size - parent[i] * (anchorMax_[i] - anchorMin_[i]);
    SetSizeDelta(delta);
}

// Recurses through the parent's rect() until a parent has no RectTransform. The minimum is in the
// parent's local space, where its pivot is the origin.
glm::vec2 RectTransform::ParentSize(glm::vec2* parentMin) const {
    Transform* parent = transform() ? transform()->parent() : nullptr;
    if (RectTransform* p = Of(parent)) {
        Rect r = p->rect();
        *parentMin = r.min();
        return r.size();
    }
    *parentMin = glm::vec2(0.0f);
    // With a zero parent the anchors drop out, and the size is the size delta alone.
    return glm::vec2(0.0f);
}

Rect RectTransform::rect() const {
    glm::vec2 parentMin;
    return RectInParentOfSize(ParentSize(&parentMin));
}

Rect RectTransform::RectInParentOfSize(glm::vec2 parent) const {
    glm::vec2 size = parent * (anchorMax_ - anchorMin_) + sizeDelta_;
    return {-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y};
}

void RectTransform::GetWorldCorners(glm::vec3 out[4]) const {
    Rect r = rect();
    const glm::vec3 local[4] = {
        {r.xMin(), r.yMin(), 0}, {r.xMin(), r.yMax(), 0}, {r.xMax(), r.yMax(), 0}, {r.xMax(), r.yMin(), 0}};
    for (int i = 0; i < 4; ++i) out[i] = transform()->TransformPoint(local[i]);
}

void RectTransform::SetLocalPosition2D(glm::vec2 position) {
    glm::vec2 parentMin;
    glm::vec2 parent = ParentSize(&parentMin);
    // Solves Layout's position formula for the anchored position. With a parent minimum of -100,
    // size 200 and both anchors 0, position 30 needs 30 + 100 - 0 = 130.
    SetAnchoredPosition(position - parentMin - parent * (anchorMin_ + (anchorMax_ - anchorMin_) * pivot_));
}

void RectTransform::Refresh() { Layout(true); }

// Lays out without notifying, here and in the children; a later Layout that finds the same size
// stays silent too.
void RectTransform::Awake() { Layout(false); }

void RectTransform::Layout(bool notify) {
    Transform* t = transform();
    if (!t) return;
    glm::vec2 parentMin;
    glm::vec2 parent = ParentSize(&parentMin);
    glm::vec2 size = parent * (anchorMax_ - anchorMin_) + sizeDelta_;
    // The pivot's place in the parent: its point between the anchors, moved by the anchored position.
    glm::vec2 anchorRef = anchorMin_ + (anchorMax_ - anchorMin_) * pivot_;
    glm::vec2 pos = parentMin + parent * anchorRef + anchoredPosition_;
    glm::vec3 local = t->localPosition();
    // Only x and y belong to the layout; z is kept as it was set.
    if (local.x != pos.x || local.y != pos.y) t->SetLocalPosition({pos.x, pos.y, local.z});
    const Rect own{-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y};
    const bool resized = !laidOut_ || size != size_;
    // A pivot change alone shifts the rectangle around its origin, so it counts as moved but not
    // as resized.
    const bool moved = !laidOut_ || own != rect_;
    // Stored before the receivers run, so one that sets a value from its callback is compared with
    // the new size and not reported the same change again.
    size_ = size;
    rect_ = own;
    laidOut_ = true;
    if (moved) t->SetHasChanged(true);
    if (resized && notify && sceneObject()) {
        for (size_t i = 0; i < sceneObject()->componentCount(); ++i)
            if (auto* r = dynamic_cast<IRectSizeReceiver*>(sceneObject()->GetComponentAt(i)))
                r->OnRectTransformDimensionsChange();
    }
    // Children depend on this rectangle's size and pivot, not on its place in the parent, so a
    // changed anchored position alone stops here.
    if (!moved) return;
    for (size_t i = 0; i < t->childCount(); ++i)
        if (RectTransform* child = Of(t->GetChild(i))) child->Layout(notify);
}

}  // namespace engine
