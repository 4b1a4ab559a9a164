/*
 * Renders a camera once into a pooled temporary target and returns an opaque black texture of the
 * same size. Each capture overwrites one static record of size and depth, which Last copies out
 * and Reset zeroes.
 */
#include "engine/render/CameraCapture.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "engine/core/World.h"
#include "engine/render/RenderTexture.h"

namespace engine {

namespace {
CameraCaptureRecord& LastRecord() {
    static CameraCaptureRecord record;
    static const bool registered = [] {
        // The lambda enters LastRecord again, so it must not run before this initialiser has
        // finished.
        World::RegisterReset("render.cameraCapture", [] { LastRecord() = {}; });
        return true;
    }();
    (void)registered;
    return record;
}
}  // namespace

std::unique_ptr<ReadableTexture> CameraCapture::CaptureRgb(Camera& camera, int32_t width, int32_t height,
                                                           int32_t depthBuffer, std::string name) {
    width = std::max(1, width);
    height = std::max(1, height);
    TemporaryRenderTexture* target = RenderTexturePool::GetTemporary(width, height, depthBuffer);
    const Handle<RenderTexture> previous = camera.targetTexture;
    camera.targetTexture = Handle<RenderTexture>(target);
    camera.Render();
    camera.targetTexture = previous;
    LastRecord() = {width, height, depthBuffer};

    // Widening to size_t before multiplying keeps large sizes from overflowing 32-bit arithmetic.
    std::vector<uint8_t> black(size_t(width) * size_t(height) * 4, 0);
    // Sets the fourth byte of each pixel: a 2x1 picture has 8 bytes, of which 3 and 7 become 255.
    for (size_t i = 3; i < black.size(); i += 4) black[i] = 255;
    auto texture = std::make_unique<ReadableTexture>(std::move(name), width, height, TextureFormat::RGB24);
    texture->ReadPixels(black, width, height, 0, 0, width, height, 0, 0);
    texture->Apply();
    RenderTexturePool::ReleaseTemporary(target);
    return texture;
}

CameraCaptureRecord CameraCapture::Last() { return LastRecord(); }

void CameraCapture::Reset() { LastRecord() = {}; }

}  // namespace engine
