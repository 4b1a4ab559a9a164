// What the scripts see of the start-up controller, and the small forwards only they use.

#include "assets/bundle/IAssetBundleLocator.h"
#include "engine/script/LuaClass.h"
#include "foundation/config/assets/ZQAssetBundleConfig.h"
#include "foundation/language/LanguageModule.h"
#include "proto/Packet.pb.h"
#include "startup/controller/StartUpController.h"
#include "startup/panels/StartUpUIManager.h"
#include "startup/statistics/YarvStatistics.h"
#include "startup/steps/NoticeConfig.h"
#include "startup/steps/VersionLocationAndUpdate.h"

namespace YarvGame::StartUp {

// Takes effect just when a locator exists: a call made before that does nothing and the list is
// not kept for later. CustomInitGame builds a new locator and sets its own paths, so a script that
// wants other paths has to call this after it.
void StartUpController::SetLocatorDownloadPathInfo(const std::vector<std::string>& paths) {
    if (locator) locator->SetDownloadPath(paths);
}

// Follows the same rule as the download paths and is set apart from them, so moving to another
// server takes both calls. CustomInitGame pairs them the same way, with one list ending in
// /ProjectZQ/assets and the other in /ProjectZQ/client_version.
void StartUpController::SetLocatorClientVersionPathInfo(const std::vector<std::string>& paths) {
    if (locator) locator->SetClientVersionPath(paths);
}

}  // namespace YarvGame::StartUp

// The quoted names are what scripts look up, so a C++ method can be renamed freely while a changed
// string breaks its callers. Lambdas stand where the work belongs to a static function or to the
// UI manager; they take the controller and ignore it, which lets scripts reach everything through
// one object.
YARV_LUA_PUBLISH(StartUpController) {
    using YarvGame::StartUp::StartUpController;
    using YarvGame::StartUp::StartUpUIManager;
    using Version = YarvGame::StartUp::Version::VersionLocationAndUpdate;
    // Scripts get the controller from the static Instance property and call the rest on it. A
    // property given one lambda has a getter and no setter, as with IsPreloadAssetsOK.
    engine::LuaClass<StartUpController>("StartUpController")
        .Method("OnBtnAccountLoginClick", &StartUpController::OnBtnAccountLoginClick)
        .Method("OnBtnGameLogin", &StartUpController::OnBtnGameLogin)
        .Method("OnBtnQuitQueueClick", &StartUpController::OnBtnQuitQueueClick)
        .Method("JumpToStep2", &StartUpController::JumpToStep2)
        .Method("IsInternalMode", [](StartUpController&) { return Version::IsInternalLoginMode(); })
        .Method("CloseStartUpUI", [](StartUpController&) { StartUpUIManager::Instance().CloseStartUpUI(); })
        .Method(
            "ShowLoginServerNotice",
            [](StartUpController&, bool isManual) {
                StartUpUIManager::Instance().ShowLoginServerNotice(isManual);
                // Logged for manual and automatic notices alike, and after the show call, so a
                // show that throws leaves no entry.
                YarvGame::StartUp::YarvStatistics::LogActivation(YarvGame::StartUp::StatisticsEvents::DC_NOTICE_POP);
            })
        .Method(
            "CheckLoginServerNoticeExist",
            [](StartUpController&) {
                // True when the login notice has content. ShowLoginServerNotice above does not ask
                // this itself, so a script that wants no empty notice checks here first.
                return !YarvGame::StartUp::NoticeConfig::GetNoticeByType(YarvGame::StartUp::NoticeInfoType::LoginNotice)
                            .empty();
            })
        .Method("GetServerList", [](StartUpController&) { return Version::GetServerList(); })
        .Method("SetLoginUIInitialized",
                [](StartUpController&, bool value) { StartUpUIManager::Instance().loginUIInitialized = value; })
        .Method("ResetCache", &StartUpController::ResetCache)
        .Method("Logout", &StartUpController::Logout)
        .Method("SwitchAccount", &StartUpController::SwitchAccount)
        .Method("ContinueRelogin", &StartUpController::ContinueRelogin)
        .Method("SetPreloadState", &StartUpController::SetPreloadState)
        .Method("CustomPreloadPrefab", &StartUpController::CustomPreloadPrefab)
        .Method("CustomInitGame", &StartUpController::CustomInitGame)
        .Method("CanUnload", [](StartUpController& c) { return c.CanUnload(); })
        .Method("GetCurrentProcessBarValue", &StartUpController::GetCurrentProcessBarValue)
        .Method("SetProcessBarValue", &StartUpController::SetProcessBarValue)
        .Method("SetProcessBarValueTween", &StartUpController::SetProcessBarValueTween)
        .Method("OnPlayerLogin", &StartUpController::OnPlayerLogin)
        .Method("OnRoleCreate", &StartUpController::OnRoleCreate)
        .Method("OnSDKLoginRetryClick", &StartUpController::OnSDKLoginRetryClick)
        .Method("SetLocatorDownloadPathInfo", &StartUpController::SetLocatorDownloadPathInfo)
        .Method("SetLocatorClientVersionPathInfo", &StartUpController::SetLocatorClientVersionPathInfo)
        .StaticProperty("Instance", [] { return StartUpController::Instance(); })
        .Property("IsPreloadAssetsOK", [](StartUpController& c) { return c.IsPreloadAssetsOK(); })
        .Property("GameAwakeTime", [](StartUpController& c) { return c.GameAwakeTime(); })
        .Property("DebugFilePath", [](StartUpController& c) { return c.DebugFilePath(); })
        // A script's object is copied in: the controller keeps configurations it owns.
        .Property(
            "languageConfigGroup", [](StartUpController& c) { return c.languageConfigGroup; },
            [](StartUpController& c, const YarvGame::Language::LanguageConfigGroup* group) {
                // Null clears the group. Each assignment makes a new object, and CustomInitGame
                // hands the current one to its first language sub-step, so a script sets it before
                // that call.
                c.languageConfigGroup =
                    group ? std::make_shared<const YarvGame::Language::LanguageConfigGroup>(*group) : nullptr;
            })
        .Property(
            "assetBundleConfig", [](StartUpController& c) { return c.assetBundleConfig; },
            [](StartUpController& c, const YarvGame::ZQAssetBundleConfig* config) {
                // Null clears the configuration. CustomInitGame replaces whatever was set here
                // with the one from the local resources, and this setter does not pass a later
                // value on to the locator.
                c.assetBundleConfig = config ? std::make_shared<YarvGame::ZQAssetBundleConfig>(*config) : nullptr;
            })
        .Field("isSkillEditor", &StartUpController::isSkillEditor)
        .StaticProperty(
            "debugFileName", [] { return StartUpController::debugFileName; },
            [](const std::string& name) { StartUpController::debugFileName = name; });
}
