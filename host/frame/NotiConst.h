/*
 * Keeps message names as compile-time strings, so that code registering a command and code sending
 * its message can share one spelling.
 */
#pragma once

namespace LuaFramework {
// Message names of the command frame.

class NotiConst {
public:
    static constexpr const char* START_UP = "StartUp";
    static constexpr const char* DISPATCH_MESSAGE = "DispatchMessage";
    static constexpr const char* UPDATE_MESSAGE = "UpdateMessage";
    static constexpr const char* UPDATE_EXTRACT = "UpdateExtract";
    static constexpr const char* UPDATE_DOWNLOAD = "UpdateDownload";
    static constexpr const char* UPDATE_PROGRESS = "UpdateProgress";
};

}  // namespace LuaFramework
