/*
 * Places grid children and runs queued layout work. Enabling a grid only queues its rectangle;
 * Rebuild later takes the whole queue and calls the enabled layout controllers on each active
 * object, one axis at a time. The queue is shared by all callers and holds handles, which are
 * resolved again when the rebuild runs. Preferred sizes and driven-value tracking are separate
 * helpers that don't touch the queue.
 */
#include "engine/ui/Layout.h"

#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"

namespace engine {

namespace {
std::vector<Handle<RectTransform>>& Queue() {
    static std::vector<Handle<RectTransform>> queue;
    return queue;
}
}  // namespace

float LayoutUtility::GetPreferredSize(const RectTransform* rect, int axis) {
    if (!rect) return 0.0f;
    float size = rect->rect().size()[axis];
    if (auto* e = rect->sceneObject()->GetComponent<LayoutElement>(); e && e->enabled()) {
        const float preferred = axis == 0 ? e->preferredWidth : e->preferredHeight;
        const float minimum = axis == 0 ? e->minWidth : e->minHeight;
        // Zero counts as set; only negatives are skipped. Preferred 80 with minimum 100 gives 100,
        // while a current size of 120 with only that minimum set stays 120.
        if (preferred >= 0.0f) size = preferred;
        if (minimum >= 0.0f) size = std::max(size, minimum);
    }
    return size;
}

// Computes both coordinates at once, so the horizontal and vertical calls of a rebuild do the same
// work and the second repeats the result.
void GridLayoutGroup::Arrange() {
    RectTransform* self = RectTransform::Of(sceneObject());
    if (!self || !isActiveAndEnabled()) return;
    const Rect area = self->rect();
    int columns = constraintCount;
    if (columns <= 0) {
        // n cells have n - 1 gaps, so one extra spacing makes the division come out even: width
        // 320, cells of 100 and spacing 10 give 330 / 110 = 3 columns. The 0.001 keeps rounding
        // error from losing a column that fits exactly, and a rectangle narrower than a cell still
        // gets one.
        const float inner = area.width - float(padding.x + padding.y) + spacing.x;
        columns = std::max(1, int(std::floor(inner / (cellSize.x + spacing.x) + 0.001f)));
    }
    int cell = 0;
    Transform* t = transform();
    for (size_t i = 0; i < t->childCount(); ++i) {
        SceneObject* child = t->GetChild(i)->sceneObject();
        RectTransform* r = RectTransform::Of(child);
        // Skipped children don't advance the cell counter, so they leave no hole in the grid.
        if (!r || !child->activeSelf()) continue;
        if (auto* e = child->GetComponent<LayoutElement>(); e && e->enabled() && e->ignoreLayout) continue;
        const int col = cell % columns;
        const int row = cell / columns;
        ++cell;
        // The position is that of the child's pivot, and y goes negative downwards. With no
        // padding, cells of 100, spacing 10, three columns and a centred pivot, cell 4 is column
        // 1, row 1 and lands at (160, -160).
        r->Set(glm::vec2(0.0f, 1.0f), glm::vec2(0.0f, 1.0f), r->pivot(),
               glm::vec2(float(padding.x) + col * (cellSize.x + spacing.x) + cellSize.x * r->pivot().x,
                         -float(padding.z) - row * (cellSize.y + spacing.y) - cellSize.y * (1.0f - r->pivot().y)),
               cellSize);
    }
}

void GridLayoutGroup::OnEnable() { LayoutRebuilder::MarkLayoutForRebuild(RectTransform::Of(sceneObject())); }
void GridLayoutGroup::OnDisable() {}

void DrivenRectTransformTracker::Add(const Object*, RectTransform* rect, uint32_t properties) {
    if (!rect) return;
    // Each live rectangle keeps one entry whose bits accumulate: adding AnchoredPositionX (1) and
    // then SizeDeltaX (64) leaves 65.
    for (auto& e : entries_)
        if (e.rect.Get() == rect) {
            e.properties |= properties;
            return;
        }
    entries_.push_back({Handle<RectTransform>(rect), properties});
}

uint32_t DrivenRectTransformTracker::DrivenOn(const RectTransform* rect) const {
    uint32_t out = 0;
    for (const auto& e : entries_)
        if (e.rect.Get() == rect) out |= e.properties;
    return out;
}

void LayoutRebuilder::MarkLayoutForRebuild(RectTransform* rect) {
    if (!rect) return;
    // A rectangle marked several times before a rebuild is laid out once, at the place of its
    // first mark.
    for (const auto& h : Queue())
        if (h.Get() == rect) return;
    Queue().push_back(Handle<RectTransform>(rect));
}

void LayoutRebuilder::Rebuild() {
    // The queue is taken out first, so a mark made during layout neither disturbs this loop nor
    // runs in it; it waits for the next Rebuild.
    auto queue = std::move(Queue());
    Queue().clear();
    for (const auto& h : queue) {
        RectTransform* rect = h.Get();
        // Rectangles that are gone or inactive are dropped, not queued again.
        if (!rect || !rect->sceneObject()->activeInHierarchy()) continue;
        SceneObject* o = rect->sceneObject();
        // The axis is the outer loop so that every controller on the object has finished its
        // horizontal step before any starts the vertical one, which may depend on widths.
        for (int axis = 0; axis < 2; ++axis)
            for (size_t i = 0; i < o->componentCount(); ++i) {
                auto* c = o->GetComponentAt(i);
                auto* l = dynamic_cast<ILayoutController*>(c);
                if (!l || !c->enabled()) continue;
                if (axis == 0)
                    l->SetLayoutHorizontal();
                else
                    l->SetLayoutVertical();
            }
    }
}

size_t LayoutRebuilder::pending() { return Queue().size(); }
void LayoutRebuilder::Reset() { Queue().clear(); }

}  // namespace engine
