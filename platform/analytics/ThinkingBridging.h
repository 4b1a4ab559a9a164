#pragma once
// The static facade through which the client reaches the analytics bridge. In review mode (a configuration
// variant named with "review" or "_sp") most operations do nothing. Main thread only.

#include <cstdint>
#include <functional>
#include <string>

#include "engine/core/SceneObject.h"
#include "engine/wiring/Slot.h"
#include "platform/analytics/VIVARiv.h"

namespace Packet {
class Token;
class CreateRoleReq;
}  // namespace Packet

namespace YarvGame::Platform {

class ThinkingBridging {
public:
    static constexpr const char* kTimeFormat = "yyyy-MM-dd HH:mm:ss.fff";

    // The start-up controller's creation time (UTC milliseconds); empty while there is no controller.
    static inline engine::Slot<int64_t()> gameAwakeTime{"ThinkingBridging.gameAwakeTime", "yarv_startup_controller"};

    static bool IsReviewMode();
    static VIVARiv& instant();

    static void Init(engine::SceneObject* root);
    static void CallPlugin(const std::string& activeName, const std::string& data);
    static void Upload(UploadTDType eventName, const std::string& info);
    static void OnInitEnd();
    static void LoginWithRoleIDAndGroupID(const std::string& rid);
    static void FillLoginToken(Packet::Token& token);
    static void FillCreateRoleReq(Packet::CreateRoleReq& req);
    static void OnLogout();
    static void CallTrack(const std::string& eventName, const AnalyticsProperties& properties);
    // Refuses (ArgumentException) a map that already holds one of the keys it adds; nothing is tracked then.
    static void PerformanceReport(AnalyticsProperties properties);
    static void SetDynamicSuperProperties(std::function<AnalyticsProperties()> lFunc);
    static void SetSuperProperties(const AnalyticsProperties& properties);
    static void SetCalibrateTime(int64_t timestamp);
    static void UloSDKEvent2SSTD(const std::string& eventName, const std::string& trigger, int32_t resultCode,
                                 AnalyticsProperties map);

    // Back to the first state (world resets and tests).
    static void Reset();
};

}  // namespace YarvGame::Platform
