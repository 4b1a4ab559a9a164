/*
 * Puts one lazily created VIVARiv behind static calls and closes most of them off in review mode.
 * Init has to come first: it sets the SDK up and then fetches the distinct id and the device id
 * into VIVARiv's static fields, which FillLoginToken and FillCreateRoleReq later copy into
 * packets. Events go out in two ways: Upload passes a JSON text through the command path, while
 * CallTrack hands the properties over directly. The methods without a review check rely on VIVARiv
 * dropping events while isInit is false, which is how Init leaves it in review mode.
 */
#include "platform/analytics/ThinkingBridging.h"

#include <memory>
#include <vector>

#include <fmt/format.h>

#include "proto/Packet.pb.h"
#include "assets/resource/ResourceModule.h"
#include "engine/common/DateFormat.h"
#include "engine/common/Exceptions.h"
#include "engine/core/World.h"
#include "engine/io/Platform.h"
#include "engine/time/Time.h"
#include "foundation/client/Client.h"
#include "foundation/json/JsonManager.h"
#include "foundation/language/LanguageModule.h"
#include "platform/devicefacts/DeviceFacts.h"
#include "platform/sdkdata/YarvData.h"

namespace YarvGame::Platform {
namespace {

// Holds a pointer rather than the object itself, so that Reset can destroy the instance and the
// next instant() can build a new one.
std::unique_ptr<VIVARiv>& InstanceSlot() {
    static std::unique_ptr<VIVARiv> instance;
    return instance;
}

// UTC, not local time, so that it matches the time base of gameAwakeTime in OnInitEnd.
std::string Now() {
    return engine::FormatUnixMilliseconds(engine::Time::UtcNowMilliseconds(), ThinkingBridging::kTimeFormat);
}

std::string Text(const nlohmann::ordered_json& map) { return Json::JsonManager::Serialize(map); }

}  // namespace

// Asks for the variant name at each call and caches nothing. The match is case-sensitive and may
// sit anywhere in the name: "base_sp" and "review_2" both count, "Review" does not.
bool ThinkingBridging::IsReviewMode() {
    const std::string variant = ResourceModule::GetConfigVariantName();
    return variant.find("review") != std::string::npos || variant.find("_sp") != std::string::npos;
}

// The world reset is registered only when an instance is made. After Reset the next call takes
// this branch again and starts with empty records.
VIVARiv& ThinkingBridging::instant() {
    auto& instance = InstanceSlot();
    if (!instance) {
        instance = std::make_unique<VIVARiv>();
        engine::World::RegisterReset("platform.ThinkingBridging", [] { ThinkingBridging::Reset(); });
    }
    return *instance;
}

// Dropping the instance is not enough: the flag and both ids are static and would outlive it. With
// isInit false, commands and tracked events are dropped until InitPlugin succeeds again.
void ThinkingBridging::Reset() {
    InstanceSlot().reset();
    VIVARiv::isInit = false;
    VIVARiv::DistinctId.clear();
    VIVARiv::DeviceId.clear();
}

// InitPlugin must precede the two commands, since CallPlugin returns at once while isInit is
// false. Both are sent for their side effect, storing DistinctId and DeviceId; if the settings
// template is missing, the ids stay empty.
void ThinkingBridging::Init(engine::SceneObject* root) {
    if (IsReviewMode()) return;
    instant().InitPlugin(root);
    instant().CallPlugin(SSTDActiveNameDefine::STATISTICS_USER_ID, "");
    instant().CallPlugin(SSTDActiveNameDefine::STATISTICS_DEVICE_ID, "");
}

void ThinkingBridging::CallPlugin(const std::string& activeName, const std::string& data) {
    if (!IsReviewMode()) instant().CallPlugin(activeName, data);
}

void ThinkingBridging::Upload(UploadTDType eventName, const std::string& info) {
    if (!IsReviewMode()) instant().Upload(eventName, info);
}

// Without a start-up controller the slot is empty and the current time stands in, so game_awake
// and game_inited come out almost equal.
void ThinkingBridging::OnInitEnd() {
    if (IsReviewMode()) return;
    const auto info = engine::Platform::Info();
    const int64_t awake = gameAwakeTime ? gameAwakeTime() : engine::Time::UtcNowMilliseconds();
    nlohmann::ordered_json map = nlohmann::ordered_json::object();
    map["InnerIp"] = DeviceFacts::IP();
    map["Memory"] = info->systemMemorySizeMb;
    map["DeviceModel"] = DeviceFacts::DeviceModel();
    map["bundle_id"] = info->applicationIdentifier;
    map["game_awake"] = engine::FormatUnixMilliseconds(awake, kTimeFormat);
    map["game_inited"] = Now();
    instant().Upload(UploadTDType::LuaInitFinish, Text(map));
}

// The login command goes before the EnterGame event, so the SDK already has the account when that
// event is tracked. The inner braces in each Text call make nlohmann build an object with one key.
void ThinkingBridging::LoginWithRoleIDAndGroupID(const std::string& rid) {
    if (IsReviewMode()) return;
    engine::Log::Info("[VIVARiv]OnRoleLogin,rid:" + rid);
    instant().CallPlugin(SSTDActiveNameDefine::STATISTICS_LOGIN, Text({{"UserID", rid}}));
    instant().Upload(UploadTDType::EnterGame, Text({{"LoginTime", Now()}}));
    // Only an id with exactly one '@' is split: "1001@7" gives role_id "1001" and group_id "7".
    // With "1001" or "1@2@3" the login and the event stand, but no super properties are set.
    const auto at = rid.find('@');
    if (at == std::string::npos || rid.find('@', at + 1) != std::string::npos) return;
    nlohmann::ordered_json props = nlohmann::ordered_json::object();
    props["role_id"] = rid.substr(0, at);
    props["group_id"] = rid.substr(at + 1);
    instant().CallPlugin(SSTDActiveNameDefine::STATISTICS_SUPER_PROPERTIES, Text(props));
}

// In review mode the token is left exactly as the caller passed it. Otherwise the ids are whatever
// Init stored, which is empty text if the set-up failed.
void ThinkingBridging::FillLoginToken(Packet::Token& token) {
    if (IsReviewMode()) return;
    engine::Log::Info("[VIVARiv]FillLoginToken,DistinctId:" + VIVARiv::DistinctId + ",DeviceId:" + VIVARiv::DeviceId);
    const auto info = engine::Platform::Info();
    token.set_distinct_id(VIVARiv::DistinctId);
    token.set_device(VIVARiv::DeviceId);
    token.set_os(info->platformName);
    token.set_os_version(info->operatingSystem);
    token.set_app_version(Client::InstallVersion());
    token.set_hardware(DeviceFacts::DeviceModel());
}

// Runs in review mode too; the ids are then empty unless an earlier Init stored them.
void ThinkingBridging::FillCreateRoleReq(Packet::CreateRoleReq& req) {
    const auto info = engine::Platform::Info();
    req.set_distinct_id(VIVARiv::DistinctId);
    // Integer division gives whole gigabytes, rounded down: 7900 MB is sent as "7".
    req.set_memory(std::to_string(info->systemMemorySizeMb / 1024));
    req.set_device_model(DeviceFacts::DeviceModel());
    req.set_device_id(VIVARiv::DeviceId);
    req.set_os("Android");
    req.set_language(Language::LanguageModule::Instance().LanguageName());
    engine::Log::Info("[VIVARiv]FillCreateRoleReq,DistinctId:" + VIVARiv::DistinctId);
}

void ThinkingBridging::OnLogout() {
    if (!IsReviewMode()) instant().CallPlugin(SSTDActiveNameDefine::STATISTICS_LOGOUT, "");
}

void ThinkingBridging::CallTrack(const std::string& eventName, const AnalyticsProperties& properties) {
    if (!IsReviewMode()) instant().CallTrack(eventName, properties);
}

// Works on its own copy of the map, so the added keys do not reach the caller. All checks come
// before the first write, and a refused map is therefore neither logged nor tracked.
void ThinkingBridging::PerformanceReport(AnalyticsProperties properties) {
    static const char* const kKeys[] = {"processorType",      "deviceUID",    "DeviceMemory",   "GPUName",
                                        "graphicsMemorySize", "BatteryLevel", "ComputeShaders", "graphicsversion"};
    // A default-constructed AnalyticsProperties is null, not an empty object, so "no properties"
    // is accepted here while an array or a number is refused.
    if (properties.is_null()) properties = AnalyticsProperties::object();
    if (!properties.is_object()) throw engine::ArgumentException("the performance report takes a map");
    for (const char* key : kKeys)
        if (properties.contains(key))
            throw engine::ArgumentException(std::string("the performance report adds \"") + key +
                                            "\" itself; the caller's map already holds it");
    const auto info = engine::Platform::Info();
    properties["processorType"] = info->processorType;
    properties["deviceUID"] = info->deviceUniqueIdentifier;
    properties["DeviceMemory"] = std::to_string(info->systemMemorySizeMb);
    properties["GPUName"] = DeviceFacts::GPUName();
    properties["graphicsMemorySize"] = std::to_string(info->graphicsMemorySizeMb);
    properties["BatteryLevel"] = fmt::format("{}", DeviceFacts::BatteryLevel());
    properties["ComputeShaders"] = info->supportsComputeShaders;
    properties["graphicsversion"] = info->graphicsDeviceVersion;
    // The device's unique id goes to analytics but not into the log.
    std::string text = MaskSecrets(Text(properties));
    // Doubles each brace for the log line only, the way format strings escape them: {"a":1} is
    // logged as {{"a":1}}. The tracked event gets the properties unchanged and unmasked.
    std::string doubled;
    for (char c : text) {
        doubled += c;
        if (c == '{' || c == '}') doubled += c;
    }
    engine::Log::Info("[VIVARiv][PerformanceReport]" + doubled);
    instant().CallTrack("PerfReport", properties);
}

void ThinkingBridging::SetDynamicSuperProperties(std::function<AnalyticsProperties()> lFunc) {
    if (!IsReviewMode()) instant().SetDynamicSuperProperties(std::move(lFunc));
}

void ThinkingBridging::SetSuperProperties(const AnalyticsProperties& properties) {
    if (!IsReviewMode()) instant().SetSuperProperties(properties);
}

// The time is logged in review mode as well; only the SDK call is held back.
void ThinkingBridging::SetCalibrateTime(int64_t timestamp) {
    engine::Log::Info("[VIVARiv][SetCalibrateTime]" + std::to_string(timestamp));
    if (!IsReviewMode()) instant().SetCalibrateTime(timestamp);
}

// Accepts a map of the wrong type by replacing it with an empty one, and overwrites a "trigger" or
// "resultCode" the caller already set, where PerformanceReport would throw. The code is sent as
// text: -1 becomes "-1".
void ThinkingBridging::UloSDKEvent2SSTD(const std::string& eventName, const std::string& trigger, int32_t resultCode,
                                        AnalyticsProperties map) {
    if (!map.is_object()) map = AnalyticsProperties::object();
    map["trigger"] = trigger;
    map["resultCode"] = std::to_string(resultCode);
    instant().CallTrack(eventName, map);
}

}  // namespace YarvGame::Platform
