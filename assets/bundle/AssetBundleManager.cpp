/*
 * Keeps the bundle module's parts in one process-wide slot and drives them through static
 * functions, so the scene component only passes its frame on to Tick. The first access creates the
 * parts and clears the mode flags. Initialize then picks the download mode and starts the parts,
 * while isInitOkAssetBundleMoudle decides whether Tick does any work. Reset stops the work but
 * keeps the parts. Shutdown destroys them and forgets the factories, which must be installed again
 * before the next use.
 */
#include "assets/bundle/AssetBundleManager.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"

using engine::Log;

namespace YarvGame::AssetBundleModule {
namespace {

// Members are destroyed in reverse order, so the file manager, which the other parts build on,
// goes last.
struct Parts {
    std::unique_ptr<AssetBundleFileManager> fileManager;
    std::unique_ptr<IAssetBundleUpdaterPart> updater;
    std::unique_ptr<IAssetBundleLoaderPart> loader;
    std::unique_ptr<IAssetBundleCheckPatchPart> checkUpdatePatch;
};

AssetBundleManager::PartFactories& factories() {
    static AssetBundleManager::PartFactories f;
    return f;
}

std::unique_ptr<Parts>& partsSlot() {
    static std::unique_ptr<Parts> p;
    return p;
}

// The slot is filled before the factories run, so a factory that asks for fileManager() gets the
// finished one instead of starting a second creation.
Parts& parts() {
    auto& slot = partsSlot();
    if (!slot) {
        slot = std::make_unique<Parts>();
        slot->fileManager = std::make_unique<AssetBundleFileManager>();
        if (factories().updater) slot->updater = factories().updater();
        if (factories().loader) slot->loader = factories().loader();
        if (factories().checkUpdatePatch) slot->checkUpdatePatch = factories().checkUpdatePatch();
        AssetBundleManager::isLuaBundle = false;
        AssetBundleManager::IsNeedDownloadAssetBundle = false;
        AssetBundleManager::isInitOkAssetBundleMoudle = false;
        // The component dies with the world; the parts live on (they are the process's), but a reset
        // world must not keep a pointer to a destroyed component.
        engine::World::RegisterReset("AssetBundleManager", [] { AssetBundleManager::instance = nullptr; });
    }
    return *slot;
}

}  // namespace

// Factories are read only while the parts are being created; a later change does not touch parts
// that already exist.
void AssetBundleManager::SetPartFactories(PartFactories f) { factories() = std::move(f); }

AssetBundleFileManager& AssetBundleManager::fileManager() { return *parts().fileManager; }
IAssetBundleUpdaterPart* AssetBundleManager::updater() { return parts().updater.get(); }
IAssetBundleLoaderPart* AssetBundleManager::loader() { return parts().loader.get(); }
IAssetBundleCheckPatchPart* AssetBundleManager::checkUpdatePatch() { return parts().checkUpdatePatch.get(); }

void AssetBundleManager::Initialize(std::shared_ptr<IAssetBundleLocator> locator,
                                    std::function<void()> initEndCallBack) {
    // Must come first: creating the parts clears the mode flags, which would undo the values set
    // below if it happened later.
    parts();
    if (!instance) {
        auto* object = engine::SceneObject::Create("AssetBundleManager");
        instance = object->AddComponent<AssetBundleManager>();
        engine::DontDestroyOnLoad(object);
        Log::Info("[AssetBundleManager.Initialize]Initialize instance");
    }
    Locator::SetInst(locator);
    // Shuts the tick until a mode is settled. Without a locator or configuration it stays shut and
    // the callback is not run.
    isInitOkAssetBundleMoudle = false;
    if (!locator || !locator->Config()) {
        Log::Error("[AssetBundleManager.Initialize]no locator or no bundle configuration");
        return;
    }
    switch (locator->Config()->selectDownloadMode) {
        case DownloadABMode::DontDownloadAB:
            IsNeedDownloadAssetBundle = false;
            isInitOkAssetBundleMoudle = true;
            WaitForInitAssetBundleModule(std::move(initEndCallBack));
            Log::Info("[AssetBundleFileManager]不需要新下载模式，使用包内的ab资源");
            break;
        case DownloadABMode::DownloadABNoUI:
            IsNeedDownloadAssetBundle = true;
            isInitOkAssetBundleMoudle = true;
            WaitForInitAssetBundleModule(std::move(initEndCallBack));
            Log::Info("[AssetBundleFileManager]自动更新下载模式");
            break;
        case DownloadABMode::DownloadABWithUI: {
            auto* host = engine::SceneObject::Create("ChangeDownloadModeGUI");
            // Copies the callback instead of moving it, because both the OK and the cancel action
            // hold this lambda. The download flag is set before the parts initialise, so they can
            // already read the choice.
            auto choose = [initEndCallBack](bool download) {
                IsNeedDownloadAssetBundle = download;
                WaitForInitAssetBundleModule(initEndCallBack);
                isInitOkAssetBundleMoudle = true;
                Log::Info(download ? "[AssetBundleFileManager]选择更新下载模式"
                                   : "[AssetBundleFileManager]取消选择更新下载模式");
            };
            if (ShowDownloadModeChooser)
                ShowDownloadModeChooser(
                    *host, [choose] { choose(true); }, [choose] { choose(false); }, true);
            else
                Log::Error("[AssetBundleManager.Initialize]no download-mode chooser installed; the module waits");
            break;
        }
        default: break;
    }
}

// Only the file manager receives the callback; the loader and the updater are initialised straight
// after it, without waiting for that callback.
void AssetBundleManager::WaitForInitAssetBundleModule(std::function<void()> initEndCallBack) {
    fileManager().Initialize(std::move(initEndCallBack));
    if (auto* l = loader()) l->Initialize();
    if (auto* u = updater()) u->Initialize();
}

void AssetBundleManager::EditorInitialize(std::vector<std::string> luaDirList, std::string configPath,
                                          bool luaBundleMode) {
    luaDirs = std::move(luaDirList);
    configDir = std::move(configPath);
    isLuaBundle = luaBundleMode;
}

// The tick flag is left alone, so Tick can go on advancing pending loads while this routine waits
// for them. The loader is fetched anew after each frame, since the parts may have been dropped
// meanwhile. The locator goes last, so loads that are still finishing keep their configuration.
engine::Routine AssetBundleManager::Reset() {
    fileManager().Stop();
    if (auto* u = updater()) u->Stop();
    if (auto* p = checkUpdatePatch()) p->Stop();
    while (loader() && loader()->IsLoadingAB()) co_await engine::NextFrame();
    if (auto* l = loader()) l->Reset();
    Locator::SetInst(nullptr);
}

void AssetBundleManager::Tick() {
    if (!isInitOkAssetBundleMoudle) return;
    fileManager().OnUpdate();
    if (auto* u = updater()) u->OnUpdate();
    if (auto* l = loader()) {
        l->UpdateAssetBundleLoad();
        l->UpdateAssetLoad();
    }
    if (auto* p = checkUpdatePatch()) p->OnUpdate();
}

void AssetBundleManager::Shutdown() {
    if (instance) engine::DestroyImmediate(instance->sceneObject());
    instance = nullptr;
    // The parts go before the locator is cleared, so their destructors can still reach it.
    partsSlot().reset();
    factories() = {};
    Locator::SetInst(nullptr);
    luaDirs.clear();
    configDir.clear();
    isLuaBundle = IsNeedDownloadAssetBundle = isInitOkAssetBundleMoudle = false;
    ShowDownloadModeChooser.Clear();
    AssetBundleFileManager::ResetPaths();
}

}  // namespace YarvGame::AssetBundleModule
