#pragma once
// The crash-report agent as the client configures it, headless: nothing is collected or sent. Every
// setting is recorded in the order it was made, so that tests read how the client set the agent up.
// Safe from any thread: a crash handler may report from a worker.

#include <string>
#include <vector>

namespace engine::crash {

struct Setting {
    std::string name;   // the agent's call, e.g. "InitWithAppId"
    std::string value;  // its arguments as text, comma-separated
    bool operator==(const Setting&) const = default;
};

class CrashReportAgent {
public:
    static void ConfigDebugMode(bool enable);
    static void ConfigCrashReporter(int type, int logLevel);
    static void ConfigDefault(const std::string& channel, const std::string& version, const std::string& user,
                              long delayMs);
    static void InitWithAppId(const std::string& appId);
    static void EnableExceptionHandler();
    static void SetUserId(const std::string& userId);

    static bool initialised();
    static std::string userId();
    static std::vector<Setting> Settings();
    static void Reset();
};

}  // namespace engine::crash
