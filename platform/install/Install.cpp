#include "platform/install/Install.h"

#include "engine/android/AndroidBridge.h"
#include "engine/crash/CrashReport.h"
#include "foundation/client/Client.h"
#include "host/frame/FrameServices.h"
#include "host/mirror/Mirror.h"
#include "platform/analytics/ThinkingBridging.h"
#include "platform/device/DeviceTool.h"
#include "platform/sdk/SDKManager.h"

namespace platform {

void Install() {
    using LuaFramework::FrameServices;
    using YarvGame::Platform::SDKManager;
    using YarvGame::Platform::ThinkingBridging;

    FrameServices::sdkIsLogoutSucc.Fill([] { return SDKManager::isLogoutSucc; });
    FrameServices::sdkIsSwitchAcc.Fill([] { return SDKManager::isSwitchAcc; });
    FrameServices::sdkClearSwitchAcc.Fill([] { SDKManager::isSwitchAcc = false; });
    FrameServices::sdkInitialize.Fill([] { SDKManager::Initialize(); });
    FrameServices::performanceReport.Fill([] { ThinkingBridging::PerformanceReport({}); });
    FrameServices::analyticsInitEnd.Fill([] { ThinkingBridging::OnInitEnd(); });
    YarvGame::Mirror::MirrorServices::sdkOnValueChanged.Fill(
        [](uint32_t key, int64_t delta, int32_t source) { SDKManager::OnValueChanged(key, delta, source); });
    YarvGame::Client::sdkChannelId.Fill([] { return SDKManager::ChannelId(); });
    YarvGame::Client::sdkSubChannelId.Fill([] { return SDKManager::SubChannelId(); });
    YarvGame::Mirror::MirrorServices::crashReporterSetUserId.Fill(
        [](const std::string& userId) { engine::crash::CrashReportAgent::SetUserId(userId); });
    YarvGame::Device::DeviceTool::androidSdkLevel.Fill([] { return engine::android::BuildVersion::SDK_INT(); });
    // The device's memory grade answers the bundle module's residency and delayed-removal questions.
    YarvGame::Device::InstallDevice();
}

}  // namespace platform
