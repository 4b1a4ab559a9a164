/*
 * Works out a mask's rectangle from the four world corners of its rect transform, passing each
 * through the inverse transform of the canvas found above it, if there is one.
 */
#include "engine/ui/Masks.h"

#include <algorithm>

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace engine {

Rect RectMask2D::canvasRect() const {
    const RectTransform* rect = RectTransform::Of(sceneObject());
    // Without a rect transform the result is a default Rect.
    if (!rect) return {};
    glm::vec3 corners[4];
    rect->GetWorldCorners(corners);
    const Canvas* canvas = sceneObject()->GetComponentInParent<Canvas>();
    glm::vec2 lo(corners[0]), hi(corners[0]);
    for (glm::vec3& c : corners) {
        if (canvas) c = canvas->transform()->InverseTransformPoint(c);
        lo = glm::min(lo, glm::vec2(c));
        hi = glm::max(hi, glm::vec2(c));
    }
    return Rect::MinMax(lo.x, lo.y, hi.x, hi.y);
}

}  // namespace engine
