/*
 * Registers how the bundle module's parts and its download exception receivers are built.
 */
#include "assets/module/BundleModuleAssembly.h"

#include <memory>

#include "assets/bundle/AssetBundleManager.h"
#include "assets/download/AssetBundleUpdater.h"
#include "assets/exception/AssetBundleExceptionReceiver.h"
#include "assets/loader/AssetBundleLoader.h"
#include "assets/patch/AssetBundleCheckPatchUpdate.h"

namespace YarvGame::AssetBundleModule {

void InstallBundleModuleParts() {
    // The lambdas must keep the order updater, loader, patch checker. They build a part only when
    // called, so nothing is constructed here.
    AssetBundleManager::SetPartFactories({
        [] { return std::make_unique<AssetBundleUpdater>(); },
        [] { return std::make_unique<AssetBundleLoader>(); },
        [] { return std::make_unique<AssetBundleCheckPatchUpdate>(); },
    });
    DownLoadExceptionReceiver::InstallFactories();
}

}  // namespace YarvGame::AssetBundleModule
