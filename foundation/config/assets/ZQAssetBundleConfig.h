#pragma once
// This game's bundle configuration asset: the bundle module's configuration plus the configuration,
// shader and other bundles that start-up preloads.
#include <string>
#include <vector>

#include "assets/bundle/AssetBundleConfig.h"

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

}  // namespace YarvGame
