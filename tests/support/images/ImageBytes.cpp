/*
 * Fills a pixel buffer with a repeating byte pattern and has libpng's simplified API encode it in
 * memory.
 */
#include "tests/support/images/ImageBytes.h"

#include <png.h>

namespace testsupport {

std::vector<uint8_t> EncodePng(int w, int h) {
    std::vector<uint8_t> pixels(size_t(w) * h * 4);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i * 7);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = w;
    image.height = h;
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // Without a buffer this call only works out the size needed; the second call writes the file
    // and sets the size used.
    png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr);
    std::vector<uint8_t> out(size);
    png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr);
    out.resize(size);
    return out;
}

}  // namespace testsupport
