/*
 * Chooses how a bundle is opened from two facts: whether its record marks the package copy, and
 * whether the configuration holds a nonzero XORKey. The path says what to read, while the bundle
 * name serves only to find the record. A separate helper picks the variant names out of a
 * manifest.
 */
#include "assets/bundle/AssetBundleOpenRule.h"

#include "assets/bundle/AssetBundleDefine.h"
#include "assets/bundle/AssetBundleManager.h"
#include "assets/bundle/StreamingAssetsLoader.h"

namespace YarvGame::AssetBundleModule {
namespace {

// The package scramble key; 0 when no bundle needs unscrambling (no record, or downloaded).
bool IsPackageFile(const std::string& bundle) {
    // A missing record counts as not packaged, so an unknown bundle is opened as a plain file.
    auto record = AssetBundleManager::fileManager().GetAssetBundleInfo(bundle);
    return record && record->inAppAssetMark == 0;
}

// Also 0 when there is no locator or configuration, for instance after the module's Reset, and
// callers then skip unscrambling.
int32_t XorKey() {
    auto* locator = Locator::Inst();
    return (locator && locator->Config()) ? locator->Config()->XORKey : 0;
}

}  // namespace

std::shared_ptr<engine::AssetBundleCreateRequest> AssetBundleOpenRule::LoadAssetbundleAsync(const std::string& path,
                                                                                            const std::string& bundle) {
    const int32_t key = XorKey();
    if (!IsPackageFile(bundle) || key == 0) return engine::AssetBundleCreateRequest::FromFile(path);
    return StreamingAssetsLoader::LoadXORBundle(path, key);
}

// Unlike the asynchronous way, a package file with key 0 goes through StreamingAssetsLoader here,
// not LoadFromFile.
std::shared_ptr<engine::AssetBundle> AssetBundleOpenRule::LoadAssetbundleSync(const std::string& path,
                                                                              const std::string& bundle) {
    if (!IsPackageFile(bundle)) return engine::AssetBundle::LoadFromFile(path);
    const int32_t key = XorKey();
    if (key != 0) return StreamingAssetsLoader::LoadXORBundleSync(path, key);
    return StreamingAssetsLoader::LoadBundleSync(path);
}

std::vector<std::string> AssetBundleManifestExtensions::GetAllAssetBundlesWithVariantEx(
    const engine::AssetBundleManifest& manifest) {
    std::vector<std::string> out;
    const std::string_view ext = AssetBundleDefine::ExtName;
    for (const auto& name : manifest.GetAllAssetBundles()) {
        const bool contains = name.find(ext) != std::string::npos;
        // The size test stops the unsigned subtraction from wrapping on short names. If the
        // extension were ".ab", "ui.ab.hd" would be kept and "ui.ab" dropped.
        const bool endsWith = name.size() >= ext.size() && name.compare(name.size() - ext.size(), ext.size(), ext) == 0;
        if (contains && !endsWith) out.push_back(name);
    }
    return out;
}

}  // namespace YarvGame::AssetBundleModule
