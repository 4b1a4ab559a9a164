// The start-up controller's tool path: development tools start the client without logo, version location,
// web configuration, SDK and login, against a development bundle server.

#include <memory>
#include <string>
#include <vector>

#include "assets/bundle/IAssetBundleLocator.h"
#include "assets/resource/ResourceModule.h"
#include "engine/log/Log.h"
#include "engine/routine/Routine.h"
#include "foundation/config/assets/ZQAssetBundleConfig.h"
#include "host/frame/AppFacade.h"
#include "host/frame/GameManager.h"
#include "host/frame/Main.h"
#include "startup/controller/StartUpController.h"
#include "startup/framework/StartUpModule.h"
#include "engine/common/Format.h"
#include "startup/steps/LanguageSteps.h"
#include "startup/steps/ResourceSteps.h"

namespace YarvGame::StartUp {

// Keeps the three asset bundle variants for CustomInitGame, which reads them once while it sets up
// the locator; a call after that does not change the locator already made.
void StartUpController::SetUsedConfigOrVariants(const std::string& config, const std::string& lanaguage,
                                                const std::string& vo) {
    // A size of three is what marks the variants as chosen. After that an empty string counts as a
    // choice too: passing "" for vo gives the locator "", not the default "vocn".
    if (configOrVariants.empty()) configOrVariants.assign(3, std::string());
    configOrVariants[0] = config;
    configOrVariants[1] = lanaguage;
    configOrVariants[2] = vo;
    engine::Log::Warning("SetUsedConfigOrVariants:config=" + config + ",lanaguage=" + lanaguage + ",vo=" + vo);
}

// Starts the first language step, a routine that waits for the game manager, and then the resource
// step. From there the end callbacks carry the flow: Step4EndCustom updates and preloads assets,
// Step5EndCustom starts the second language step, and Step6EndCustom preloads and waits before the
// game manager is made.
void StartUpController::CustomInitGame() {
    // No built-in server: a tool build names its own, and without one nothing is downloaded from a guess.
    if (developmentBundleServer.empty()) {
        engine::Log::Error("[StartUpStepController]CustomInitGame: no development bundle server is set");
        return;
    }
    InitStartUpModule();

    auto language = std::make_shared<StartLanguageSystem1>();
    auto sub = std::make_shared<SubStepLanSystem1>();
    sub->languageConfigGroup = languageConfigGroup;
    language->BindSubSteps({sub});
    StartUpModule::Step2_StartLanguageSystem1(language);

    // Runs beside the steps below. What it waits for comes at the far end of the chain, when
    // WaitPreloadOKCustom creates the game manager.
    StartRoutine(WaitToGameManagerInitializedCustom());

    auto* asset = ResourceModule::LoadFromLocalRes<ZQAssetBundleConfigAsset>(ZQAssetBundleConfig::kResourceName);
    // Without the asset the configuration becomes null, and the locator is still made and given
    // that null.
    assetBundleConfig = asset ? asset->config : nullptr;

    auto step = std::make_shared<StartResourceSystem>();
    // Set before the step is handed over, because StartUpModule::StartStep wraps the callback it
    // finds and puts the wrapper in this field. Setting it later would push out the wrapper that
    // unregisters the step.
    step->stepEndCallBack = EndCallback(&StartUpController::Step4EndCustom);
    locator = std::make_shared<ZQAssetBundleLocator>();
    locator->SetConfig(assetBundleConfig);
    locator->SetDownloadPath({developmentBundleServer + "/ProjectZQ/assets"});
    locator->SetClientVersionPath({developmentBundleServer + "/ProjectZQ/client_version"});
    const bool chosen = configOrVariants.size() == 3;
    SetABVariants(*locator, chosen ? configOrVariants[0] : "main", chosen ? configOrVariants[1] : "cn",
                  chosen ? configOrVariants[2] : "vocn");
    step->BindSubSteps({MakeResourceSystem()});
    StartUpModule::Step4_1_StartResourceSystem(step);
}

void StartUpController::Step4EndCustom() {
    OutLog("Step4EndCustom end");
    auto step = std::make_shared<StartUpStep>("AssetUpdateCustom");
    step->stepEndCallBack = EndCallback(&StartUpController::Step5EndCustom);
    step->BindSubSteps({MakeAssetsUpdate(false), MakeAssetsPreload()});
    StartUpModule::Step5_AssetsUpdate(step);
}

void StartUpController::Step5EndCustom() {
    OutLog("step5 end");
    auto step = std::make_shared<StartUpStep>("StartLanguageSystem2Custom");
    step->stepEndCallBack = EndCallback(&StartUpController::Step6EndCustom);
    step->BindSubSteps({std::make_shared<SubStepLanSystem2>()});
    StartUpModule::Step6_StartLanguageSystem2(step);
}

void StartUpController::Step6EndCustom() {
    OutLog("step6 end");
    CustomPreload();
    StartRoutine(WaitPreloadOKCustom());
    // Shows the two flags as they stand right now, not the outcome of the wait.
    OutLog(engine::Format("Step6End preloadAssetsOK[{0}], preloadCustomOK[{1}]", preloadAssetsOK, preloadCustomOK));
}

// Waits for both preload flags, then creates the game manager, unless a logout or a newer pass
// came in between.
engine::Routine StartUpController::WaitPreloadOKCustom() {
    // Remembered to recognise a stale routine: if it starts with pass_ at 4 and finds 5 after the
    // wait, it ends without touching the flags.
    const int pass = pass_;
    engine::Handle<StartUpController> self(this);
    // Cleared before the wait, so that a logout from an earlier phase does not cancel this one.
    hasCallLogout = false;
    canUnload = false;
    {
        const std::function<bool()> ready =
            ReadyOrLogout([](const StartUpController& c) { return (c.preloadAssetsOK && c.preloadCustomOK); });
        co_await engine::WaitUntil(ready);
    }
    // The handle is tested first, since reading pass_ needs a living controller.
    if (!self || pass_ != pass) co_return;
    // Set ahead of the logout check, so the controller can be unloaded on either way out.
    canUnload = true;
    if (hasCallLogout) {
        hasCallLogout = false;
        co_return;
    }
    LuaFramework::Main::CreateGameManagerObj();
    if (auto* gm = LuaFramework::AppFacade::Instance().AddManager<LuaFramework::GameManager>("GameManager")) gm->Init();
}

// Same guards as WaitPreloadOKCustom, but waiting for the game manager to report itself
// initialised. It then runs the second language step again, this time without an end callback, so
// nothing follows from it.
engine::Routine StartUpController::WaitToGameManagerInitializedCustom() {
    const int pass = pass_;
    engine::Handle<StartUpController> self(this);
    hasCallLogout = false;
    canUnload = false;
    {
        const std::function<bool()> ready =
            ReadyOrLogout([](const StartUpController& c) { return LuaFramework::GameManager::initialize; });
        co_await engine::WaitUntil(ready);
    }
    if (!self || pass_ != pass) co_return;
    canUnload = true;
    if (hasCallLogout) {
        hasCallLogout = false;
        co_return;
    }
    auto step = std::make_shared<StartUpStep>("StartLanguageSystem2Custom");
    step->BindSubSteps({std::make_shared<SubStepLanSystem2>()});
    StartUpModule::Step6_StartLanguageSystem2(step);
}

}  // namespace YarvGame::StartUp
