#pragma once
// Render textures whose pixels live in memory, and the few drawing operations the client runs on them
// headless: make one the active target, set a pixel projection, clear it, draw a texture region into a
// rectangle, read the target back into a readable texture. Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec4.hpp>

#include "engine/assets/AssetTypes.h"
#include "engine/image/ReadableTexture.h"
#include "engine/ui/Screen.h"

namespace engine {

// RGBA pixels, 4 bytes each, rows top to bottom (the target's pixel coordinates, y down).
class CpuRenderTexture final : public RenderTexture {
public:
    CpuRenderTexture(std::string name, int32_t width, int32_t height);
    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    const std::vector<uint8_t>& pixels() const { return rgba_; }
    std::vector<uint8_t>& pixels() { return rgba_; }
    // The pixel at (x, y) from the top-left corner as 0xRRGGBBAA; 0 outside.
    uint32_t GetPixel32(int32_t x, int32_t y) const;

    // A texture from the pool of temporary targets (sizes below 1 become 1), owned by the pool until it
    // is given back; a world reset gives back every one.
    static CpuRenderTexture* GetTemporary(int32_t width, int32_t height, std::string name = "TempBuffer");
    // Destroys a texture the pool handed out; anything else (or nullptr) is ignored.
    static void ReleaseTemporary(CpuRenderTexture* texture);
    static size_t TemporaryCount();

private:
    int32_t width_;
    int32_t height_;
    std::vector<uint8_t> rgba_;
};

namespace CpuGraphics {

// The target the operations below work on; none (nullptr) draws nowhere.
void SetActiveTarget(CpuRenderTexture* target);
CpuRenderTexture* ActiveTarget();

// Pushes a projection that maps (0, 0) .. (width, height) onto the whole target, y = 0 at the top when
// `yDown`, else at the bottom; PopProjection restores the one before. Without any, units are the
// target's pixels, y down.
void PushPixelProjection(float width, float height, bool yDown = true);
void PopProjection();
size_t ProjectionDepth();

// Every pixel of the active target set to the colour (0..1 per channel); the depth is not kept.
void Clear(glm::vec4 color);

// Draws the source's region `uv` (u minimum, v minimum, u maximum, v maximum; texture coordinates, y
// up) into `rect` of the current projection, nearest texel, replacing what was there. The material is
// the pipeline's choice of shader; headless every material copies. False when the source's pixels are
// not known or nothing is active.
bool DrawTexture(Rect rect, const Texture* source, glm::vec4 uv, const Material* material = nullptr);

// Reads the active target's block `source` (target pixels, y down) into the texture with its top-left
// corner at (destX, destY) from the texture's top row. False when nothing is active.
bool ReadPixels(ReadableTexture& texture, Rect source, int32_t destX, int32_t destY);

// The texel (x, y from the bottom row) of any texture whose pixels are known, as RGBA; false otherwise.
bool ReadTexel(const Texture* texture, int32_t x, int32_t y, uint8_t rgba[4]);

// Active target and projections dropped (tests, world reset).
void Reset();

}  // namespace CpuGraphics

}  // namespace engine
