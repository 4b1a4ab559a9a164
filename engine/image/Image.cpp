/*
 * Turns PNG and JPEG bytes into RGBA pixels, and RGB pixels back into either format. DecodeImage
 * picks a decoder by signature; both decoders check the header's size before they allocate pixels,
 * and hand over the result only once decoding has succeeded. PNG goes through libpng's simplified
 * API, which reports errors by return value. libjpeg reports them through a callback, which here
 * jumps back into the function that called the library, for decoding and encoding alike.
 */
#include "engine/image/Image.h"

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstdio>

#include <fmt/format.h>
#include <jpeglib.h>
#include <png.h>

namespace engine {

namespace {

// A maxSide of 0 or less sets no limit on the sides, but the pixel limit still holds. Both bounds
// are inclusive: 16384 x 16384 passes, 16385 x 16384 does not. The product is taken in 64 bits
// because PNG sides can be large enough to overflow 32.
bool SizeWithin(int64_t width, int64_t height, int32_t maxSide) {
    return !(maxSide > 0 && (width > maxSide || height > maxSide)) && width * height <= kMaxImagePixels;
}

bool DecodePng(const std::vector<uint8_t>& bytes, Image& out, std::string& error, int32_t maxSide) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
        error = image.message;
        png_image_free(&image);
        return false;
    }
    if (!ImageSizeAllowed(image.width, image.height, maxSide, error)) {
        png_image_free(&image);
        return false;
    }
    // Set before the buffer is sized: PNG_IMAGE_SIZE depends on the format, and libpng converts
    // whatever the file holds to it.
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means tightly packed rows, top row first, which is the layout Image
    // expects.
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        error = image.message;
        png_image_free(&image);
        return false;
    }
    out.width = int32_t(image.width);
    out.height = int32_t(image.height);
    out.rgba = std::move(pixels);
    return true;
}

// mgr must stay the first member: libjpeg only knows a pointer to it, and OnJpegError casts that
// pointer back to the whole struct.
struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    int32_t maxSide = 0;
    int64_t width = 0, height = 0;  // of an image refused for its size
};

// Replaces libjpeg's default handler, which ends the process. An error_exit handler must not
// return, so it saves the message and jumps to the setjmp of the running call.
void OnJpegError(j_common_ptr info) {
    auto* err = reinterpret_cast<JpegError*>(info->err);
    info->err->format_message(info, err->message);
    std::longjmp(err->jump, 1);
}

// Kept free of objects with destructors: a decoding error leaves through longjmp.
bool DecodeJpegInto(const std::vector<uint8_t>& bytes, Image& out, JpegError& err) {
    jpeg_decompress_struct info{};
    info.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = OnJpegError;
    // Set before the first library call that can fail. Because info starts zeroed, destroying it
    // is valid even when creating it was what failed.
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    // A refusal is not a library error, so no message exists; the size is left in err for
    // DecodeJpeg to build one.
    if (!SizeWithin(info.image_width, info.image_height, err.maxSide)) {
        err.width = info.image_width;
        err.height = info.image_height;
        jpeg_destroy_decompress(&info);
        return false;
    }
    // A libjpeg-turbo extension: it writes four bytes per pixel with opaque alpha, so rows land in
    // the RGBA buffer without a second pass.
    info.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&info);
    out.width = int32_t(info.output_width);
    out.height = int32_t(info.output_height);
    out.rgba.resize(size_t(out.width) * out.height * 4);
    while (info.output_scanline < info.output_height) {
        // The library advances output_scanline as it reads, which also ends the loop. In an image
        // 100 wide, scanline 2 starts at byte 800.
        JSAMPROW row = out.rgba.data() + size_t(info.output_scanline) * out.width * 4;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

bool DecodeJpeg(const std::vector<uint8_t>& bytes, Image& out, std::string& error, int32_t maxSide) {
    JpegError err{};
    err.maxSide = maxSide;
    Image decoded;
    decoded.rgba.reserve(0);
    if (!DecodeJpegInto(bytes, decoded, err)) {
        // The width is set only when the size was refused, so it tells that case from a library
        // error. ImageSizeAllowed is called here just for its message.
        if (err.width > 0)
            ImageSizeAllowed(err.width, err.height, maxSide, error);
        else
            error = err.message;
        return false;
    }
    out = std::move(decoded);
    return true;
}

}  // namespace

