/*
 * Resizes interface rectangles from measurements of the screen, a parent or their own content. The
 * components are independent and differ in when they act: every frame, on enabling, on start and
 * explicit refresh, or when the layout system asks. For the last kind, an event only marks the
 * rectangle for rebuild; the layout pass then calls back per axis, and the size is computed and
 * written there. Rectangles are reached through handles whose targets may be gone, so each use
 * tests for null first.
 */
#include "ui_widgets/widgets/Fitters.h"

#include <algorithm>

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/log/Log.h"
#include "engine/ui/Screen.h"

namespace YarvGame::UI {

void UpdateMatchWidthOrHeight::Update() {
    auto* scaler = sceneObject()->GetComponentInChildren<engine::CanvasScaler>();
    if (!scaler) return;
    const glm::vec2 reference = scaler->referenceResolution;
    // Both sides are divisors below, so an unset reference leaves the scaler alone.
    if (reference.x <= 0.0f || reference.y <= 0.0f) return;
    float a = float(engine::Screen::width()) / reference.x;
    if (a == 0.0f) {
        engine::Log::Error("m_ScreenWidthScale = 0!!");
        a = 1.0f;
    }
    float b = float(engine::Screen::height()) / reference.y;
    if (b == 0.0f) {
        engine::Log::Error("m_ScreenHeightScale = 0!!");
        b = 1.0f;
    }
    // The axis with the larger scale has room to spare, so the other one decides. With a reference
    // of 1920 x 1080, a 2400 x 1080 screen gives a = 1.25 and b = 1, hence 1 (height); 1440 x 1080
    // gives 0.75 and 1, hence 0 (width).
    scaler->matchWidthOrHeight = a >= b ? 1.0f : 0.0f;
}

void RectFixedScale::OnEnable() {
    if (!_rect.Get()) _rect = engine::Handle<engine::RectTransform>(engine::RectTransform::Of(sceneObject()));
    engine::RectTransform* r = _rect.Get();
    if (!r) return;
    using Axis = engine::RectTransform::Axis;
    // The measured side is left as it is and the opposite one is derived from it: a StandSize of
    // 16 x 9 and a width of 320 give a height of 180. This runs on enabling only, so later size
    // changes are not followed.
    const engine::Rect now = r->rect();
    if (BaseOnWidth)
        r->SetSizeWithCurrentAnchors(Axis::Vertical, now.width * StandSize.y / StandSize.x);
    else
        r->SetSizeWithCurrentAnchors(Axis::Horizontal, now.height * StandSize.x / StandSize.y);
}

void AutoLayoutGridView::Start() {
    rt = engine::Handle<engine::RectTransform>(engine::RectTransform::Of(sceneObject()));
    grid = engine::Handle<engine::GridLayoutGroup>(sceneObject()->GetComponent<engine::GridLayoutGroup>());
    Refresh();
}

// Zero counts would divide by zero, and before Start the handles are empty; in both cases the grid
// keeps its cell size. A 400 x 300 rectangle with col 4 and row 3 gets 100 x 100 cells. New counts
// take effect at the next call.
void AutoLayoutGridView::Refresh() {
    if (col == 0 || row == 0 || !rt.Get() || !grid.Get()) return;
    const engine::Rect r = rt->rect();
    grid->cellSize = {r.width / float(col), r.height / float(row)};
}

engine::Rect ContentRatioFitter::CalculateRelativeRect(const engine::RectTransform* parent,
                                                       const engine::RectTransform* child) {
    if (!child || !parent) return {};
    glm::vec3 corners[4];
    child->GetWorldCorners(corners);
    glm::vec2 lo(0.0f), hi(0.0f);
    for (int i = 0; i < 4; ++i) {
        glm::vec3 p = parent->transform()->InverseTransformPoint(corners[i]);
        glm::vec2 q(p.x, p.y);
        // The first corner seeds both bounds; starting from zero would stretch the box to the
        // parent's origin. Taking the extremes of all four corners also covers a rotated child.
        lo = i == 0 ? q : glm::min(lo, q);
        hi = i == 0 ? q : glm::max(hi, q);
    }
    return engine::Rect::MinMax(lo.x, lo.y, hi.x, hi.y);
}

engine::RectTransform* ContentRatioFitter::rect() {
    if (!_rect.Get()) _rect = engine::Handle<engine::RectTransform>(engine::RectTransform::Of(sceneObject()));
    return _rect.Get();
}

engine::RectTransform* ContentRatioFitter::parent() {
    // The flag remembers a failed lookup too, so an object without a parent rectangle is not
    // searched again on each call.
    if (!parentLooked_) {
        parentLooked_ = true;
        _parent = engine::Handle<engine::RectTransform>(engine::RectTransform::Of(transform()->parent()));
    }
    return _parent.Get();
}

void ContentRatioFitter::OnTransformParentChanged() {
    parentLooked_ = false;
    SetDirty();
}

// Marks the rebuild directly, because SetDirty does nothing once the component no longer counts as
// active and enabled.
void ContentRatioFitter::OnDisable() {
    m_Tracker.Clear();
    engine::LayoutRebuilder::MarkLayoutForRebuild(rect());
}

void ContentRatioFitter::SetDirty() {
    if (isActiveAndEnabled()) engine::LayoutRebuilder::MarkLayoutForRebuild(rect());
}

void ContentRatioFitter::Fit(int axis) {
    engine::RectTransform* self = rect();
    if (!self || !(axis == 0 ? _horFit : _verFit)) return;
    using Driven = engine::DrivenRectTransformTracker;
    m_Tracker.Add(this, self, axis == 0 ? Driven::SizeDeltaX : Driven::SizeDeltaY);
    engine::RectTransform* p = parent();
    const Limit& limit = axis == 0 ? _horLimit : _verLimit;
    const float P = p ? p->sizeDelta()[axis] : 0.0f;
    const float q = engine::LayoutUtility::GetPreferredSize(self, axis);
    // With P = 200 and limits 0.25 to 0.75, a preferred 30 becomes 50, 180 becomes 150 and 100
    // stays. Without a parent P is 0, so a preferred size of zero or more ends as 0.
    const float size = q < P * limit.Min ? P * limit.Min : std::min(q, P * limit.Max);
    self->SetSizeWithCurrentAnchors(engine::RectTransform::Axis(axis), size);

    const glm::vec3 scale = self->transform()->lossyScale();
    if (!_useAnchors || !p || scale.x == 0.0f || scale.y == 0.0f) return;
    // Measured after the resize above, so the anchors describe the new size.
    const engine::Rect r = CalculateRelativeRect(p, self);
    const engine::Rect pr = p->rect();
    const float pMin = axis == 0 ? pr.xMin() : pr.yMin();
    const float pSize = axis == 0 ? pr.width : pr.height;
    if (pSize == 0.0f) return;
    glm::vec2 aMin = self->anchorMin();
    glm::vec2 aMax = self->anchorMax();
    // Edges become fractions of the parent: with pMin = -100 and pSize = 200, a child from -50 to
    // 50 gets anchors 0.25 and 0.75.
    aMin[axis] = ((axis == 0 ? r.xMin() : r.yMin()) - pMin) / pSize;
    aMax[axis] = ((axis == 0 ? r.xMax() : r.yMax()) - pMin) / pSize;
    glm::vec2 oMin = self->offsetMin();
    glm::vec2 oMax = self->offsetMax();
    // Zero offsets put the edges exactly on the anchors. The other axis is written back as read,
    // so the horizontal and vertical passes do not undo each other.
    oMin[axis] = 0.0f;
    oMax[axis] = 0.0f;
    self->SetAnchorMin(aMin);
    self->SetAnchorMax(aMax);
    self->SetOffsets(oMin, oMax);
}

}  // namespace YarvGame::UI
