#pragma once
// The working parts the module root owns besides the file manager. The loader, the updater and the patch
// checker are built on top of the file set; they plug into these slots when the client is put together
// (`AssetBundleManager::SetPartFactories`), so the root and the file set do not depend on them.

#include <string>
#include <vector>

namespace engine {
class AssetBundleManifest;
}

namespace YarvGame::AssetBundleModule {

class IAssetBundleUpdaterPart {
public:
    virtual ~IAssetBundleUpdaterPart() = default;
    virtual void Initialize() = 0;
    virtual void OnUpdate() = 0;
    virtual void Stop() = 0;
    // Whether the bundle is in the list of explicitly requested downloads.
    virtual bool IsSpecialDownloaded(const std::string& name) const = 0;
};

class IAssetBundleLoaderPart {
public:
    virtual ~IAssetBundleLoaderPart() = default;
    virtual void Initialize() = 0;
    virtual void UpdateAssetBundleLoad() = 0;
    virtual void UpdateAssetLoad() = 0;
    // A bundle or asset load is pending.
    virtual bool IsLoadingAB() const = 0;
    virtual void Reset() = 0;
    virtual const std::vector<std::string>& ActiveVariants() const = 0;
    virtual const engine::AssetBundleManifest* AssetBundleManifestObject() const = 0;
    virtual std::string RemapVariantName(const std::string& name) = 0;
};

class IAssetBundleCheckPatchPart {
public:
    virtual ~IAssetBundleCheckPatchPart() = default;
    virtual void OnUpdate() = 0;
    virtual void Stop() = 0;
};

}  // namespace YarvGame::AssetBundleModule
