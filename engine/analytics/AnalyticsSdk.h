#pragma once
// The analytics SDK as the client uses it, headless: set up from a settings object, account and device ids,
// login and logout of an account id, named events with property maps, super properties (fixed and from a
// provider asked at each event) and time calibration. Nothing is sent anywhere: every call is recorded, so
// that tests read what the client asked for, and tests may make tracking fail. Main thread only.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Component.h"

namespace engine::analytics {

using Properties = nlohmann::ordered_json;  // a JSON object

// The settings object the SDK is set up from: a template in the application's built-in resources, placed in
// the scene once; it sets the SDK up when it wakes.
class AnalyticsSettings : public Component {
public:
    static constexpr const char* kTemplateName = "YarvAnalyticsSettings";

    std::string appId;
    std::string serverUrl;
    std::string mode = "NORMAL";

    void Awake() override;
};

struct TrackRecord {
    std::string eventName;
    Properties properties;       // as the caller gave them
    Properties superProperties;  // fixed and dynamic ones at that moment
};

class Sdk {
public:
    static void Setup(const AnalyticsSettings& settings);
    static bool isSetUp();
    static int setupCount();
    static const std::string& appId();

    // The ids the SDK assigns on this device (tests choose them; defaults stand for a fresh install).
    static void SetIds(std::string distinctId, std::string deviceId);
    static std::string GetDistinctId();
    static std::string GetDeviceId();

    static void Login(const std::string& accountId);
    static void Logout();
    static const std::string& loginId();  // empty while logged out
    static const std::vector<std::string>& logins();
    static int logoutCount();

    // Throws InvalidOperationException while FailTracks holds a message.
    static void Track(const std::string& eventName, const Properties& properties);
    static const std::vector<TrackRecord>& tracks();
    static void FailTracks(std::string message);  // empty: tracking works again

    static void SetSuperProperties(const Properties& properties);
    static const Properties& superProperties();
    static void SetDynamicSuperPropertiesProvider(std::function<Properties()> provider);
    static bool hasDynamicProvider();

    static void CalibrateTime(int64_t timestampMs);
    static const std::vector<int64_t>& calibrations();

    static void Reset();
};

}  // namespace engine::analytics
