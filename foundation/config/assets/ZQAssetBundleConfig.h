#pragma once
// This game's bundle configuration asset: the bundle module's configuration plus the configuration,
// shader and other bundles that start-up preloads.
#include <string>
#include <vector>

#include <memory>

#include "assets/bundle/AssetBundleConfig.h"
#include "engine/assets/AssetTypes.h"

namespace YarvGame {

class ZQAssetBundleConfig : public AssetBundleModule::AssetBundleConfig {
public:
    static constexpr const char* kResourceName = "ZQAssetBundleConfig";

    std::vector<std::string> Configs;
    std::vector<std::string> Shaders;
    std::vector<std::string> Others;

    ZQAssetBundleConfig() = default;

    void FromJson(const nlohmann::json& doc) override;
    void ToJson(nlohmann::json& doc) const override;
};

// The configuration as an asset of the built-in resources, where development builds keep it.
class ZQAssetBundleConfigAsset : public engine::Asset {
public:
    explicit ZQAssetBundleConfigAsset(std::shared_ptr<ZQAssetBundleConfig> value)
        : engine::Asset(ZQAssetBundleConfig::kResourceName, {}), config(std::move(value)) {}
    std::shared_ptr<ZQAssetBundleConfig> config;
};

}  // namespace YarvGame
