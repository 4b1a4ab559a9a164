#include "timeline/player/TMLDebug.h"

#include <fmt/format.h>

#include "engine/log/Log.h"
#include "timeline/player/YarvTimelineCtrl.h"

namespace YarvTimeline {

namespace {
std::string Line(const YarvTimelineCtrl* ctrl, std::string_view message) {
    if (ctrl) return fmt::format("[{}]:message:{}", ctrl->name(), message);
    return fmt::format("message:{}", message);
}
}  // namespace

void TMLDebug::LogError(const YarvTimelineCtrl* ctrl, std::string_view message) {
    engine::Log::Error(Line(ctrl, message));
}

void TMLDebug::LogWarning(const YarvTimelineCtrl* ctrl, std::string_view message) {
    engine::Log::Warning(Line(ctrl, message));
}

}  // namespace YarvTimeline
