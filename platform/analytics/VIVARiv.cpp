/*
 * Carries named commands and events to the analytics SDK. Upload packs an event name and its JSON
 * text into one record and sends that as a TRACK command; CallPlugin parses the text into a second
 * record, picks the SDK call by command name, and for TRACK ends in CallTrack. InitPlugin must
 * succeed first, because CallPlugin and CallTrack return silently while isInit is false. The
 * super-property and time calls go to the SDK without looking at that flag.
 */
#include "platform/analytics/VIVARiv.h"

#include "engine/analytics/AnalyticsSdk.h"
#include "engine/core/World.h"
#include "foundation/json/JsonManager.h"
#include "assets/resource/ResourceModule.h"
#include "platform/sdkdata/YarvData.h"

namespace YarvGame::Platform {

// The returned text becomes the event name in the SDK, so changing one renames the event. A value
// outside the enumeration, possible through a cast, falls past the switch to "Unknown".
const char* UploadTDTypeName(UploadTDType type) {
    switch (type) {
        case UploadTDType::CreateRole: return "CreateRole";
        case UploadTDType::EnterGame: return "EnterGame";
        case UploadTDType::RoleLevelUp: return "RoleLevelUp";
        case UploadTDType::ExitGame: return "ExitGame";
        case UploadTDType::CompleteTutorial: return "CompleteTutorial";
        case UploadTDType::PaySuccess: return "PaySuccess";
        case UploadTDType::ChangeLanguage: return "ChangeLanguage";
        case UploadTDType::VipLevelUp: return "VipLevelUp";
        case UploadTDType::LuaInitFinish: return "LuaInitFinish";
    }
    return "Unknown";
}

// Calls the function anew each time, so values may differ from event to event. A result that is
// not an object, null included, is replaced by an empty one.
AnalyticsProperties VIVARiv::DynamicProp::GetDynamicSuperProperties() const {
    if (!function_) return AnalyticsProperties::object();
    AnalyticsProperties map = function_();
    return map.is_object() ? map : AnalyticsProperties::object();
}

// On a missing template, or one without the settings component, isInit stays as it was, so after a
// first failed call later commands are still dropped. A null root places the settings without a
// parent.
void VIVARiv::InitPlugin(engine::SceneObject* root) {
    using engine::analytics::AnalyticsSettings;
    engine::SceneObject* settings =
        ResourceModule::LoadFromLocalRes<engine::SceneObject>(AnalyticsSettings::kTemplateName);
    if (!settings || !settings->GetComponent<AnalyticsSettings>()) {
        engine::Log::Error(std::string("[VIVARiv]InitPlugin: no analytics settings template \"") +
                           AnalyticsSettings::kTemplateName + "\" in the local resources");
        return;
    }
    engine::Instantiate(settings, root ? root->transform() : nullptr);
    isInit = true;
    LogFormat("InitPlugin");
}

// The record is reused between calls, which is why both keys are set each time. Since `info` is
// itself JSON text inside the record's text, CallPlugin has to parse twice: the record first, then
// its "event_data".
void VIVARiv::Upload(UploadTDType eventName, const std::string& info) {
    if (!eventData_) eventData_ = std::make_unique<YarvBaseData>();
    eventData_->SetData("event_name", UploadTDTypeName(eventName));
    eventData_->SetData("event_data", info);
    CallPlugin(SSTDActiveNameDefine::STATISTICS_TRACK, eventData_->DataToString());
}

void VIVARiv::CallPlugin(const std::string& activeName, const std::string& data) {
    using engine::analytics::Sdk;
    if (!isInit) return;
    if (!commandData_) commandData_ = std::make_unique<YarvBaseData>();
    // With empty data commandData_ is not touched and still holds the previous command's values.
    // Only commands that read nothing from it, such as the two id requests and the logout, can be
    // sent this way.
    if (data.empty()) {
        LogFormat("Call plugin:activeName[{0}]", activeName);
    } else {
        commandData_->StringToData(data);
        // The data may carry ids and tokens of the account: their values are masked in the line.
        engine::Log::InfoF("[VIVARiv]Call plugin:activeName[{0}],data:{1}", activeName, MaskSecrets(data));
    }

    // A command name without a branch below is logged and has no further effect.
    if (activeName == SSTDActiveNameDefine::STATISTICS_USER_ID) {
        DistinctId = Sdk::GetDistinctId();
        LogFormat("DistinctId:{0}", DistinctId);
    } else if (activeName == SSTDActiveNameDefine::STATISTICS_DEVICE_ID) {
        DeviceId = Sdk::GetDeviceId();
        LogFormat("DeviceId:{0}", DeviceId);
    } else if (activeName == SSTDActiveNameDefine::STATISTICS_SUPER_PROPERTIES) {
        Sdk::SetSuperProperties(commandData_->attMap());
    } else if (activeName == SSTDActiveNameDefine::STATISTICS_LOGIN) {
        const std::string account = commandData_->GetData("UserID");
        LogFormat("UserID:{0}", account);
        Sdk::Login(account);
    } else if (activeName == SSTDActiveNameDefine::STATISTICS_LOGOUT) {
        Sdk::Logout();
    } else if (activeName == SSTDActiveNameDefine::STATISTICS_TRACK) {
        std::string name = commandData_->GetData("event_name");
        // A record without "event_name" may name its event under "data_type" instead.
        if (name.empty()) name = commandData_->GetData("data_type");
        AnalyticsProperties properties;
        // The type check throws inside the try on purpose: malformed JSON and valid JSON that is
        // not an object, such as [1], end in the same log line, and the event is dropped.
        try {
            properties = Json::JsonManager::Deserialize<AnalyticsProperties>(commandData_->GetData("event_data"));
            if (!properties.is_object())
                throw Json::JsonException(std::string("an object is expected, not a ") + properties.type_name());
        } catch (const std::exception& e) {
            LogFormat("Deserialize Error:{0}", e.what());
            return;
        }
        CallTrack(name, properties);
    }
}

// A standard exception from the SDK ends here as a log line, so a failed event does not interrupt
// the game code that reported it.
void VIVARiv::CallTrack(const std::string& eventName, const AnalyticsProperties& properties) {
    if (!isInit) return;
    LogFormat("------>CallTrack :{0}", eventName);
    try {
        engine::analytics::Sdk::Track(eventName, properties);
    } catch (const std::exception& e) {
        LogFormat("CallTrack Error:{0}", e.what());
    }
}

void VIVARiv::SetSuperProperties(const AnalyticsProperties& superProperties) {
    engine::analytics::Sdk::SetSuperProperties(superProperties);
}

// The provider lambda shares ownership of the DynamicProp, which keeps the function alive after
// this method returns and even after this VIVARiv is destroyed by a reset.
void VIVARiv::SetDynamicSuperProperties(std::function<AnalyticsProperties()> lFunc) {
    auto prop = std::make_shared<DynamicProp>(std::move(lFunc));
    engine::analytics::Sdk::SetDynamicSuperPropertiesProvider([prop] { return prop->GetDynamicSuperProperties(); });
}

void VIVARiv::SetCalibrateTime(int64_t timestamp) { engine::analytics::Sdk::CalibrateTime(timestamp); }

}  // namespace YarvGame::Platform
