#pragma once
// The world rectangle a mask covers and its texture scales, shared by the graphic and particle masks:
// the rectangle's lower-left corner and size, clipped by the outermost enabled mask of the same kind among
// the object and its active ancestors.

#include <algorithm>
#include <limits>
#include <string>

#include <fmt/format.h>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/assets/AssetTypes.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/log/Log.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace YarvGame::UI {

inline const glm::vec4 kNoIntersectionRange{0.0f, 0.0f, std::numeric_limits<float>::max(),
                                            std::numeric_limits<float>::max()};

struct MaskArea {
    glm::vec4 range{0.0f};
    float scaleX = 1.0f;
    float scaleY = 1.0f;
};

inline glm::vec4 WorldRange(const engine::RectTransform& rect) {
    glm::vec3 c[4];
    rect.GetWorldCorners(c);
    return {c[0].x, c[0].y, c[2].x - c[0].x, c[2].y - c[0].y};
}

// `tag` names the mask kind in the warning about an empty rectangle.
template <class Mask>
void ComputeMaskArea(const Mask& self, const engine::RectTransform& rect, const engine::Texture* tex,
                     std::string_view tag, MaskArea& area) {
    glm::vec4 range = WorldRange(rect);
    if (range.z <= std::numeric_limits<float>::min() || range.w <= std::numeric_limits<float>::min())
        engine::Log::Warning(fmt::format("【{}】Mask自身范围不可见：({:.2f}, {:.2f}, {:.2f}, {:.2f})", tag, range.x,
                                         range.y, range.z, range.w));
    const Mask* outer = nullptr;
    int found = 0;
    for (const engine::Transform* t = self.transform(); t; t = t->parent()) {
        engine::SceneObject* o = t->sceneObject();
        if (o != self.sceneObject() && !o->activeInHierarchy()) continue;
        for (size_t i = 0; i < o->componentCount(); ++i) {
            auto* m = dynamic_cast<const Mask*>(o->GetComponentAt(i));
            if (!m) continue;
            ++found;
            if (m->enabled()) outer = m;
        }
    }
    const engine::RectTransform* outerRect =
        found >= 2 && outer && outer != &self ? engine::RectTransform::Of(outer->transform()) : nullptr;
    if (outerRect) {
        glm::vec4 o = WorldRange(*outerRect);
        float xMin = std::max(range.x, o.x), xMax = std::min(range.x + range.z, o.x + o.z);
        float yMin = std::max(range.y, o.y), yMax = std::min(range.y + range.w, o.y + o.w);
        range = (xMax > xMin && yMax > yMin) ? glm::vec4(xMin, yMin, xMax - xMin, yMax - yMin) : kNoIntersectionRange;
    }
    area.range = range;
    glm::ivec2 size;
    engine::Rect local = rect.rect();
    if (engine::TextureSize(tex, size) && size.x > 0 && size.y > 0) {
        area.scaleX = std::max(local.width / float(size.x), 1.0f);
        area.scaleY = std::max(local.height / float(size.y), 1.0f);
    }
}

}  // namespace YarvGame::UI