bool ImageSizeAllowed(int64_t width, int64_t height, int32_t maxSide, std::string& error) {
    if (SizeWithin(width, height, maxSide)) return true;
    // Tests the sides again to name the bound that was broken. With maxSide 4096, a 5000 x 100
    // image gives "image is 5000 x 100 pixels, beyond 4096 x 4096".
    if (maxSide > 0 && (width > maxSide || height > maxSide)) {
        error = fmt::format("image is {} x {} pixels, beyond {} x {}", width, height, maxSide, maxSide);
    } else {
        error = fmt::format("image is {} x {} pixels, beyond {} pixels", width, height, kMaxImagePixels);
    }
    return false;
}

bool DecodeImage(const std::vector<uint8_t>& bytes, Image& out, std::string& error, int32_t maxSide) {
    static const uint8_t kPng[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (bytes.size() >= sizeof kPng && std::equal(std::begin(kPng), std::end(kPng), bytes.begin()))
        return DecodePng(bytes, out, error, maxSide);
    if (bytes.size() >= 3 && bytes[0] == 0xff && bytes[1] == 0xd8 && bytes[2] == 0xff)
        return DecodeJpeg(bytes, out, error, maxSide);
    error = "not a PNG or JPEG image";
    return false;
}

ImageTexture::ImageTexture(std::string name) : Texture2D(std::move(name), {}) {
    image_.width = 1;
    image_.height = 1;
    image_.rgba = {255, 255, 255, 255};
}

// Decodes into a local first, so a failure part way leaves image_ untouched.
bool ImageTexture::LoadImage(const std::vector<uint8_t>& bytes, std::string& error, int32_t maxSide) {
    Image decoded;
    if (!DecodeImage(bytes, decoded, error, maxSide)) return false;
    image_ = std::move(decoded);
    return true;
}

}  // namespace engine

namespace engine {

namespace {

// Kept free of objects with destructors: an encoding error leaves through longjmp. The output buffer is
// the library's (malloc'd), freed by the caller.
bool EncodeJpegInto(int32_t width, int32_t height, const uint8_t* rgb, int quality, unsigned char** out,
                    unsigned long* size, JpegError& err) {
    jpeg_compress_struct info{};
    info.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = OnJpegError;
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, out, size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so that is set first; they also reset the
    // quantisation tables, so the quality has to come after them.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    const size_t stride = size_t(width) * 3;
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(rgb + stride * info.next_scanline);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

}  // namespace

// Needs at least width * height * 3 bytes, 24 for a 4 x 2 image; extra bytes are ignored. Quality
// is clamped, so 0 encodes as 1 and 150 as 100.
std::vector<uint8_t> EncodeJpegRgb(int32_t width, int32_t height, const std::vector<uint8_t>& rgb, int quality) {
    if (width <= 0 || height <= 0 || rgb.size() < size_t(width) * size_t(height) * 3) return {};
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    JpegError err{};
    const bool ok = EncodeJpegInto(width, height, rgb.data(), std::clamp(quality, 1, 100), &buffer, &size, err);
    std::vector<uint8_t> bytes;
    if (ok && buffer) bytes.assign(buffer, buffer + size);
    std::free(buffer);
    return bytes;
}

std::vector<uint8_t> EncodePngRgb(int32_t width, int32_t height, const std::vector<uint8_t>& rgb) {
    if (width <= 0 || height <= 0 || rgb.size() < size_t(width) * size_t(height) * 3) return {};
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = uint32_t(width);
    image.height = uint32_t(height);
    image.format = PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    // With no buffer this call only works out the size; the second call writes the file into a
    // buffer of that size.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgb.data(), 0, nullptr)) return {};
    std::vector<uint8_t> out(size);
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, rgb.data(), 0, nullptr)) return {};
    out.resize(size);
    return out;
}

}  // namespace engine
