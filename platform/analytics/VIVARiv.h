#pragma once
// Owns the analytics SDK's state and turns plugin commands (a command name and a JSON text) into SDK calls.
// Until the SDK has been set up every command and event is dropped. Main thread only.

#include <functional>
#include <memory>
#include <string>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/core/SceneObject.h"
#include "engine/log/Log.h"
#include "platform/sdkdata/YarvBaseData.h"

namespace YarvGame::Platform {

using AnalyticsProperties = nlohmann::ordered_json;  // a JSON object: text to value

struct SSTDActiveNameDefine {
    static constexpr const char* STATISTICS = "STATISTICS";
    static constexpr const char* STATISTICS_USER_ID = "GET_USER_IDENTIFY";
    static constexpr const char* STATISTICS_DEVICE_ID = "GET_DEVICE_ID";
    static constexpr const char* STATISTICS_SUPER_PROPERTIES = "SET_SUPER_PROPERTIES";
    static constexpr const char* STATISTICS_DYNAMIC_SUPER_PROPERTIES = "SET_DYNAMIC_SUPER_PROPERTIES";
    static constexpr const char* STATISTICS_LOGIN = "SET_USER_LOGIN_ID";
    static constexpr const char* STATISTICS_LOGOUT = "LOGIN_OUT";
    static constexpr const char* STATISTICS_TRACK = "TRACK";
};

enum class UploadTDType {
    CreateRole = 0,
    EnterGame = 1,
    RoleLevelUp = 2,
    ExitGame = 3,
    CompleteTutorial = 4,
    PaySuccess = 5,
    ChangeLanguage = 6,
    VipLevelUp = 7,
    LuaInitFinish = 2000,
};

const char* UploadTDTypeName(UploadTDType type);

class VIVARiv {
public:
    // The scripts' provider of dynamic super properties: asked by the SDK at each event. The script binding
    // wraps the script function into `function`, which converts the returned table.
    class DynamicProp {
    public:
        explicit DynamicProp(std::function<AnalyticsProperties()> function) : function_(std::move(function)) {}
        // An empty map when there is no function.
        AnalyticsProperties GetDynamicSuperProperties() const;

    private:
        std::function<AnalyticsProperties()> function_;
    };

    static inline bool isInit = false;
    static inline std::string DistinctId;
    static inline std::string DeviceId;

    // Places the SDK's settings template under `root`, which sets the SDK up.
    void InitPlugin(engine::SceneObject* root);
    void Upload(UploadTDType eventName, const std::string& info);
    void CallPlugin(const std::string& activeName, const std::string& data);
    void CallTrack(const std::string& eventName, const AnalyticsProperties& properties);
    void SetSuperProperties(const AnalyticsProperties& superProperties);
    void SetDynamicSuperProperties(std::function<AnalyticsProperties()> lFunc);
    void SetCalibrateTime(int64_t timestamp);

    template <class... Args>
    static void LogFormat(fmt::format_string<Args...> format, Args&&... args) {
        engine::Log::Info("[VIVARiv]" + fmt::format(format, std::forward<Args>(args)...));
    }

    YarvBaseData* eventRecord() const { return eventData_.get(); }
    YarvBaseData* commandRecord() const { return commandData_.get(); }

private:
    std::unique_ptr<YarvBaseData> eventData_;
    std::unique_ptr<YarvBaseData> commandData_;
};

}  // namespace YarvGame::Platform
