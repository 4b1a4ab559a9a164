/*
 * Holds a camera test that render features use before doing any work, and a developer dump of a
 * render texture to a JPEG file. The dump runs in one line: find the size, read the pixels back,
 * drop alpha, encode, write, and only then advance the shared file index.
 */
#include "render/distortion/ZqRenderingUtils.h"

#include <filesystem>
#include <fstream>

#include "engine/image/Image.h"
#include "engine/image/ReadableTexture.h"
#include "engine/io/Platform.h"
#include "engine/log/Log.h"
#include "engine/render/CpuRenderTexture.h"
#include "engine/render/RenderTexture.h"

namespace YarvGame::Rendering {

bool ZqRenderingUtils::IsCameraRendering(const engine::RenderingData& renderingData) {
    const engine::Camera* camera = renderingData.cameraData.camera;
    return camera && camera->cullingMask != 0;
}

std::string ZqRenderingUtils::SaveRT(engine::RenderTexture* rt) {
#ifdef YARV_DEVELOPER_SWITCHES
    if (!rt) return {};
    // Pixels are known only for in-memory targets; a pipeline texture is never drawn headless and reads
    // back black at its size.
    auto* cpu = dynamic_cast<engine::CpuRenderTexture*>(rt);
    auto* temporary = dynamic_cast<engine::TemporaryRenderTexture*>(rt);
    // A texture of neither type gets size 0 x 0 and is turned away by the next test.
    const int32_t width = cpu ? cpu->width() : temporary ? temporary->width : 0;
    const int32_t height = cpu ? cpu->height() : temporary ? temporary->height : 0;
    if (width <= 0 || height <= 0) return {};
    engine::ReadableTexture image("SaveRT", width, height, engine::TextureFormat::ARGB32, false);
    if (cpu) {
        // ReadPixels takes no source and works on the active target, so the caller's target is
        // saved, swapped and put back.
        engine::CpuRenderTexture* previous = engine::CpuGraphics::ActiveTarget();
        engine::CpuGraphics::SetActiveTarget(cpu);
        engine::CpuGraphics::ReadPixels(image, engine::Rect{0, 0, float(width), float(height)}, 0, 0);
        engine::CpuGraphics::SetActiveTarget(previous);
    }
    std::vector<uint8_t> rgb;
    rgb.reserve(size_t(width) * size_t(height) * 3);
    const auto& rgba = image.pixels();
    // Keeps three of every four bytes: a 2 x 1 image of 8 bytes gives 6. The i + 3 bound stops
    // before an incomplete pixel.
    for (size_t i = 0; i + 3 < rgba.size(); i += 4) rgb.insert(rgb.end(), {rgba[i], rgba[i + 1], rgba[i + 2]});
    const std::vector<uint8_t> jpeg = engine::EncodeJpegRgb(width, height, rgb);
    // Under the data folder, never beside the working directory.
    const std::string data = engine::Platform::PersistentDataPath();
    if (jpeg.empty() || data.empty()) return {};
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::path(data) / "TempTexture";
    // The error_code overload does not throw on a filesystem error; a folder that could not be
    // made shows up below as a failed stream.
    std::filesystem::create_directories(folder, error);
    const std::filesystem::path file = folder / ("temp" + std::to_string(index) + ".jpg");
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(jpeg.data()), std::streamsize(jpeg.size()));
    // Closed before the test, so that an error while flushing the last bytes is caught too.
    out.close();
    if (!out) {
        engine::Log::Error("SaveRT: cannot write " + file.string());
        return {};
    }
    // Advanced only after a good write, so a failed number is used again.
    ++index;
    return file.string();
#else
    (void)rt;
    return {};
#endif
}

}  // namespace YarvGame::Rendering
