#pragma once
// Integer rectangles of the packer: corner with the smallest coordinates and size.

#include <algorithm>
#include <cstdint>

#include <glm/vec2.hpp>

namespace RuntimeAtlas {

struct RectInt {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t xMax() const { return x + width; }
    int32_t yMax() const { return y + height; }
    // Edges may touch.
    bool Contains(const RectInt& o) const { return x <= o.x && y <= o.y && xMax() >= o.xMax() && yMax() >= o.yMax(); }
    bool operator==(const RectInt&) const = default;
};

namespace RectIntExt {

// Grows the rectangle to include the point.
inline void Encapsulate(RectInt& r, glm::ivec2 p) {
    const int32_t x0 = std::min(r.x, p.x), y0 = std::min(r.y, p.y);
    const int32_t x1 = std::max(r.xMax(), p.x), y1 = std::max(r.yMax(), p.y);
    r = {x0, y0, x1 - x0, y1 - y0};
}

// Grows the rectangle to include both corners of the other.
inline void Encapsulate(RectInt& r, const RectInt& o) {
    Encapsulate(r, glm::ivec2(o.x, o.y));
    Encapsulate(r, glm::ivec2(o.xMax(), o.yMax()));
}

}  // namespace RectIntExt

}  // namespace RuntimeAtlas
