/*
 * Holds RGBA pixels in one buffer whose first row is the top of the picture. The pixel accessors
 * take y from the bottom and flip it, while ReadPixels counts rows from the top on both sides and
 * so copies without flipping. EncodeToPNG packs the colours and leaves the file to EncodePngRgb.
 */
#include "engine/image/ReadableTexture.h"

#include <algorithm>
#include <cstring>

#include "engine/image/Image.h"

namespace engine {

// Sides below 1 become 1, so the buffer always holds a pixel. It is sized from width_ and height_,
// which must stay declared before rgba_ to be initialised first.
ReadableTexture::ReadableTexture(std::string name, int32_t width, int32_t height, TextureFormat format, bool mipChain)
    : Texture2D(std::move(name), {}),
      width_(std::max(1, width)),
      height_(std::max(1, height)),
      format_(format),
      mipChain_(mipChain),
      rgba_(size_t(width_) * size_t(height_) * 4, 0) {}

uint32_t ReadableTexture::GetPixel32(int32_t x, int32_t y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    // In a 4 x 3 texture, (1, 0) is in stored row 2, at byte (2 * 4 + 1) * 4 = 36. Red goes to the
    // top byte of the result, alpha to the lowest.
    const uint8_t* p = &rgba_[(size_t(height_ - 1 - y) * size_t(width_) + size_t(x)) * 4];
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

void ReadableTexture::SetPixel32(int32_t x, int32_t y, uint32_t rgba) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    uint8_t* p = &rgba_[(size_t(height_ - 1 - y) * size_t(width_) + size_t(x)) * 4];
    p[0] = uint8_t(rgba >> 24);
    p[1] = uint8_t(rgba >> 16);
    p[2] = uint8_t(rgba >> 8);
    p[3] = uint8_t(rgba);
}

void ReadableTexture::ReadPixels(const std::vector<uint8_t>& source, int32_t sourceWidth, int32_t sourceHeight,
                                 int32_t x, int32_t y, int32_t w, int32_t h, int32_t destX, int32_t destY) {
    if (source.size() < size_t(std::max(0, sourceWidth)) * size_t(std::max(0, sourceHeight)) * 4) return;
    // The whole of a target of the same size: one copy.
    if (x == 0 && y == 0 && destX == 0 && destY == 0 && w == width_ && h == height_ && sourceWidth == width_ &&
        sourceHeight == height_) {
        std::memcpy(rgba_.data(), source.data(), rgba_.size());
        return;
    }
    for (int32_t row = 0; row < h; ++row) {
        const int32_t sy = y + row;
        const int32_t dy = destY + row;
        if (sy < 0 || sy >= sourceHeight || dy < 0 || dy >= height_) continue;
        // Clips the columns to both images. With x = -2, w = 10, destX = 0, a source 100 wide and
        // a texture 5 wide, from is 2 and to is 5: source columns 0 to 2 land in columns 2 to 4.
        int32_t from = std::max({0, -x, -destX});
        int32_t to = std::min({w, sourceWidth - x, width_ - destX});
        if (to <= from) continue;
        std::memcpy(&rgba_[(size_t(dy) * size_t(width_) + size_t(destX + from)) * 4],
                    &source[(size_t(sy) * size_t(sourceWidth) + size_t(x + from)) * 4], size_t(to - from) * 4);
    }
}

std::vector<uint8_t> ReadableTexture::EncodeToPNG() const {
    std::vector<uint8_t> rgb(size_t(width_) * size_t(height_) * 3);
    for (size_t i = 0, n = size_t(width_) * size_t(height_); i < n; ++i) std::copy_n(&rgba_[i * 4], 3, &rgb[i * 3]);
    return EncodePngRgb(width_, height_, rgb);
}

}  // namespace engine
