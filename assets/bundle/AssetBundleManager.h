#pragma once
// The root of the bundle module: owns the file manager, the updater, the loader and the patch checker,
// initialises them in a fixed order and ticks them once per frame.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "assets/bundle/AssetBundleFileManager.h"
#include "assets/bundle/AssetBundleParts.h"
#include "assets/bundle/IAssetBundleLocator.h"
#include "engine/core/Component.h"
#include "engine/routine/Routine.h"
#include "engine/wiring/Slot.h"

namespace YarvGame::AssetBundleModule {

class AssetBundleManager : public engine::Component {
public:
    struct PartFactories {
        std::function<std::unique_ptr<IAssetBundleUpdaterPart>()> updater;
        std::function<std::unique_ptr<IAssetBundleLoaderPart>()> loader;
        std::function<std::unique_ptr<IAssetBundleCheckPatchPart>()> checkUpdatePatch;
    };
    // Installed once when the client is put together, before the module is first used. A slot without a
    // factory stays empty and is skipped by the tick.
    static void SetPartFactories(PartFactories factories);

    // The download-mode chooser: shows itself on the scene object it is given and calls exactly one of the
    // two actions. Filled by the chooser's own code; without it the module waits for ever in that mode.
    static inline engine::Slot<void(engine::SceneObject& host, std::function<void()> onOk,
                                    std::function<void()> onCancel, bool canCancel)>
        ShowDownloadModeChooser{"AssetBundleManager.ShowDownloadModeChooser", "yarv_startup_leveldownload"};

    static inline AssetBundleManager* instance = nullptr;
    static inline std::vector<std::string> luaDirs;
    static inline std::string configDir;
    static inline bool isLuaBundle = false;
    static inline bool IsNeedDownloadAssetBundle = false;
    static inline bool isInitOkAssetBundleMoudle = false;

    // The working parts, created on first use in the order file manager, updater, loader, patch checker.
    static AssetBundleFileManager& fileManager();
    static IAssetBundleUpdaterPart* updater();
    static IAssetBundleLoaderPart* loader();
    static IAssetBundleCheckPatchPart* checkUpdatePatch();

    static AssetBundleManager* GetInst() { return instance; }
    static void Initialize(std::shared_ptr<IAssetBundleLocator> locator, std::function<void()> initEndCallBack);
    static void WaitForInitAssetBundleModule(std::function<void()> initEndCallBack);
    static void EditorInitialize(std::vector<std::string> luaDirList, std::string configPath, bool luaBundleMode);
    // Stepped once per frame by its caller (a routine).
    static engine::Routine Reset();
    static bool IsEnableSimulate4GNetwork() { return false; }

    // One frame of the module: file manager, updater, bundle loads, asset loads, patch check.
    static void Tick();
    void Update() override { Tick(); }
    // The module keeps its state; only the pointer to a component that no longer exists is dropped.
    void OnDestroy() override {
        if (instance == this) instance = nullptr;
    }

    // The end of the process: drops the parts, the component and every flag, so the parts stop their
    // routines while the scheduler still exists, rather than in static destruction after it.
    static void Shutdown();
    // The same between tests (the game keeps the module for the process until it shuts down).
    static void DestroyForTests() { Shutdown(); }
};

}  // namespace YarvGame::AssetBundleModule
