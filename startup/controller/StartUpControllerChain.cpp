// Steps 1 to 6 of the start-up chain: each end callback builds and starts the next step.

#include <memory>
#include <utility>

#include <fmt/format.h>

#include "assets/bundle/IAssetBundleLocator.h"
#include "assets/download/AssetBundleUpdater.h"
#include "engine/log/Log.h"
#include "engine/time/Time.h"
#include "foundation/client/Client.h"
#include "foundation/config/assets/ZQAssetBundleConfig.h"
#include "foundation/language/LanguageModule.h"
#include "engine/common/Format.h"
#include "host/frame/GameManager.h"
#include "startup/api/LuaHelper.h"
#include "startup/controller/StartUpController.h"
#include "startup/framework/StartUpModule.h"
#include "startup/panels/StartUpUIManager.h"
#include "startup/statistics/SubStepUploadStatistics.h"
#include "startup/statistics/YarvStatistics.h"
#include "startup/steps/LanguageSteps.h"
#include "startup/steps/LogoStep.h"
#include "startup/steps/ResourceSteps.h"
#include "startup/steps/VersionLocationAndUpdate.h"

namespace YarvGame::StartUp {

using namespace Version;

namespace {

void Activation(StatisticsEvents id) { YarvStatistics::LogActivation(id); }

// The event is logged when the sub-step's startCallback runs, not when the step is built. The id
// is captured by value, so one call of this helper serves exactly one event, and its place in the
// BindSubSteps list decides which work it follows.
std::shared_ptr<StartUpSubStep> Statistics(StatisticsEvents id) {
    auto sub = std::make_shared<SubStepUploadStatistics>();
    sub->startCallback = [id] { Activation(id); };
    return sub;
}

std::string SinceStartUp() { return fmt::format("{0}", engine::Time::realtimeSinceStartup()); }

}  // namespace

// The end callback, the logo callbacks and the sub-step list are all in place before the step goes
// to the module, because the module may use them from then on. The start event is logged just
// before that hand-over, an order the later steps keep too.
void StartUpController::BuildStep1() {
    auto step = std::make_shared<StepShowLogo>();
    // The step is shared and can outlive the component, so its callbacks hold a handle instead of
    // `this`. Get() is tested at each call, and a call that comes after the controller is gone
    // does nothing.
    engine::Handle<StartUpController> self(this);
    step->stepEndCallBack = EndCallback(&StartUpController::Step1End);
    auto logo = std::make_shared<SubStepShowLogo>();
    logo->showOneLogoCallBack = [self](int32_t id) {
        if (StartUpController* c = self.Get()) c->ShowOneLogo(id);
    };
    logo->alignBGCallBack = &StartUpController::LogoUIAlignBGCallBack;
    logo->customWaitCallBack = [] { return true; };
    step->BindSubSteps({logo});
    Activation(StatisticsEvents::DC_STEP1_SHOW_LOGO_START);
    StartUpModule::Step1_ShowLogo(step);
}

void StartUpController::Step1End() {
    Activation(StatisticsEvents::DC_STEP1_SHOW_LOGO_END);
    OutLog("step1 end");
    LuaFramework::GameManager::m_bOnClearCache = false;
    // The scene load is not awaited: step 2 is built and handed over in this same call, whether or
    // not the login scene has finished loading.
    StartRoutine(LoadLoginScene());
    auto step = std::make_shared<StartLanguageSystem1>();
    step->stepEndCallBack = EndCallback(&StartUpController::Step2End);
    auto language = std::make_shared<SubStepLanSystem1>();
    language->languageConfigGroup = languageConfigGroup;
    step->BindSubSteps({language});
    Activation(StatisticsEvents::DC_STEP2_LANGUAGE_SYSTEM1_START);
    StartUpModule::Step2_StartLanguageSystem1(step);
}

// The update panel is brought up before step 3 is built, so it is there when the version check and
// the downloads begin.
void StartUpController::Step2End() {
    Activation(StatisticsEvents::DC_STEP2_LANGUAGE_SYSTEM1_END);
    OutLog("step2 end:" + SinceStartUp());
    ShowResUpdateUI();
    auto step = std::make_shared<VersionLocationAndUpdate>();
    step->startChannel = std::to_string(Client::Channel());
    step->stepEndCallBack = EndCallback(&StartUpController::Step3End);

    auto check = std::make_shared<SubStepCheckVersion>();
    check->isABEncryption = CheckABEncryption();
    auto other = std::make_shared<SubStepDownloadOtherConfig>();
    other->configFileNames = otherConfigFileNames;
    auto bundle = std::make_shared<SubStepCheckBundleUpdate>();
    engine::Handle<StartUpController> self(this);
    bundle->bundleUpdateCallBack = [self](const std::string& url) {
        if (StartUpController* c = self.Get()) c->OnBundleNeedUpdate(url);
    };
    // Passed as a function and not as a value: the answer is worked out when the bundle check
    // asks. At this point none of step 3's downloads has begun, so a value taken here would be
    // from before them.
    bundle->checkClientVersionCallBack = [] { return CheckIsServerMaintenanceDuring(); };

    using E = StatisticsEvents;
    // The list is made of pairs, a piece of work and then the statistic for its finish. Keep a
    // pair together when inserting or moving one, or the finish event is reported at the wrong
    // point of the step. The bundle check stands last, behind the configuration downloads.
    step->BindSubSteps({check,
                        Statistics(E::DC_STEP3_CHECK_VERSION_FINISH),
                        std::make_shared<SubStepLoadWebServerURL>(),
                        Statistics(E::DC_STEP3_LOAD_WEB_SERVER_URL_FINISH),
                        std::make_shared<SubStepConnectWebServer>(),
                        Statistics(E::DC_STEP3_CONNECT_WEB_SERVER_FINISH),
                        std::make_shared<SubStepDownloadPackageConfig>(),
                        Statistics(E::DC_STEP3_DOWNLOAD_PACKAGE_CONFIG_FINISH),
                        std::make_shared<SubStepDownloadGroupConfig>(),
                        Statistics(E::DC_STEP3_DOWNLOAD_GROUP_CONFIG_FINISH),
                        std::make_shared<SubStepDownloadNoticeConfig>(),
                        Statistics(E::DC_STEP3_DOWNLOAD_NOTICE_CONFIG_FINISH),
                        std::make_shared<SubStepDownloadServerList>(),
                        Statistics(E::DC_STEP3_DOWNLOAD_SERVER_LIST_FINISH),
                        std::make_shared<SubStepDownloadWebConfig>(),
                        Statistics(E::DC_STEP3_DOWNLOAD_WEB_CONFIG_FINISH),
                        other,
                        Statistics(E::DC_STEP3_DOWNLOAD_OTHER_CONFIG_FINISH),
                        bundle,
                        Statistics(E::DC_STEP3_CHECK_BUNDLE_UPDATE_FINISH)});
    Activation(StatisticsEvents::DC_STEP3_LOCATION_UPDATE_START);
    StartUpModule::Step3_VersionLocation(step);
}

// Takes over what step 3 left in the statics of VersionLocationAndUpdate: the group and server
// addresses go to Client, the patch addresses and variants into the locator that step 4 will use.
// Step 4 itself is only built here; OnStep3EndShow starts it after the pause.
void StartUpController::Step3End() {
    Activation(StatisticsEvents::DC_STEP3_LOCATION_UPDATE_END);
    OutLog("step3 end:" + SinceStartUp());
    locatedGroup = VersionLocationAndUpdate::GetLocatedGroup();
    InitDebugConfig();
    Client::LocatedGroupName = locatedGroup;
    OutLog(fmt::format("step3 end:LocatedGroupName={0}", Client::LocatedGroupName));
    Client::FileServerUrls = VersionLocationAndUpdate::webServerUrls;
    // The address list is optional. value_or gives a copy that lives as long as the loop, and an
    // unset list becomes an empty one, so nothing is logged.
    for (const std::string& url : Client::FileServerUrls.value_or(std::vector<std::string>{}))
        OutLog(fmt::format("step3 end:FileServerUrls={0}", url));
    StartUpUIManager::Instance().SetButtonRestCacheIsShow(true);

    auto step = std::make_shared<StartResourceSystem>();
    step->stepEndCallBack = EndCallback(&StartUpController::Step4End);
    // A new locator replaces the previous one each time step 3 ends. It has to be assigned before
    // MakeResourceSystem runs, since that hands the member's current value to the sub-step.
    locator = std::make_shared<ZQAssetBundleLocator>();
    locator->SetConfig(assetBundleConfig);
    // One list serves as both download and client-version path. Missing patch addresses become an
    // empty list.
    std::vector<std::string> patchUrls = VersionLocationAndUpdate::GetPatchUrls().value_or(std::vector<std::string>{});
    locator->SetDownloadPath(patchUrls);
    locator->SetClientVersionPath(patchUrls);
    locator->SetIsServerMaintenanceDuring(CheckIsServerMaintenanceDuring());
    Language::LanguageModule& language = Language::LanguageModule::Instance();
    SetABVariants(*locator, VersionLocationAndUpdate::GetConfigType(), language.Variant(), language.VoVariant());

    step->BindSubSteps({MakeResourceSystem()});
    Activation(StatisticsEvents::DC_STEP4_RESOURCE_SYSTEM_START);
    StartUpUIManager::Instance().ChangeResUpdateUIState(UIResUpdateStateEnum::ConnectServerSucces);
    // This call takes a fraction, so 1 is a full bar, whereas m_ToPectValue counts in percent.
    SetProcessBarValue(1);
    StartRoutine(OnStep3EndShow(step));
}

// The step is taken by value so that the coroutine keeps it alive across the wait. The pass number
// is noted before the wait and compared after it: if it was 3 and a return to step 2 made it 4
// meanwhile, the routine ends and step 4 is not started from here.
engine::Routine StartUpController::OnStep3EndShow(std::shared_ptr<StartUpStep> step) {
    const int pass = pass_;
    co_await engine::WaitRealSeconds(kStepPause);
    if (PassEnded(pass)) co_return;
    // The bar is reset before the step starts, so that the reset cannot wipe out progress the step
    // reports.
    RestartBar(UIResUpdateStateEnum::LoadResource);
    StartUpModule::Step4_1_StartResourceSystem(step);
    if (!LuaFramework::LuaHelper::IsReviewMode()) StartUpUIManager::Instance().SetResUpdateReviewMode(false);
}

std::shared_ptr<StartUpSubStep> StartUpController::MakeResourceSystem() {
    auto resources = std::make_shared<SubStepResourceSystem>();
    engine::Handle<StartUpController> self(this);
    resources->assetsNeedUpdateCallback = [self](int64_t size, std::function<void()> ok) {
        if (StartUpController* c = self.Get()) c->OnAssetsNeedUpdate(size, std::move(ok));
    };
    resources->assetBundleLocator = locator;
    return resources;
}

std::shared_ptr<StartUpSubStep> StartUpController::MakeAssetsUpdate(bool maintenance) {
    engine::Handle<StartUpController> self(this);
    auto update = std::make_shared<SubStepAssetsUpdate>();
    update->assetsUpdate = std::function<void(int32_t, float, float, int64_t, int64_t)>(
        [self](int32_t group, float progress, float speed, int64_t now, int64_t total) {
            if (StartUpController* c = self.Get()) c->OnAssetsUpdate(group, progress, speed, now, total);
        });
    update->assetsUpdateEnd = std::function<void(int32_t)>([self](int32_t group) {
        if (StartUpController* c = self.Get()) c->OnAssetsUpdateEnd(group);
    });
    update->IsServerMaintenanceDuring = maintenance;
    return update;
}

// Without a bundle configuration the three bundle lists keep the values AssetsPreload gives them;
// the Lua filter and the end callback are set in either case. The end callback is what turns
// preloadAssetsOK true.
std::shared_ptr<StartUpSubStep> StartUpController::MakeAssetsPreload() {
    auto preload = std::make_shared<AssetsPreload>();
    if (assetBundleConfig) {
        preload->bundlePreload.Configs = assetBundleConfig->Configs;
        preload->bundlePreload.Shaders = assetBundleConfig->Shaders;
        preload->bundlePreload.Others = assetBundleConfig->Others;
    }
    preload->bundlePreload.MatchLuaPreload = &StartUpController::FilterLuaBundle;
    engine::Handle<StartUpController> self(this);
    preload->preloadCallback = [self] {
        if (StartUpController* c = self.Get()) c->OnPreloadAssetsEnd();
    };
    auto preloadStep = std::make_shared<SubStepAssetsPreload>();
    preloadStep->assetsPreload = std::move(preload);
    return preloadStep;
}

void StartUpController::Step4End() {
    Activation(StatisticsEvents::DC_STEP4_RESOURCE_SYSTEM_END);
    OutLog("step4 end:" + SinceStartUp());
    auto preloadStep = MakeAssetsPreload();
    Activation(StatisticsEvents::DC_DOWNLOAD_REQUEST);

    auto step = std::make_shared<StartUpStep>("AssetUpdate");
    step->stepEndCallBack = EndCallback(&StartUpController::Step5End);
    auto patchSize = std::make_shared<SubStepUploadStatistics>();
    // The size is read when this sub-step starts, not when the list is built. With no updater the
    // event still goes out, with patch_size 0; server_maintain is sent as 1 or 0.
    patchSize->startCallback = [] {
        Platform::AnalyticsProperties props = Platform::AnalyticsProperties::object();
        auto* updater = AssetBundleModule::AssetBundleUpdater::Get();
        props["patch_size"] = static_cast<int64_t>(updater ? updater->GetDownLoadPatchSize() : 0);
        props["server_maintain"] = static_cast<int32_t>(CheckIsServerMaintenanceDuring() ? 1 : 0);
        YarvStatistics::LogActivation(StatisticsEvents::DC_STEP5_ASSET_UPDATE_PATCH_SIZE, std::move(props));
    };
    // The size report stands before the update, so it tells what is about to be fetched. The
    // preload follows the update, so that it loads the bundles as updated.
    step->BindSubSteps({patchSize, MakeAssetsUpdate(CheckIsServerMaintenanceDuring()),
                        Statistics(StatisticsEvents::DC_STEP5_ASSET_UPDATE_FINISH), preloadStep,
                        Statistics(StatisticsEvents::DC_STEP5_ASSET_PRELOAD_FINISH)});
    OutLog("Step5_AssetsUpdate");
    Activation(StatisticsEvents::DC_STEP5_ASSET_UPDATE_SYSTEM_START);
    // The 90 is added to the accumulated target and is not an absolute position; RestartBar zeroed
    // that target and added 1 before step 4 started.
    UpdateProcessBar2PectValue(90, 1);
    StartUpModule::Step5_AssetsUpdate(step);
}

void StartUpController::Step5End() {
    Activation(StatisticsEvents::DC_STEP5_ASSET_UPDATE_SYSTEM_END);
    OutLog("step5 end:" + SinceStartUp());
    Activation(StatisticsEvents::DC_DOWNLOAD_FINISH);
    Activation(StatisticsEvents::DC_RESOURCE_INIT);
    auto step = std::make_shared<StartUpStep>("StartLanguageSystem2");
    step->stepEndCallBack = EndCallback(&StartUpController::Step6End);
    step->BindSubSteps({std::make_shared<SubStepLanSystem2>()});
    Activation(StatisticsEvents::DC_STEP6_LANGUAGE_SYSTEM2_START);
    StartUpUIManager::Instance().ChangeResUpdateUIState(UIResUpdateStateEnum::LoadResourceSucces);
    SetProcessBarValue(1);
    StartRoutine(OnStep5EndShow(step));
}

// Works as OnStep3EndShow does: the full bar stays up for the pause, and step 6 starts only if the
// pass is still the same.
engine::Routine StartUpController::OnStep5EndShow(std::shared_ptr<StartUpStep> step) {
    const int pass = pass_;
    co_await engine::WaitRealSeconds(kStepPause);
    if (PassEnded(pass)) co_return;
    RestartBar(UIResUpdateStateEnum::Decompression);
    StartUpModule::Step6_StartLanguageSystem2(step);
}

// The accumulated target must be cleared along with the visible bar. With a target of 91 left
// over, the 1 added here would lead to 92 instead of 1.
void StartUpController::RestartBar(UIResUpdateStateEnum state) {
    SetProcessBarValue(0);
    m_ToPectValue = 0;
    UpdateProcessBar2PectValue(1, 1);
    StartUpUIManager::Instance().ChangeResUpdateUIState(state);
}

// There is no pause and no RestartBar here: the bar is emptied and sent towards 90 directly, and
// the panel keeps the state it had in step 6. From here the chain goes on through the
// WaitPreloadOK routine instead of a step's end callback.
void StartUpController::Step6End() {
    Activation(StatisticsEvents::DC_STEP6_LANGUAGE_SYSTEM2_END);
    SetProcessBarValue(0);
    m_ToPectValue = 0;
    UpdateProcessBar2PectValue(90, 1);
    OutLog("step6 end:" + SinceStartUp());
    Activation(StatisticsEvents::DC_STEP7_LOGIN_PREPARE);
    CustomPreload();
    StartRoutine(WaitPreloadOK());
    // Logs both flags as they stand right after the wait was started, so false here only means
    // that a preload is still running.
    OutLog(engine::Format("Step6End preloadAssetsOK[{0}], preloadCustomOK[{1}]", preloadAssetsOK, preloadCustomOK));
}

// The number catches a return to step 2 that has already bumped pass_. The two flags also end a
// routine whose number still matches, while a logout is marked or the module is stopping.
bool StartUpController::PassEnded(int pass) const { return pass != pass_ || _isLogout || StartUpModule::IsStopping(); }

// The pass is fixed when the callback is made, so each step needs a fresh one. A callback made in
// pass 0 that fires after pass_ became 1 does nothing, which keeps a late step of the old pass
// from starting a second chain beside the new one. The handle is tested first because pass_ can be
// read only on a living controller.
StepEndCallBack StartUpController::EndCallback(void (StartUpController::*next)()) {
    engine::Handle<StartUpController> self(this);
    const int pass = pass_;
    return [self, next, pass] {
        StartUpController* c = self.Get();
        if (c && c->pass_ == pass) (c->*next)();
    };
}

}  // namespace YarvGame::StartUp
