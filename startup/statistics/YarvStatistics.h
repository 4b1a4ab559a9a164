#pragma once
// The launch funnel and the scripts' analytics entry. Each funnel stage goes out once as a
// "GameActivation" event with the stage, its description, the stage before it and the milliseconds
// since then. The funnel is reported once per install: the flag under "PLAYER_ACTIVATION_FINISHED"
// (kept outside the tracked preference keys, so a cache clear leaves it) stops it, read again only at
// the first event of a pass (100010) and when the update panel appears (102000). Failures are logged,
// never raised. Main thread only.

#include <map>
#include <string>

#include "platform/analytics/VIVARiv.h"
#include "startup/statistics/StatisticsEvents.h"

namespace YarvGame::StartUp {

class YarvStatistics {
public:
    static constexpr const char* ACTIVATION_FINISH_KEY = "PLAYER_ACTIVATION_FINISHED";
    static constexpr const char* kEventName = "GameActivation";
    static constexpr const char* kUnknownIntro = "未知激活事件";

    // One funnel event; `args` null (the default) is an empty map, anything but a JSON object is refused
    // (logged, nothing sent).
    static void LogActivation(StatisticsEvents eventEnum, Platform::AnalyticsProperties args = nullptr);
    // "Activation" goes to the funnel with the stage named by args["event_id"] (1 when it has none or it
    // does not parse); any other name is tracked as it is, outside the once-per-install rule.
    static void LogEvent(const std::string& eventName, Platform::AnalyticsProperties args = nullptr);
    static void SetActivationFinish();
    static bool IsActivationFinshed();
    static std::string GetEventIntroduce(StatisticsEvents eventEnum);
    static const std::map<StatisticsEvents, std::string>& Events() { return _events; }

    // Back to the state of a fresh process (tests).
    static void Reset();

    static inline bool m_activationFinished = false;
    static inline StatisticsEvents lastEventEnum = StatisticsEvents::UNKNOWN;
    static inline double lastEventTime = 0;

private:
    static void SSTD_Activation(StatisticsEvents eventEnum, Platform::AnalyticsProperties& args);

    static const std::map<StatisticsEvents, std::string> _events;
};

}  // namespace YarvGame::StartUp
