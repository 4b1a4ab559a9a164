#pragma once
// Platform folder names of the bundle folders.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace YarvGame::AssetBundleModule {

enum class RuntimePlatform {
    OSXEditor,
    OSXPlayer,
    WindowsPlayer,
    WindowsEditor,
    IPhonePlayer,
    Android,
    LinuxPlayer,
    LinuxEditor,
    WebGLPlayer,
};

class Utility {
public:
    static constexpr std::string_view AssetBundlesOutputPath = "AssetBundles";
    static constexpr std::string_view DownloadAssetBundlesPath = "DownloadAssetBundles";

    // The running platform as the engine's platform identity names it.
    static RuntimePlatform CurrentPlatform();
    static std::optional<std::string> GetPlatformName() { return GetPlatformForAssetBundles(CurrentPlatform()); }
    // The folder name of a platform; none for platforms without bundle folders (editors included).
    static std::optional<std::string> GetPlatformForAssetBundles(RuntimePlatform platform);
    static std::vector<uint8_t> EncryptBuff(const std::vector<uint8_t>& bytes, int32_t code);
};

}  // namespace YarvGame::AssetBundleModule
