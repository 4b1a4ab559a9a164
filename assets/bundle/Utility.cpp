/*
 * Turns the engine's platform name into a RuntimePlatform and that into the platform's bundle
 * name, and passes buffer encryption on to the Lua utility.
 */
#include "assets/bundle/Utility.h"

#include "engine/io/Platform.h"
#include "host/lua/Util.h"

namespace YarvGame::AssetBundleModule {

RuntimePlatform Utility::CurrentPlatform() {
    const std::string name = engine::Platform::PlatformName();
    if (name == "OSXPlayer") return RuntimePlatform::OSXPlayer;
    if (name == "WindowsPlayer") return RuntimePlatform::WindowsPlayer;
    if (name == "IPhonePlayer") return RuntimePlatform::IPhonePlayer;
    if (name == "WebGLPlayer") return RuntimePlatform::WebGLPlayer;
    if (name == "Android") return RuntimePlatform::Android;
    if (name == "LinuxPlayer") return RuntimePlatform::LinuxPlayer;
    // A name not matched above ends here, and LinuxEditor has no bundle name below.
    return RuntimePlatform::LinuxEditor;
}

// "IPhonePlayer" thus ends as "iOS", while LinuxPlayer and other unlisted platforms give nullopt,
// which callers must check before building a path from it.
std::optional<std::string> Utility::GetPlatformForAssetBundles(RuntimePlatform platform) {
    switch (platform) {
        case RuntimePlatform::OSXPlayer: return "OSX";
        case RuntimePlatform::WindowsPlayer: return "Windows";
        case RuntimePlatform::IPhonePlayer: return "iOS";
        case RuntimePlatform::Android: return "Android";
        case RuntimePlatform::WebGLPlayer: return "WebGL";
        default: return std::nullopt;
    }
}

std::vector<uint8_t> Utility::EncryptBuff(const std::vector<uint8_t>& bytes, int32_t code) {
    return LuaFramework::Util::EncryptBuff(bytes, code);
}

}  // namespace YarvGame::AssetBundleModule
