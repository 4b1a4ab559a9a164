/*
 * Both log calls build their text in Line and differ only in log level. The Lua registration wraps
 * the same two functions, so scripts and C++ tracks write identical lines.
 */
#include "timeline/player/TMLDebug.h"

#include <fmt/format.h>

#include "engine/log/Log.h"
#include "engine/script/LuaClass.h"
#include "timeline/player/YarvTimelineCtrl.h"

namespace YarvTimeline {

namespace {
// A player named A and the message "no clip" give "[A]:message:no clip"; a null player drops the
// bracketed part.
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

YARV_LUA_PUBLISH(TMLDebug) {
    engine::LuaClass<TMLDebug>("TMLDebug")
        .Static("LogError",
                [](YarvTimelineCtrl* ctrl, const std::string& message) { TMLDebug::LogError(ctrl, message); })
        .Static("LogWarning",
                [](YarvTimelineCtrl* ctrl, const std::string& message) { TMLDebug::LogWarning(ctrl, message); });
}

}  // namespace YarvTimeline
