#pragma once
// The tracks' log lines, which carry the player object's name: "[name]:message:text", or "message:text"
// without a player.

#include <string_view>

namespace YarvTimeline {

class YarvTimelineCtrl;

struct TMLDebug {
    static void LogError(const YarvTimelineCtrl* ctrl, std::string_view message);
    static void LogWarning(const YarvTimelineCtrl* ctrl, std::string_view message);
};

}  // namespace YarvTimeline
