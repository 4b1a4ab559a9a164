#pragma once
// The bundle module's configuration asset, shipped in the package.

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace YarvGame::AssetBundleModule {

enum class DownloadABMode : int32_t { DontDownloadAB = 0, DownloadABWithUI = 1, DownloadABNoUI = 2 };

class AssetBundleConfig {
public:
    virtual ~AssetBundleConfig() = default;

    int32_t XORKey = 0;
    std::string DESKey;
    std::string ReviewArtContent;
    std::string ReviewUI;
    bool IncludeAssetBundle = false;
    std::string AssetDictPath = "client/AssetDict";
    DownloadABMode selectDownloadMode = DownloadABMode::DontDownloadAB;
    std::vector<std::string> ResidentResWhiteList;

    // Build-time switch of the package scramble: on derives both keys from the current minute.
    void SetXOR(bool isOpen);
    // Local time now minus 1970-01-01 00:00, in whole minutes.
    static int32_t TimestampInMinute();

    // The on-disk form: a JSON object with the fields under their names; missing members keep the defaults.
    // Throws engine::FormatException on a member of the wrong type.
    virtual void FromJson(const nlohmann::json& doc);
    virtual void ToJson(nlohmann::json& doc) const;
};

}  // namespace YarvGame::AssetBundleModule
