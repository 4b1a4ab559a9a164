#pragma once
// The bundle manifest, "AssetBundleManifest.json" in our own schema:
//   {"format": "yarv-bundle-manifest", "version": 1,
//    "bundles": [{"name": "ui/login.ab", "dependencies": ["common/font.ab"]}, ...]}
// Bundle names carry the bundle extension; a variant bundle carries the extension, "." and its variant.

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine {

class AssetBundleManifest {
public:
    static constexpr std::string_view kFormat = "yarv-bundle-manifest";

    // Throws FormatException with the reason on text that is not a manifest.
    static std::unique_ptr<AssetBundleManifest> FromJson(std::string_view text);
    std::string ToJson() const;

    // Adds a bundle (or replaces its dependencies when it exists); keeps the first position.
    void AddBundle(const std::string& name, std::vector<std::string> directDependencies);

    // Bundle names in manifest order.
    const std::vector<std::string>& GetAllAssetBundles() const { return names_; }
    std::vector<std::string> GetDirectDependencies(std::string_view bundle) const;
    // Every bundle reachable through dependencies, depth-first in declaration order, each once; a cycle does not
    // loop and the bundle itself is left out.
    std::vector<std::string> GetAllDependencies(std::string_view bundle) const;

private:
    std::vector<std::string> names_;
    std::unordered_map<std::string, std::vector<std::string>> deps_;
};

}  // namespace engine
