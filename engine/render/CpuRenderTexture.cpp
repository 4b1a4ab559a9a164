/*
 * Draws on the CPU: textures are byte arrays, and the drawing functions work on one active target
 * held in shared state. A caller sets the target, optionally pushes a pixel projection, clears or
 * draws, and may then copy the result out with ReadPixels. Temporaries are owned by a pool until
 * they are released or the world resets. Stored rows run from the top down, while texel lookups
 * count rows from the bottom, so the conversion in ReadTexel matters to every draw.
 */
#include "engine/render/CpuRenderTexture.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/core/World.h"
#include "engine/image/Image.h"
#include "engine/ui/Graphic.h"

namespace engine {

namespace {

struct Projection {
    float width;
    float height;
    bool yDown;
};

struct State {
    std::vector<std::unique_ptr<CpuRenderTexture>> pool;
    CpuRenderTexture* active = nullptr;
    std::vector<Projection> projections;
};

State& S() {
    static State state;
    static bool registered = [] {
        World::RegisterReset("engine::CpuRenderTexture", [] {
            // Forgets the active target before the pool is destroyed, since that target may be one
            // of the temporaries. CpuGraphics::Reset itself leaves the pool alone.
            CpuGraphics::Reset();
            state.pool.clear();
        });
        return true;
    }();
    (void)registered;
    return state;
}

// Clamps first, so out-of-range colours saturate instead of wrapping; 0.5 becomes 127.5 and rounds
// to 128.
uint8_t ToByte(float c) { return uint8_t(std::lround(std::clamp(c, 0.0f, 1.0f) * 255.0f)); }

}  // namespace

// The buffer is sized from the clamped members, not the parameters, so width_ and height_ must be
// declared before rgba_.
CpuRenderTexture::CpuRenderTexture(std::string name, int32_t width, int32_t height)
    : RenderTexture(std::move(name), {}),
      width_(std::max(1, width)),
      height_(std::max(1, height)),
      rgba_(size_t(width_) * size_t(height_) * 4, 0) {}

// Packs red into the highest byte: 1, 2, 3, 4 gives 0x01020304. Here y counts from the top row,
// and a position outside gives 0, the same as a fully transparent black pixel.
uint32_t CpuRenderTexture::GetPixel32(int32_t x, int32_t y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    const uint8_t* p = &rgba_[(size_t(y) * size_t(width_) + size_t(x)) * 4];
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// Makes a new texture on each call. The pool stores pointers, so its growth does not move textures
// already handed out.
CpuRenderTexture* CpuRenderTexture::GetTemporary(int32_t width, int32_t height, std::string name) {
    auto made = std::make_unique<CpuRenderTexture>(std::move(name), width, height);
    CpuRenderTexture* raw = made.get();
    raw->Create();
    S().pool.push_back(std::move(made));
    return raw;
}

void CpuRenderTexture::ReleaseTemporary(CpuRenderTexture* texture) {
    auto& pool = S().pool;
    auto it = std::find_if(pool.begin(), pool.end(), [&](const auto& t) { return t.get() == texture; });
    if (it == pool.end()) return;
    // Must precede the erase, which destroys the texture and would leave the active target
    // dangling.
    if (S().active == texture) S().active = nullptr;
    pool.erase(it);
}

size_t CpuRenderTexture::TemporaryCount() { return S().pool.size(); }

namespace CpuGraphics {

void SetActiveTarget(CpuRenderTexture* target) { S().active = target; }
CpuRenderTexture* ActiveTarget() { return S().active; }

void PushPixelProjection(float width, float height, bool yDown) { S().projections.push_back({width, height, yDown}); }
void PopProjection() {
    // pop_back on an empty vector is undefined, so an unmatched pop does nothing.
    if (!S().projections.empty()) S().projections.pop_back();
}
size_t ProjectionDepth() { return S().projections.size(); }

// Fills the whole target; the projection plays no part.
void Clear(glm::vec4 color) {
    CpuRenderTexture* target = S().active;
    if (!target) return;
    const uint8_t c[4] = {ToByte(color.r), ToByte(color.g), ToByte(color.b), ToByte(color.a)};
    auto& px = target->pixels();
    for (size_t i = 0; i + 3 < px.size(); i += 4) std::copy(c, c + 4, px.begin() + ptrdiff_t(i));
}

// Coordinates outside the texture are clamped to its edge. Row 0 is the bottom one: with a height
// of 4, y = 0 reads stored row 3 from the top-down formats. On failure `rgba` is left untouched.
bool ReadTexel(const Texture* texture, int32_t x, int32_t y, uint8_t rgba[4]) {
    glm::ivec2 size;
    if (auto* cpu = dynamic_cast<const CpuRenderTexture*>(texture)) {
        size = {cpu->width(), cpu->height()};
    } else if (!TextureSize(texture, size)) {
        return false;
    }
    x = std::clamp(x, 0, size.x - 1);
    y = std::clamp(y, 0, size.y - 1);
    const size_t fromTop = size_t(size.y - 1 - y) * size_t(size.x) + size_t(x);
    const size_t fromBottom = size_t(y) * size_t(size.x) + size_t(x);
    if (auto* cpu = dynamic_cast<const CpuRenderTexture*>(texture)) {
        std::copy_n(&cpu->pixels()[fromTop * 4], 4, rgba);
    } else if (auto* image = dynamic_cast<const ImageTexture*>(texture)) {
        std::copy_n(&image->pixels()[fromTop * 4], 4, rgba);
    } else if (auto* readable = dynamic_cast<const ReadableTexture*>(texture)) {
        std::copy_n(&readable->pixels()[fromTop * 4], 4, rgba);
    } else if (auto* rgb = dynamic_cast<const PixelTexture*>(texture)) {
        // This format stores its rows bottom first with three bytes per texel, hence the other
        // index and the opaque alpha.
        std::copy_n(&rgb->rgb[fromBottom * 3], 3, rgba);
        rgba[3] = 255;
    } else {
        return false;
    }
    return true;
}

// Copies the nearest texel without blending, and the material is ignored. `uv` holds the left,
// bottom, right and top edges in that order. A rectangle that comes out empty counts as success.
bool DrawTexture(Rect rect, const Texture* source, glm::vec4 uv, const Material* /*material*/) {
    CpuRenderTexture* target = S().active;
    glm::ivec2 srcSize;
    if (!target || !source) return false;
    if (auto* cpu = dynamic_cast<const CpuRenderTexture*>(source)) {
        srcSize = {cpu->width(), cpu->height()};
    } else if (!TextureSize(source, srcSize)) {
        return false;
    }
    // Projection units to target pixels, y down.
    Projection p{float(target->width()), float(target->height()), true};
    if (!S().projections.empty()) p = S().projections.back();
    // A projection 100 wide on a 200-pixel target scales by 2. A zero extent scales to 0, which
    // empties the rectangle instead of dividing by zero.
    const float sx = p.width != 0.0f ? float(target->width()) / p.width : 0.0f;
    const float sy = p.height != 0.0f ? float(target->height()) / p.height : 0.0f;
    float top = rect.y * sy;
    float bottom = (rect.y + rect.height) * sy;
    if (!p.yDown) {
        // With y up, the edges swap and are measured from the bottom: on a target 100 high at
        // scale 1, y 10 and height 20 cover rows 70 to 90.
        top = float(target->height()) - (rect.y + rect.height) * sy;
        bottom = float(target->height()) - rect.y * sy;
    }
    const float left = rect.x * sx;
    const float right = (rect.x + rect.width) * sx;
    if (right <= left || bottom <= top) return true;
    const int32_t x0 = std::max(0, int32_t(std::floor(left)));
    const int32_t x1 = std::min(target->width(), int32_t(std::ceil(right)));
    const int32_t y0 = std::max(0, int32_t(std::floor(top)));
    const int32_t y1 = std::min(target->height(), int32_t(std::ceil(bottom)));
    auto& px = target->pixels();
    for (int32_t ty = y0; ty < y1; ++ty) {
        const float fy = (float(ty) + 0.5f - top) / (bottom - top);
        // A pixel is drawn when its centre lies inside the half-open rectangle. From 0.6 to 2.4
        // the loop visits pixels 0 to 2, but only centre 1.5 falls inside.
        if (fy < 0.0f || fy >= 1.0f) continue;
        // The top of the rectangle takes the top of the uv range. With uv 0 to 1 and 4 rows on
        // both sides, the first row has fy 0.125 and v 0.875, hence texel row 3, the top one.
        const float v = uv.w - fy * (uv.w - uv.y);
        const auto texY = int32_t(std::floor(v * float(srcSize.y)));
        for (int32_t tx = x0; tx < x1; ++tx) {
            const float fx = (float(tx) + 0.5f - left) / (right - left);
            if (fx < 0.0f || fx >= 1.0f) continue;
            const float u = uv.x + fx * (uv.z - uv.x);
            const auto texX = int32_t(std::floor(u * float(srcSize.x)));
            uint8_t texel[4];
            if (!ReadTexel(source, texX, texY, texel)) return false;
            std::copy_n(texel, 4, &px[(size_t(ty) * size_t(target->width()) + size_t(tx)) * 4]);
        }
    }
    return true;
}

bool ReadPixels(ReadableTexture& texture, Rect source, int32_t destX, int32_t destY) {
    CpuRenderTexture* target = S().active;
    if (!target) return false;
    // The rectangle is in target pixels, not projection units, and its fractions are cut off
    // towards zero.
    texture.ReadPixels(target->pixels(), target->width(), target->height(), int32_t(source.x), int32_t(source.y),
                       int32_t(source.width), int32_t(source.height), destX, destY);
    return true;
}

void Reset() {
    S().active = nullptr;
    S().projections.clear();
}

}  // namespace CpuGraphics

}  // namespace engine
