/*
 * Connects hooks declared by the battle, Lua, audio, SDK, device and mirror code to the start-up
 * flow, and registers the panel templates and components. The lambdas capture nothing and look up
 * the controller, web configuration or message box when they are called, so installing needs none
 * of these to exist, and a controller made later is found by the next call. Where a hook tests for
 * a missing target, it drops the call, logs an error or returns a neutral value such as 0, false
 * or an empty string.
 */
#include "startup/install/InstallStartUp.h"
#include "devscenes/battle/BattleServices.h"

#include "actor/factory/ActorFactory.h"
#include "assets/exception/AssetBundleExceptionReceiver.h"
#include "assets/resource/YarvPrefabPool.h"
#include "audio/manager/IAudioAssets.h"
#include "engine/assets/FieldSetters.h"
#include "engine/common/Exceptions.h"
#include "engine/log/Log.h"
#include "engine/time/Time.h"
#include "host/download/DownloadManager.h"
#include "startup/api/LuaHelper.h"
#include "host/frame/FrameServices.h"
#include "host/mirror/Mirror.h"
#include "platform/diag/ExceptionCapture.h"
#include "platform/sdk/SDKManager.h"
#include "platform/sdkdata/YarvData.h"
#include "proto/Packet.pb.h"
#include "scene/escape/EscapeModule.h"
#include "platform/analytics/ThinkingBridging.h"
#include "startup/controller/StartUpController.h"
#include "startup/framework/StartUpModule.h"
#include "startup/imagedownload/TextImageDownloader.h"
#include "startup/leveldownload/ChangeDownloadModeGUI.h"
#include "startup/panels/LoadingComponents.h"
#include "startup/panels/PanelServices.h"
#include "startup/panels/UI_MessageBox.h"
#include "startup/steps/NoticeConfig.h"
#include "startup/steps/WebConfigFiles.h"
#include "tools/startuppanels/StartUpPanelTemplates.h"

