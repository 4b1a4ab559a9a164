/*
 * Keeps configuration calls as name and text pairs in one process-wide state behind a mutex. Each
 * setter goes through Record; those for the app id and user id then lock again to update a field
 * of their own. Readers return copies made under the same lock, and first use of the state
 * registers its reset with World.
 */
#include "engine/crash/CrashReport.h"

#include <mutex>

#include "engine/core/World.h"

namespace engine::crash {
namespace {

struct State {
    std::mutex mutex;
    std::vector<Setting> settings;
    bool initialised = false;
    std::string userId;
};

State& S() {
    static State state;
    // Initialised on the first call only, so the reset is registered once however often the state
    // is used.
    static const bool registered = [] {
        World::RegisterReset("engine.crash", [] { CrashReportAgent::Reset(); });
        return true;
    }();
    (void)registered;
    return state;
}

void Record(std::string name, std::string value) {
    State& s = S();
    std::lock_guard lock(s.mutex);
    s.settings.push_back({std::move(name), std::move(value)});
}

}  // namespace

void CrashReportAgent::ConfigDebugMode(bool enable) { Record("ConfigDebugMode", enable ? "true" : "false"); }

void CrashReportAgent::ConfigCrashReporter(int type, int logLevel) {
    Record("ConfigCrashReporter", std::to_string(type) + "," + std::to_string(logLevel));
}

void CrashReportAgent::ConfigDefault(const std::string& channel, const std::string& version, const std::string& user,
                                     long delayMs) {
    Record("ConfigDefault", channel + "," + version + "," + user + "," + std::to_string(delayMs));
}

void CrashReportAgent::InitWithAppId(const std::string& appId) {
    Record("InitWithAppId", appId);
    // Locked only after Record has returned: Record takes the same mutex, and std::mutex is not
    // recursive, so holding it across that call would deadlock.
    std::lock_guard lock(S().mutex);
    S().initialised = true;
}

void CrashReportAgent::EnableExceptionHandler() { Record("EnableExceptionHandler", ""); }

void CrashReportAgent::SetUserId(const std::string& userId) {
    Record("SetUserId", userId);
    std::lock_guard lock(S().mutex);
    S().userId = userId;
}

bool CrashReportAgent::initialised() {
    std::lock_guard lock(S().mutex);
    return S().initialised;
}

std::string CrashReportAgent::userId() {
    std::lock_guard lock(S().mutex);
    return S().userId;
}

std::vector<Setting> CrashReportAgent::Settings() {
    std::lock_guard lock(S().mutex);
    return S().settings;
}

void CrashReportAgent::Reset() {
    State& s = S();
    std::lock_guard lock(s.mutex);
    s.settings.clear();
    s.initialised = false;
    s.userId.clear();
}

}  // namespace engine::crash
