#pragma once
// A texture whose pixels the CPU can read and write: what a render texture is read back into, and
// what sprites made at run time point at. Pixels are RGBA, 4 bytes each, stored rows top to bottom as
// render targets hold them (so a read-back is one copy); coordinates of the accessors count y up from
// the bottom row, as texture coordinates do.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/assets/AssetTypes.h"

namespace engine {

// The pixel formats a readable texture is asked for; the stored pixels are always RGBA, the value is
// kept for whoever reads it.
enum class TextureFormat : int32_t { Alpha8 = 1, ARGB4444 = 2, RGB24 = 3, RGBA32 = 4, ARGB32 = 5, RGB565 = 7 };

class ReadableTexture : public Texture2D {
public:
    ReadableTexture(std::string name, int32_t width, int32_t height, TextureFormat format = TextureFormat::RGBA32,
                    bool mipChain = false);

    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    TextureFormat format() const { return format_; }
    bool mipChain() const { return mipChain_; }
    const std::vector<uint8_t>& pixels() const { return rgba_; }
    std::vector<uint8_t>& pixels() { return rgba_; }

    // The pixel at (x, y), y counted from the bottom row; transparent black outside the texture.
    uint32_t GetPixel32(int32_t x, int32_t y) const;
    void SetPixel32(int32_t x, int32_t y, uint32_t rgba);

    // Copies the block (x, y, w, h) of top-down RGBA rows `source` (sourceWidth wide) to the texture
    // with its top-left corner at (destX, destY) counted from the texture's top row; parts outside
    // either side are skipped. What reading back a render target into the texture does.
    void ReadPixels(const std::vector<uint8_t>& source, int32_t sourceWidth, int32_t sourceHeight, int32_t x, int32_t y,
                    int32_t w, int32_t h, int32_t destX, int32_t destY);
    // A PNG file of the colour channels (alpha dropped), top row first; empty when it cannot be made.
    std::vector<uint8_t> EncodeToPNG() const;
    // Uploads the pixels to the GPU: counted, since nothing is drawn.
    void Apply() { ++uploads_; }
    int32_t uploadCount() const { return uploads_; }

    // How shaders sample it: point filtering instead of blending texels, and coordinates clamped to the
    // edge instead of repeated. Data textures read texel by texel want both.
    bool pointFiltered = false;
    bool clamped = false;

private:
    int32_t width_;
    int32_t height_;
    TextureFormat format_;
    bool mipChain_;
    std::vector<uint8_t> rgba_;
    int32_t uploads_ = 0;
};

}  // namespace engine
