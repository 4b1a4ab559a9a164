#include "platform/install/Install.h"

#include "engine/assets/FieldSetters.h"
#include "engine/crash/CrashReport.h"
#include "foundation/client/Client.h"
#include "startup/api/LuaHelper.h"
#include "host/frame/FrameServices.h"
#include "host/frame/GameManager.h"
#include "host/mirror/Mirror.h"
#include "platform/analytics/ThinkingBridging.h"
#include "platform/device/DeviceTool.h"
#include "platform/diag/DiagComponents.h"
#include "platform/display/DisplayComponents.h"
#include "platform/display/DynamicResolution.h"
#include "platform/display/ScreenOrientationControl.h"
#include "platform/profiler/DMProfiler.h"
#include "platform/sdk/SDKManager.h"
#include "platform/sdk/YarvSDKMgr.h"
#include "scene/escape/EscapeModule.h"
#include "startup/controller/ControllerServices.h"
#include "ui/root/UiServices.h"

namespace platform {

namespace {

// The interface's view of the device resolution: levels through the device tool, the safe-area notice of the
// live dynamic-resolution controller.
class DeviceResolution final : public YarvGame::IDeviceResolution {
public:
    void ResolutionLevel(int width, int height) override {
        YarvGame::Device::DeviceTool::ResolutionLevel(width, height);
    }
    engine::UiEvent<>* AdapterSafeAreaChange() override {
        auto* controller = YarvGame::Device::DynamicResolution::Inst();
        return controller ? &controller->OnAdapterSafeAreaChange : nullptr;
    }
};

}  // namespace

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
    // The back key's and the scripts' quit asks the SDK, whose exit reply ends the application.
    YarvGame::EscapeModule::exitGame.Fill([] { SDKManager::ExitGame(); });
    YarvGame::Mirror::MirrorServices::crashReporterSetUserId.Fill(
        [](const std::string& userId) { engine::crash::CrashReportAgent::SetUserId(userId); });
    // The device's memory grade answers the bundle module's residency and delayed-removal questions; the
    // device keeps the frame's GPU family and scaled resolution.
    YarvGame::Device::InstallDevice();
    YarvGame::UiServices::SetDeviceResolution(std::make_shared<DeviceResolution>());
    YarvGame::Device::RegisterDisplayComponents();
    YarvGame::Device::RegisterDiagComponents();
    // A scene may carry the receiver the Android side sends its events to; it has no fields.
    engine::fields::Add<YarvGame::Platform::SDKEventController>(engine::ComponentRegistry::Default(),
                                                                "SDKEventController");
    YarvGame::StartUp::ControllerServices::screenOrientationControl.Fill(
        [](engine::SceneObject* root) { YarvGame::Device::ScreenOrientationControl::GetInst(root); });
    // The profiler measures the frame after every other module has run.
    LuaFramework::GameManager::ProvideModule("ZqProfiler", [] { return YarvGame::Device::DMProfiler::Shared(); });
    LuaFramework::LuaHelper::screenOrientationConfig.Fill([](bool enable, float interval, float sensitivity) {
        YarvGame::Device::ScreenOrientationControl::GetInst()->SetConfig(enable, interval, sensitivity);
    });
}

}  // namespace platform
