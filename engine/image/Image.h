#pragma once
// PNG and JPEG files decoded into 8-bit RGBA pixels (and RGB pixels encoded into them), and a texture
// that holds decoded pixels.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/assets/AssetTypes.h"

namespace engine {

struct Image {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> rgba;  // width * height * 4 bytes, rows top to bottom
};

// The file's format is told by its first bytes. False, with the reason in `error`, for anything that is
// not a whole PNG or JPEG image, and for images larger than kMaxImagePixels or wider or higher than
// `maxSide` pixels; the size is read from the header, before any pixel is decoded.
bool DecodeImage(const std::vector<uint8_t>& bytes, Image& out, std::string& error, int32_t maxSide = 0);
// A PNG file of 8-bit RGB pixels (3 bytes each, rows top to bottom); empty when it cannot be made.
std::vector<uint8_t> EncodePngRgb(int32_t width, int32_t height, const std::vector<uint8_t>& rgb);
// A JPEG file of the same pixels at `quality` (1..100); empty when it cannot be made.
std::vector<uint8_t> EncodeJpegRgb(int32_t width, int32_t height, const std::vector<uint8_t>& rgb, int quality = 75);
inline constexpr int64_t kMaxImagePixels = int64_t(16384) * 16384;
// The header's size against the bounds above; the reason in `error` when it is beyond them.
bool ImageSizeAllowed(int64_t width, int64_t height, int32_t maxSide, std::string& error);

// A texture made at 1x1 that takes the size of the image decoded into it.
class ImageTexture : public Texture2D {
public:
    explicit ImageTexture(std::string name);
    // Replaces the pixels; on failure the texture keeps what it had.
    bool LoadImage(const std::vector<uint8_t>& bytes, std::string& error, int32_t maxSide = 0);
    int32_t width() const { return image_.width; }
    int32_t height() const { return image_.height; }
    const std::vector<uint8_t>& pixels() const { return image_.rgba; }

private:
    Image image_;
};

}  // namespace engine
