#pragma once
// The depth-bin tables worked out the plain way, one bin and one tile at a time on one thread, straight
// from their definitions: the reference the job-built tables are held to (tests and benchmark).

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <vector>

#include "render/forward_plus/ForwardPlusWithZBining.h"

namespace forwardplustest {

struct ZBinReferenceTables {
    std::vector<uint32_t> bins;
    std::vector<uint32_t> masks;
    // Punctual light positions (from 0 after the leading directional lights) in sorted order.
    std::vector<int32_t> order;
};

// `lights` as culled (unsorted); the grid and bin parameters as the pass chose them.
inline void BuildZBinReference(const std::vector<engine::VisibleLight>& lights,
                               const YarvGame::Rendering::ZBinCamera& camera, float factor, int32_t offset,
                               int32_t binCount, int32_t tileWidth, int32_t tilesX, int32_t tilesY,
                               ZBinReferenceTables& out) {
    using namespace YarvGame::Rendering;
    size_t first = 0;
    while (first < lights.size() && lights[first].lightType == engine::LightType::Directional) ++first;
    const size_t n = lights.size() - first;
    std::vector<glm::vec2> ranges(n);
    for (size_t i = 0; i < n; ++i) ranges[i] = LightDepthRange(lights[first + i], camera.worldToView);
    out.order.resize(n);
    std::iota(out.order.begin(), out.order.end(), 0);
    std::stable_sort(out.order.begin(), out.order.end(), [&](int32_t a, int32_t b) {
        return (ranges[size_t(a)].x + ranges[size_t(a)].y) * 0.5f < (ranges[size_t(b)].x + ranges[size_t(b)].y) * 0.5f;
    });
    const size_t binned = std::min<size_t>(n, 128);
    const auto binOf = [&](float z) { return static_cast<int32_t>(std::sqrt(z) * factor) - offset; };

    out.bins.assign(size_t(binCount), 0u);
    out.masks.assign(size_t(tilesX) * size_t(tilesY) * 4, 0u);
    // Without punctual lights both tables stay zero.
    if (n == 0) return;
    for (int32_t b = 0; b < binCount; ++b) {
        uint32_t lo = 0xFFFF;
        uint32_t hi = 0xFFFF;
        for (size_t l = 0; l < binned; ++l) {
            const glm::vec2 r = ranges[size_t(out.order[l])];
            if (binOf(r.x) <= b && b <= binOf(r.y)) {
                lo = std::min(lo, uint32_t(l));
                hi = uint32_t(l);
            }
        }
        out.bins[size_t(b)] = lo | (hi << 16);
    }

    for (int32_t y = 0; y < tilesY; ++y)
        for (int32_t x = 0; x < tilesX; ++x) {
            Plane planes[4];
            camera.SlicePlanes(true, x, tileWidth, planes[0], planes[1]);
            camera.SlicePlanes(false, y, tileWidth, planes[2], planes[3]);
            for (size_t l = 0; l < binned; ++l) {
                const ZBinLightShape shape = LightShapeOf(lights[first + size_t(out.order[l])]);
                if (std::all_of(std::begin(planes), std::end(planes),
                                [&](const Plane& p) { return InFrontOfPlane(p, shape); }))
                    out.masks[(size_t(y) * size_t(tilesX) + size_t(x)) * 4 + l / 32] |= 1u << (l % 32);
            }
        }
}

}  // namespace forwardplustest
