#pragma once
// Packs integer rectangles into a fixed area, keeping a list of maximal free rectangles (they may overlap)
// and a gap of `Padding` after every packed rectangle towards larger x and y. The leftmost fitting free
// area wins; a rectangle that fits nowhere is dropped without a word.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "ui_widgets/atlas/RectIntExt.h"

namespace RuntimeAtlas {

class RectPacker {
public:
    RectPacker(int32_t width, int32_t height, int32_t padding);
    virtual ~RectPacker() = default;

    void Reset(int32_t width, int32_t height, int32_t padding);
    virtual void AddRect(int32_t width, int32_t height, int32_t id);
    virtual int32_t RectCount() const { return int32_t(_packedRects.size()); }
    virtual int32_t GetRectId(int32_t i) const { return _packedIds[size_t(i)]; }
    virtual RectInt GetRect(int32_t i) const { return _packedRects[size_t(i)]; }
    // Places the queued rectangles, widest first when `sort`.
    virtual void Pack(bool sort);

    int32_t Width = 0;
    int32_t Height = 0;
    int32_t Padding = 0;

    const std::vector<RectInt>& freeAreas() const { return _freeAreas; }

private:
    struct Unpacked {
        int32_t width, height, id;
    };
    bool ChooseArea(int32_t w, int32_t h, RectInt& out) const;
    void SplitFreeAreas(const RectInt& placed);

    RectInt _outsideRect;
    std::vector<Unpacked> _unpackedRects;
    std::vector<RectInt> _packedRects;
    std::vector<int32_t> _packedIds;
    std::vector<RectInt> _freeAreas;
    // Scratch of one placement, shared by every packer (main thread only).
    static inline std::vector<RectInt> _tmpAreas;
};

}  // namespace RuntimeAtlas
