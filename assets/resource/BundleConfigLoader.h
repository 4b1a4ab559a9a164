#pragma once
// Readers of files shipped in the package's streaming-assets folder. Both block the caller until the
// read is done and raise an error with the path and the reason when it fails.

#include <memory>
#include <stdexcept>
#include <string>

#include "foundation/json/JsonManager.h"

namespace engine {
class ImageTexture;
}

namespace YarvGame {

class BundleConfigLoader {
public:
    template <typename T>
    static T LoadBundleConfig(const std::string& configName) {
        return Json::JsonManager::Deserialize<T>(ReadConfigText(configName));
    }
    // The file's text; its path is logged, never the text. Throws engine::IOException "加载包体配置失败，路径：..."
    // on a failed read.
    static std::string ReadConfigText(const std::string& configName);
    static std::string PathOf(const std::string& configName);
};

class BundleResourceLoader {
public:
    // Throws engine::IOException "加载包体图片失败，路径：..." on a failed read or an undecodable image.
    static std::shared_ptr<engine::ImageTexture> LoadBundleTexture(const std::string& configName);
};

}  // namespace YarvGame
