/*
 * Drives the static crash-report agent and checks the log of settings it keeps: each configuration
 * call is recorded by name with its arguments joined by commas. The agent's state is shared by the
 * whole process, so both tests clear it before they start.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "engine/core/World.h"
#include "engine/crash/CrashReport.h"

using engine::crash::CrashReportAgent;
using engine::crash::Setting;

TEST(CrashReportAgent, RecordsEverySettingInOrderUntilAWorldReset) {
    engine::World::Reset();
    CrashReportAgent::ConfigDebugMode(false);
    CrashReportAgent::ConfigCrashReporter(1, 3);
    CrashReportAgent::ConfigDefault("chan-7", "1.2.3", "unknown", 0);
    // The three Config calls are recorded but leave the agent uninitialised; that changes after
    // InitWithAppId.
    EXPECT_FALSE(CrashReportAgent::initialised());
    CrashReportAgent::InitWithAppId("app");
    CrashReportAgent::EnableExceptionHandler();
    CrashReportAgent::SetUserId("id:1 name:a");
    std::vector<Setting> expected{
        {"ConfigDebugMode", "false"}, {"ConfigCrashReporter", "1,3"}, {"ConfigDefault", "chan-7,1.2.3,unknown,0"},
        {"InitWithAppId", "app"},     {"EnableExceptionHandler", ""}, {"SetUserId", "id:1 name:a"}};
    EXPECT_EQ(CrashReportAgent::Settings(), expected);
    EXPECT_TRUE(CrashReportAgent::initialised());
    EXPECT_EQ(CrashReportAgent::userId(), "id:1 name:a");

    // Resetting the world also clears the agent: its log, its flag and its user id.
    engine::World::Reset();
    EXPECT_TRUE(CrashReportAgent::Settings().empty());
    EXPECT_FALSE(CrashReportAgent::initialised());
    EXPECT_EQ(CrashReportAgent::userId(), "");
}

TEST(CrashReportAgent, SettingsFromSeveralThreadsAreAllKept) {
    CrashReportAgent::Reset();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < 250; ++i) CrashReportAgent::SetUserId("u");
        });
    for (auto& t : threads) t.join();
    // 4 threads × 250 calls = 1000 entries; a smaller count would mean that concurrent appends
    // lost some.
    EXPECT_EQ(CrashReportAgent::Settings().size(), 1000u);
    CrashReportAgent::Reset();
}
