/*
 * Prepares everything the start-up controller will look up by name, then creates it and attaches
 * the console output. Registrations come first so that the controller finds its panels, analytics
 * template and login scene. The settings are only read, and what is needed later is copied out of
 * them.
 */
#include "app/Boot.h"

#include <memory>

#include "app/ConsoleReporter.h"
#include "assets/resource/LocalResources.h"
#include "engine/analytics/AnalyticsSdk.h"
#include "engine/core/SceneObject.h"
#include "engine/scene/SceneManager.h"
#include "foundation/language/LanguageModule.h"
#include "startup/controller/StartUpController.h"
#include "startup/steps/UI_Logo_Ctrl.h"
#include "tools/camerarig/BuiltInCameraRig.h"
#include "tools/startuppanels/StartUpPanelTemplates.h"
#include "tools/uicanvas/BuiltInCanvas.h"

namespace app {

using YarvGame::StartUp::StartUpController;

void BootStartUp(const BootSettings& settings) {
    YarvGame::UI::BuiltInCanvas::Register();
    tools::BuiltInCameraRig::Register();
    YarvGame::LocalResources::Register(YarvGame::StartUp::UI_Logo_Ctrl::kPanelPath,
                                       YarvGame::StartUp::StartUpPanelTemplates::MakeLogoCanvas());
    YarvGame::StartUp::StartUpPanelTemplates::RegisterBuiltIn();
    engine::SceneObject* analytics =
        engine::SceneObject::CreateTemplate(engine::analytics::AnalyticsSettings::kTemplateName);
    // The id is set on the template before it is registered, so whoever loads it by name finds it
    // filled in.
    analytics->AddComponent<engine::analytics::AnalyticsSettings>()->appId = settings.analyticsAppId;
    YarvGame::LocalResources::Register(engine::analytics::AnalyticsSettings::kTemplateName, analytics);
    // An empty setting leaves the controller's own value in place.
    if (!settings.crashReportAppId.empty()) StartUpController::crashReportAppId = settings.crashReportAppId;
    // The login scene is built in code: its source adds a single root object.
    engine::SceneManager::Get().RegisterSource(StartUpController::kLoginScene, [](engine::Scene& scene) {
        engine::SceneManager::Get().CreateRoot(scene, "LoginRoot");
    });

    using namespace YarvGame::Language;
    std::shared_ptr<LanguageConfigGroup> group;
    if (settings.languages) {
        // Copied, so the group does not depend on the caller's settings staying alive.
        group = std::make_shared<LanguageConfigGroup>(*settings.languages);
    } else {
        // Without a package configuration, Chinese is the only language offered.
        group = std::make_shared<LanguageConfigGroup>();
        group->finalString = "FinalString";
        group->languageConfigs = {LanguageConfig{SystemLanguage::Chinese, "中文", "cn", "vo_cn", {}}};
    }
    StartUpController::CreateWithDownloads(group);
    InstallConsoleReporter();
}

}  // namespace app
