/*
 * Takes a square picture from the camera on its own object in every LateUpdate and, on request,
 * writes a given texture as a PNG file. The two halves share no step: SaveTexture works on the
 * texture passed to it, not on GeneratedTexture, and does all its checks before it touches the
 * disk.
 */
#include "devscenes/scenes/MatcapGenerator.h"

#include <exception>
#include <string_view>
#include <vector>

#include "engine/common/Format.h"
#include "engine/core/SceneObject.h"
#include "engine/io/Files.h"
#include "engine/io/Platform.h"
#include "engine/log/Log.h"
#include "engine/render/CameraCapture.h"
#include "engine/ui/Camera.h"
#include "foundation/config/DeveloperSwitches.h"

namespace YarvGame::DevScenes {

void MatcapGenerator::LateUpdate() {
    engine::Camera* camera = sceneObject()->GetComponent<engine::Camera>();
    if (!camera) return;
    // A size typed wrong in the scene would ask for gigabytes every frame.
    if (Size < 1 || Size > kMaxSize) {
        // The flag keeps the error to one line while the size stays wrong; a valid size clears it,
        // so the next wrong one is logged again. GeneratedTexture keeps its last picture
        // meanwhile.
        if (!sizeRefused_)
            engine::Log::Error(engine::Format("[MatcapGenerator] Size {0} is outside 1..{1}", Size, kMaxSize));
        sizeRefused_ = true;
        return;
    }
    sizeRefused_ = false;
    GeneratedTexture = engine::CameraCapture::CaptureRgb(*camera, Size, Size, 24, "MatcapTexture");
}

std::string MatcapGenerator::SaveTexture(const engine::ReadableTexture* texture) {
    if constexpr (!kDeveloperSwitches) {
        engine::Log::Warning("[MatcapGenerator] textures are saved only in builds with the developer switches");
        return {};
    }
    if (!texture) return {};
    // The parts are joined without a separator, so folderPath has to end with a slash: the
    // defaults give "Assets/MatcapTextures/Default.png".
    const std::string relative = folderPath + FileName + ".png";
    // The name must stay inside the data folder whatever the scene's fields say.
    if (!engine::Files::IsSafeRelativePath(relative)) {
        engine::Log::Error("[MatcapGenerator] refused to save outside the data folder: " + relative);
        return {};
    }
    const std::string root = engine::Platform::PersistentDataPath();
    if (root.empty()) {
        engine::Log::Error("[MatcapGenerator] there is no persistent data folder to save into");
        return {};
    }
    const std::string path = engine::Files::Join(root, relative);
    const std::vector<uint8_t> png = texture->EncodeToPNG();
    if (png.empty()) {
        engine::Log::Error("[MatcapGenerator] the texture cannot be encoded: " + relative);
        return {};
    }
    try {
        // The folder is made before the file is written into it; a failure of either step throws
        // and ends in the empty result.
        engine::Files::CreateDirectories(engine::Files::Join(root, folderPath));
        engine::Files::AtomicWrite(path, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
    } catch (const std::exception& e) {
        engine::Log::Error("[MatcapGenerator] " + relative + ": " + e.what());
        return {};
    }
    engine::Log::Info("[MatcapGenerator] saved " + path);
    return path;
}

}  // namespace YarvGame::DevScenes
