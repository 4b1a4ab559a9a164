#pragma once
// Start-up steps 4 and 5. Step 4 starts the resource and bundle modules with the locator step 3 built;
// step 5 asks the user to confirm a bundle update when one is needed, downloads it and preloads the
// bundles the login needs (configuration tables, shaders, scripts).
//
// Every completion here (the bundle module's start, the update prompt's OK, the end of a download, the
// end of a preload) arrives later, from outside the sub-step; each checks that the sub-step still exists
// and that no stop has begun before it moves the step on, so a stopped step never starts its next
// sub-step. A stop of the update or preload sub-step ends it at once; the download or preload itself runs
// on and its end is ignored. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "assets/bundle/AssetBundleDefine.h"
#include "assets/loader/AssetBundleLoader.h"
#include "assets/resource/ResourceModule.h"
#include "startup/framework/StartUpStep.h"

namespace YarvGame::AssetBundleModule {
class IAssetBundleLocator;
}

namespace YarvGame::StartUp {

class StartResourceSystem : public StartUpStep {};

class SubStepResourceSystem : public GuardedSubStep {
public:
    void Start() override;

    // The resource module's requests for a message box, for the rest of the run: Unknown and
    // NetworkError become the start-up box of the same kind with code 10502; anything else is dropped.
    static void OnResourceMessageOk(ResourceMessageType msg, std::function<void()> okCallBack);
    static void OnResourceMessageOkCancel(ResourceMessageType msg, std::function<void()> okCallBack,
                                          std::function<void()> cancelCallBack);

    AssetsNeedUpdateCallBack assetsNeedUpdateCallback;
    std::shared_ptr<AssetBundleModule::IAssetBundleLocator> assetBundleLocator;
};

class SubStepAssetsUpdate : public GuardedSubStep {
public:
    void Start() override;
    // Starts the confirmed download: level 0, or (bundles divided by level) the files of levels 0 to the
    // cached level. An empty list of the latter ends the sub-step as a finished download of group 0.
    void UpdateAssets();
    void OnAssetsUpdateEnd(int32_t downloadGroupID);
    engine::Routine Stop() override;

    AssetBundleModule::AssetBundleDefine::AssetsUpdateEndCallBack assetsUpdateEnd;
    AssetBundleModule::AssetBundleDefine::AssetsUpdateCallBack assetsUpdate;
    bool IsServerMaintenanceDuring = false;
};

// What step 5 preloads, and what runs when that is done (before the sub-step ends).
class AssetsPreload {
public:
    AssetBundleModule::AssetBundleLoader::BundlePreload bundlePreload;
    std::function<void()> preloadCallback;
};

class SubStepAssetsPreload : public GuardedSubStep {
public:
    void Start() override;
    engine::Routine Stop() override;

    std::shared_ptr<AssetsPreload> assetsPreload;
};

enum class AssetsUpdateStep : int32_t {
    None = 0,
    Start = 1,
    CheckAssetsUpdate = 2,
    AssetsUpdate = 3,
    PreloadResource = 4,
    End = 5,
    Stop = 6,
};

enum class AssetsUpdateStepState : int32_t { None = 0, Start = 1, Wait = 2, Pause = 3 };

std::string AssetsUpdateStepName(AssetsUpdateStep step);

// Step 5's work as one machine for an owner that polls it every frame (OnUpdate); the start-up sequence
// uses the sub-steps above instead. Completions that arrive after a new Start are ignored.
class AssetUpdate {
public:
    // A missing argument is logged and nothing starts.
    static void Start(std::shared_ptr<AssetsPreload> _assetsPreload,
                      AssetBundleModule::AssetBundleDefine::AssetsUpdateEndCallBack updateEndCallBack,
                      AssetBundleModule::AssetBundleDefine::AssetsUpdateCallBack updateCallBack,
                      StepEndCallBack callBack);
    // Raises engine::Exception "[Login.Step5]在<step>出现错误 ---> <cause>" (and pauses) when a step fails.
    static void OnUpdate();
    static void NextStep(AssetsUpdateStep step);
    static void PauseState() { nowState = AssetsUpdateStepState::Pause; }
    static void Continue() { nowState = AssetsUpdateStepState::Start; }
    static void ResetState() { nowState = AssetsUpdateStepState::Start; }
    static void OnStop() { forceStop = true; }
    static void OnAssetsUpdateEnd(int32_t downloadGroupID);
    // Back to the first state (tests, teardown).
    static void Reset();

    static inline AssetsUpdateStep nowStep = AssetsUpdateStep::None;
    static inline AssetsUpdateStepState nowState = AssetsUpdateStepState::None;
    static inline StepEndCallBack stepEndCallBack;
    static inline AssetBundleModule::AssetBundleDefine::AssetsUpdateEndCallBack assetsUpdateEnd;
    static inline AssetBundleModule::AssetBundleDefine::AssetsUpdateCallBack assetsUpdate;
    static inline std::shared_ptr<AssetsPreload> assetsPreload;
    static inline std::string clientVersionBefore;
    static inline bool forceStop = false;

private:
    static void CheckAssetsUpdate();
    static void StartDownload();
    static void StartPreload();
    // Bumped by every Start: a completion of an earlier run finds another generation and does nothing.
    static inline uint64_t generation_ = 0;
};

}  // namespace YarvGame::StartUp
