/*
 * Moves the bundle configuration between its JSON form and the object's fields, derives its two
 * keys from the clock, and publishes the class to Lua. FromJson and ToJson use the same member
 * names, so what one writes the other reads back. SetXOR takes one minute count from
 * TimestampInMinute and builds both keys from it, which keeps them in step.
 */
#include "assets/bundle/AssetBundleConfig.h"

#include <ctime>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/common/Exceptions.h"
#include "engine/script/LuaClass.h"
#include "engine/time/Time.h"

namespace YarvGame::AssetBundleModule {

void AssetBundleConfig::SetXOR(bool isOpen) {
    if (!isOpen) {
        XORKey = 0;
        DESKey.clear();
        return;
    }
    XORKey = TimestampInMinute();
    // The decimal digits are padded with zeros on the right to a multiple of 8: 1234567 becomes
    // "12345670", while the eight digits of 28401234 stay as they are.
    DESKey = std::to_string(XORKey);
    while (DESKey.size() % 8 != 0) DESKey += '0';
}

int32_t AssetBundleConfig::TimestampInMinute() {
    const int64_t utcMs = engine::Time::UtcNowMilliseconds();
    const std::time_t seconds = static_cast<std::time_t>(utcMs / 1000);
    std::tm local{};
    localtime_r(&seconds, &local);
    // tm_gmtoff is the local offset east of UTC in seconds, so at UTC+2 this adds 7200, or 120
    // minutes.
    const int64_t localSeconds = static_cast<int64_t>(seconds) + local.tm_gmtoff;
    int64_t minutes = localSeconds / 60;
    // Division truncates toward zero, so times before 1970 need rounding down: -90 seconds gives
    // -1, corrected to -2, while -120 is already exact at -2.
    if (localSeconds < 0 && localSeconds % 60 != 0) --minutes;
    return static_cast<int32_t>(minutes);
}

// Members are assigned one by one, so those read before a throw keep their new values. A member
// present as null is a wrong type, not a missing one.
void AssetBundleConfig::FromJson(const nlohmann::json& doc) {
    if (!doc.is_object()) throw engine::FormatException("bundle configuration: not a JSON object");
    try {
        if (doc.contains("XORKey")) XORKey = doc["XORKey"].get<int32_t>();
        if (doc.contains("DESKey")) DESKey = doc["DESKey"].get<std::string>();
        if (doc.contains("ReviewArtContent")) ReviewArtContent = doc["ReviewArtContent"].get<std::string>();
        if (doc.contains("ReviewUI")) ReviewUI = doc["ReviewUI"].get<std::string>();
        if (doc.contains("IncludeAssetBundle")) IncludeAssetBundle = doc["IncludeAssetBundle"].get<bool>();
        if (doc.contains("AssetDictPath")) AssetDictPath = doc["AssetDictPath"].get<std::string>();
        if (doc.contains("selectDownloadMode"))
            selectDownloadMode = static_cast<DownloadABMode>(doc["selectDownloadMode"].get<int32_t>());
        if (doc.contains("ResidentResWhiteList"))
            ResidentResWhiteList = doc["ResidentResWhiteList"].get<std::vector<std::string>>();
    } catch (const nlohmann::json::exception& ex) {
        throw engine::FormatException(std::string("bundle configuration: ") + ex.what());
    }
}

void AssetBundleConfig::ToJson(nlohmann::json& doc) const {
    doc["XORKey"] = XORKey;
    doc["DESKey"] = DESKey;
    doc["ReviewArtContent"] = ReviewArtContent;
    doc["ReviewUI"] = ReviewUI;
    doc["IncludeAssetBundle"] = IncludeAssetBundle;
    doc["AssetDictPath"] = AssetDictPath;
    // Written as a plain number because FromJson reads it as an int32_t.
    doc["selectDownloadMode"] = static_cast<int32_t>(selectDownloadMode);
    doc["ResidentResWhiteList"] = ResidentResWhiteList;
}

}  // namespace YarvGame::AssetBundleModule

YARV_LUA_PUBLISH(AssetBundleConfig) {
    using YarvGame::AssetBundleModule::AssetBundleConfig;
    engine::LuaClass<AssetBundleConfig>("YarvGame.AssetBundleModule.AssetBundleConfig")
        .Field("XORKey", &AssetBundleConfig::XORKey)
        .Field("DESKey", &AssetBundleConfig::DESKey)
        .Field("ReviewArtContent", &AssetBundleConfig::ReviewArtContent)
        .Field("ReviewUI", &AssetBundleConfig::ReviewUI)
        .Field("IncludeAssetBundle", &AssetBundleConfig::IncludeAssetBundle)
        .Field("AssetDictPath", &AssetBundleConfig::AssetDictPath)
        .Field("selectDownloadMode", &AssetBundleConfig::selectDownloadMode)
        .Field("ResidentResWhiteList", &AssetBundleConfig::ResidentResWhiteList)
        .Method("SetXOR", &AssetBundleConfig::SetXOR)
        .Static("TimestampInMinute", &AssetBundleConfig::TimestampInMinute);
}
