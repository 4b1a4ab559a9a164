#pragma once
// How a bundle file is opened: downloaded files and plain package files straight from the file, scrambled
// package files read whole, unscrambled and opened from memory. The loader's `AssetBundleLoad` uses these.

#include <memory>
#include <string>
#include <vector>

#include "engine/assets/AssetBundle.h"
#include "engine/assets/AssetBundleManifest.h"

namespace YarvGame::AssetBundleModule {

class AssetBundleOpenRule {
public:
    static std::shared_ptr<engine::AssetBundleCreateRequest> LoadAssetbundleAsync(const std::string& path,
                                                                                  const std::string& bundle);
    static std::shared_ptr<engine::AssetBundle> LoadAssetbundleSync(const std::string& path, const std::string& bundle);
};

class AssetBundleManifestExtensions {
public:
    // The variant bundles of the manifest, in manifest order: names holding the bundle extension without
    // ending with it.
    static std::vector<std::string> GetAllAssetBundlesWithVariantEx(const engine::AssetBundleManifest& manifest);
};

}  // namespace YarvGame::AssetBundleModule
