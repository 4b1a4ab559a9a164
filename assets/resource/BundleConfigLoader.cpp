/*
 * Reads files from the package's streaming-assets folder with a blocking web request and returns
 * them as text or as a decoded texture. Both public loaders build the path with PathOf and go
 * through Read, which reports failure as an empty optional plus a reason; the loaders turn that
 * into an exception carrying both.
 */
#include "assets/resource/BundleConfigLoader.h"

#include <optional>
#include <vector>

#include "assets/bundle/StreamingAssetsLoader.h"
#include "engine/common/Exceptions.h"
#include "engine/image/Image.h"
#include "engine/io/Platform.h"
#include "engine/log/Log.h"
#include "engine/web/WebRequest.h"

namespace YarvGame {

namespace {
// The bytes of a package file, or the reason they could not be read.
std::optional<std::vector<uint8_t>> Read(const std::string& path, std::string& error) {
    auto request = engine::WebRequest::Get(AssetBundleModule::StreamingAssetsLoader::ToUrl(path));
    request->SendAndWait(AssetBundleModule::StreamingAssetsLoader::kReadTimeoutSeconds);
    if (request->hasError()) {
        // The reason is copied out before Dispose, and both exits dispose of the request.
        error = request->error();
        request->Dispose();
        return std::nullopt;
    }
    // A download handler of another type gives an empty byte vector, which still counts as a
    // successful read; only a request error yields nullopt.
    auto* handler = dynamic_cast<engine::DownloadHandlerBuffer*>(request->downloadHandler());
    std::vector<uint8_t> bytes = handler ? handler->TakeData() : std::vector<uint8_t>();
    request->Dispose();
    return bytes;
}
}  // namespace

std::string BundleConfigLoader::PathOf(const std::string& configName) {
    return engine::Platform::StreamingAssetsPath() + "/" + configName;
}

std::string BundleConfigLoader::ReadConfigText(const std::string& configName) {
    const std::string path = PathOf(configName);
    std::string error;
    auto bytes = Read(path, error);
    if (!bytes) throw engine::IOException("加载包体配置失败，路径：" + path + "，错误：" + error);
    std::string text(bytes->begin(), bytes->end());
    // The path only: some package files hold credentials, and the log leaves the device.
    engine::Log::Info("加载包体配置成功，路径：" + path);
    return text;
}

std::shared_ptr<engine::ImageTexture> BundleResourceLoader::LoadBundleTexture(const std::string& configName) {
    const std::string path = BundleConfigLoader::PathOf(configName);
    std::string error;
    auto bytes = Read(path, error);
    if (!bytes) throw engine::IOException("加载包体图片失败，路径：" + path + "，错误：" + error);
    engine::Log::Info("加载包体图片成功，路径：" + path);
    auto texture = std::make_shared<engine::ImageTexture>(configName);
    // Here error is filled by the decoder, not by Read, so a file that was read but is no usable
    // image throws the same message with a different reason.
    if (!texture->LoadImage(*bytes, error))
        throw engine::IOException("加载包体图片失败，路径：" + path + "，错误：" + error);
    return texture;
}

}  // namespace YarvGame
