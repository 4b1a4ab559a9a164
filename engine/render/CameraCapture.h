#pragma once
// A camera's picture taken into a texture the CPU can read: the camera renders into a temporary target of
// the asked size and depth buffer, and the target is read back into an RGB texture. Nothing is drawn
// headless, so the picture is opaque black; the render and the target's size and depth are what can be seen.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/image/ReadableTexture.h"
#include "engine/ui/Camera.h"

namespace engine {

struct CameraCaptureRecord {
    int32_t width = 0;
    int32_t height = 0;
    int32_t depthBuffer = 0;
};

class CameraCapture {
public:
    // The camera's own target is put back afterwards and the temporary target given back to its pool.
    // Sizes below 1 become 1.
    static std::unique_ptr<ReadableTexture> CaptureRgb(Camera& camera, int32_t width, int32_t height,
                                                       int32_t depthBuffer, std::string name = "CameraCapture");
    // The target of the last capture (all 0 before any, and after Reset or a world reset).
    static CameraCaptureRecord Last();
    static void Reset();
};

}  // namespace engine
