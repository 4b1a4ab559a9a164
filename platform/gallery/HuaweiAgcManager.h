#pragma once
// The bridge to the app-gallery services SDK on the Android side, for builds that enable those services:
// initialisation with the package's client credentials, crash collection, and the user id and custom keys
// that crash reports carry. Every call goes to a new object of the maker's Android integration class.
// Main thread only.

#include <optional>
#include <string>

#include "platform/gallery/AgcJson.h"

namespace YarvGame::Platform {

class HuaweiAgcManager {
public:
    static constexpr const char* kSdkClass = "com.yarv.huaweiagctest.HuaweiAgcSDKManager";
    static constexpr const char* kServicesFile = "agconnect-services.json";

    static HuaweiAgcManager& Instance();

    void Init();
    void EnableCrashCollection(bool enable);
    void SetUserId(const std::string& userId);
    void SetCustomKey(const std::string& key, const std::string& value);
    // The package's services configuration, or none when it cannot be read.
    std::optional<AgcJson::Root> GetServicesJson();

    bool isInit = false;
};

}  // namespace YarvGame::Platform