namespace YarvGame::StartUp {

namespace {

void InstallPanels() {
    StartUpPanelTemplates::RegisterBuiltIn();
    // Called without an argument, so it fills the default component registry, the same one the two
    // entries below go into.
    Network::RegisterImageDownloadComponents();
    // The loading screen and the server-option entries sit on panel templates; neither authors a field.
    engine::fields::Add<UI_Loading_Update>(engine::ComponentRegistry::Default(), "UI_Loading_Update");
    engine::fields::Add<UILoginServerOption>(engine::ComponentRegistry::Default(), "UILoginServerOption");
    // The back key goes to a box that is showing, and its own quit asks with one.
    EscapeModule::messageBoxIsShowing.Fill([] { return UI_MessageBox_Manager::IsShowing(); });
    EscapeModule::messageBoxEscape.Fill([] { UI_MessageBox_Manager::GetInst()->OnEscapeClick(); });
    // `onOk` goes in as it is, while the cancel and close answers carry no action of the caller's.
    EscapeModule::showQuitBox.Fill([](const std::string& title, const std::string& text, std::function<void()> onOk) {
        UI_MessageBox_Manager::GetInst()->ShowMessageBox_OKCancel(title, text, std::move(onOk),
                                                                  UI_MessageBox_Manager::CloseThen(nullptr),
                                                                  UI_MessageBox_Manager::CloseThen(nullptr), {});
    });
    StartUpMessageBox::isSilent.Fill([] { return UI_MessageBox_Manager::IsSilent(); });
    // The OK and cancel actions are wrapped by CloseThen, but `onClose` is passed bare.
    LuaFramework::DownloadManager::ShowMessageBox.Fill([](const LuaFramework::DownloadManager::RetryPrompt& prompt) {
        UI_MessageBox_Manager::GetInst()->ShowMessageBox_OKCancel(
            prompt.title, prompt.text, UI_MessageBox_Manager::CloseThen(prompt.onOk),
            UI_MessageBox_Manager::CloseThen(prompt.onCancel), prompt.onClose, {});
    });
}

}  // namespace

void InstallStartUp() {
    Battle::BattleServices::setUsedConfigOrVariants.Fill(
        [](const std::string& config, const std::string& language, const std::string& voice) {
            // The controller is found through the scene object's name, so renaming "StartUp" in
            // the scene cuts this link. Without the object or its component the choice is dropped
            // with no log line.
            engine::SceneObject* startUp = engine::SceneObject::Find("StartUp");
            auto* controller = startUp ? startUp->GetComponent<StartUpController>() : nullptr;
            if (controller) controller->SetUsedConfigOrVariants(config, language, voice);
        });
    LuaFramework::FrameServices::startUpLogout.Fill([] {
        // Logout raises InvalidOperationException before StartUpModule::Init has run. Catching it
        // here turns a logout asked for too early into a log entry instead of an error in the
        // caller. Only what is raised during the call itself is caught.
        try {
            StartUpModule::Logout();
        } catch (const std::exception& e) {
            engine::Log::Exception(engine::DescribeException(e));
        }
    });
    StartUpMessageBox::messageOkCallBack.Fill([](int32_t messageType, int32_t code, std::function<void()> onOk) {
        // The copy keeps the callable alive for the whole call, even if Init stores another one
        // while the box is being opened.
        MessageOkCallBack box = StartUpModule::messageOkCallBack;
        if (!box) {
            engine::Log::Error("[StartUpModule] no message box is set up yet; the box for code " +
                               std::to_string(code) + " is not shown");
            // `onOk` is dropped here and never runs, so a caller must not count on an answer.
            return;
        }
        // MessageType has a fixed int32_t base, so a number without an enumerator is still a valid
        // value: 20 arrives as SDKLoginError, 7 arrives as a plain 7.
        box(static_cast<MessageType>(messageType), code, std::move(onOk));
    });
    InstallPanels();
    Audio::AudioAssets::PreloadAssetsOK.Fill([] {
        StartUpController* controller = StartUpController::Instance();
        // Reads as "not ready" for as long as there is no controller.
        return controller && controller->IsPreloadAssetsOK();
    });
    PanelServices::ForceUpdateNotice.Fill([]() -> std::optional<ForceUpdateNoticeText> {
        const auto notices = NoticeConfig::GetNoticeByType(NoticeInfoType::ForceUpdateNotice);
        // No notice gives an empty optional, which the panel can tell from a notice whose texts
        // are blank. With several notices only the first is used.
        if (notices.empty()) return std::nullopt;
        return ForceUpdateNoticeText{notices.front().title, notices.front().content, notices.front().btn_text};
    });
    Device::YarvExceptionCapture::exceptionSwitch.Fill([] {
        const std::shared_ptr<WebConfig> config = WebConfig::Instance();
        // The switch reads 0 until a web configuration exists.
        return config ? config->exception_switch : 0;
    });
    Platform::SDKServices::webChannels.Fill([] {
        std::vector<Platform::WebChannel> channels;
        for (const WebConfig::Channel& c : WebConfig::Instance()->channels)
            channels.push_back({c.sdk_id, c.channel_id, c.pay_callback_url});
        return channels;
    });
    PanelServices::ResetCache.Fill([] {
        if (StartUpController* controller = StartUpController::Instance()) controller->ResetCache();
    });
    Platform::ThinkingBridging::gameAwakeTime.Fill([]() -> int64_t {
        StartUpController* controller = StartUpController::Instance();
        // Without a controller this is the current time, so two early calls can give different
        // values; the value comes from the controller once there is one.
        return controller ? controller->GameAwakeTime() : engine::Time::UtcNowMilliseconds();
    });
    Platform::SDKServices::onSDKLoginComplete.Fill([](bool success, const Platform::YarvData* message) {
        // A login result that arrives without a controller is not kept for one made later.
        if (StartUpController* controller = StartUpController::Instance())
            controller->OnSDKLoginComplete(success, message);
    });
    Mirror::MirrorServices::startUpOnPlayerLogin.Fill([](const Packet::PlayerBaseInfoSync& message) {
        if (StartUpController* controller = StartUpController::Instance()) controller->OnPlayerLogin(message);
    });
    LuaFramework::LuaHelper::setLocatorDownloadPathInfo.Fill([](const std::vector<std::string>& urls) {
        // The list is not stored here: given before the controller exists, it is lost and has to
        // be set again.
        if (StartUpController* controller = StartUpController::Instance()) controller->SetLocatorDownloadPathInfo(urls);
    });
    LuaFramework::LuaHelper::setLocatorClientVersionPathInfo.Fill([](const std::vector<std::string>& urls) {
        if (StartUpController* controller = StartUpController::Instance())
            controller->SetLocatorClientVersionPathInfo(urls);
    });
    LuaFramework::LuaHelper::debugFilePath.Fill([]() -> std::string {
        StartUpController* controller = StartUpController::Instance();
        return controller ? controller->DebugFilePath() : std::string();
    });
    YarvGame::YarvPrefabPool::traceback.Fill([] { LuaFramework::LuaHelper::LuaTraceback(); });
    YarvGame::Actor::ActorFactory::traceback.Fill([] { LuaFramework::LuaHelper::LuaTraceback(); });
    // Runs at once, unlike the lambdas above, which wait for their hook to be called.
    YarvGame::AssetBundleModule::ChangeDownloadModeGUI::InstallChooser();
}

}  // namespace YarvGame::StartUp
