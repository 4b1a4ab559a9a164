/*
 * Places queued rectangles one by one into a fixed area, cutting the free space around each
 * placement. AddRect queues, Pack takes from the end of the queue, ChooseArea picks a free area
 * and SplitFreeAreas replaces the areas that the new rectangle disturbs. Placements stay across
 * Pack calls until Reset.
 */
#include "ui_widgets/atlas/RectPacker.h"

#include <algorithm>

#include "ui_widgets/atlas/ListQuickRemove.h"

namespace RuntimeAtlas {

using ListQuickRemove::Pop;
using ListQuickRemove::QuickRemoveAt;

RectPacker::RectPacker(int32_t width, int32_t height, int32_t padding) {
    _packedRects.reserve(16);
    _packedIds.reserve(16);
    Reset(width, height, padding);
}

void RectPacker::Reset(int32_t width, int32_t height, int32_t padding) {
    Width = width;
    Height = height;
    Padding = padding;
    // Start value of ChooseArea's search: its x lies beyond the free areas, so the first one that
    // fits beats it.
    _outsideRect = {width + 1, height + 1, 0, 0};
    _unpackedRects.clear();
    _packedRects.clear();
    _packedIds.clear();
    _freeAreas.clear();
    _freeAreas.push_back({0, 0, width, height});
    _tmpAreas.clear();
}

void RectPacker::AddRect(int32_t width, int32_t height, int32_t id) { _unpackedRects.push_back({width, height, id}); }

void RectPacker::Pack(bool sort) {
    // Sorted ascending because Pop takes from the end; unsorted, the last rectangle added is
    // placed first.
    if (sort)
        std::stable_sort(_unpackedRects.begin(), _unpackedRects.end(),
                         [](const Unpacked& a, const Unpacked& b) { return a.width < b.width; });
    while (!_unpackedRects.empty()) {
        const Unpacked r = Pop(_unpackedRects);
        RectInt area;
        if (!ChooseArea(r.width, r.height, area)) continue;
        const RectInt placed{area.x, area.y, r.width, r.height};
        _packedRects.push_back(placed);
        _packedIds.push_back(r.id);
        SplitFreeAreas(placed);
    }
}

bool RectPacker::ChooseArea(int32_t w, int32_t h, RectInt& out) const {
    // The gap has to fit as well: with Padding 1 and Width 1024 a rectangle can be at most 1023
    // wide.
    const int32_t W = w + Padding, H = h + Padding;
    RectInt best = _outsideRect;
    for (size_t k = _freeAreas.size(); k-- > 0;) {
        const RectInt& f = _freeAreas[k];
        if (f.x >= best.x || f.width < W || f.height < H) continue;
        // An exact fit ends the search early, but only when it lies further left than the best
        // area so far.
        if ((f.width == W && f.width <= f.height && f.xMax() < Width) || (f.height == H && f.height <= f.width)) {
            out = f;
            return true;
        }
        best = f;
    }
    if (best == _outsideRect) return false;
    out = best;
    return true;
}

void RectPacker::SplitFreeAreas(const RectInt& r) {
    // The placed rectangle plus its gap. In a free 100 x 100 with Padding 1, a 9 x 9 at the origin
    // leaves {10, 0, 90, 100} and {0, 10, 100, 90}, which overlap.
    const RectInt d{r.x, r.y, r.width + Padding, r.height + Padding};
    for (size_t k = _freeAreas.size(); k-- > 0;) {
        const RectInt f = _freeAreas[k];
        // The + 1 also admits areas that merely touch d's far edges; they return whole as one of
        // their own pieces and so join the containment check.
        if (!(r.x < f.xMax() && f.x < r.xMax() + Padding + 1 && r.y < f.yMax() && f.y < r.yMax() + Padding + 1))
            continue;
        auto piece = [](RectInt p) {
            if (p.width > 0 && p.height > 0) _tmpAreas.push_back(p);
        };
        piece({d.xMax(), f.y, f.xMax() - d.xMax(), f.height});  // right
        piece({f.x, f.y, d.x - f.x, f.height});                 // left
        piece({f.x, f.y, f.width, d.y - f.y});                  // below d in y
        piece({f.x, d.yMax(), f.width, f.yMax() - d.yMax()});   // beyond d in y
        // Going backwards, the element moved into slot k has already been visited, so none is
        // skipped.
        QuickRemoveAt(_freeAreas, k);
    }
    for (size_t i = _tmpAreas.size(); i-- > 0;) {
        for (size_t j = _tmpAreas.size(); j-- > 0;) {
            // Of two equal pieces one is removed and the other stays, as a piece is not compared
            // with itself.
            if (j != i && _tmpAreas[j].Contains(_tmpAreas[i])) {
                QuickRemoveAt(_tmpAreas, i);
                break;
            }
        }
    }
    while (!_tmpAreas.empty()) _freeAreas.push_back(Pop(_tmpAreas));
}

}  // namespace RuntimeAtlas
