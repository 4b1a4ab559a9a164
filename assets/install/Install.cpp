#include "assets/install/Install.h"

#include "assets/module/BundleModuleAssembly.h"
#include "assets/resource/AssetBundleExtManager.h"
#include "assets/resource/LoaderBridge.h"
#include "assets/resource/ResourceConfigSource.h"

namespace assets {

void Install() {
    YarvGame::AssetBundleModule::InstallBundleModuleParts();
    YarvGame::AssetBundleExtManager::ProvideManagerSlot();
    // The resource module and the delayed-removal watcher keep the bridge.
    YarvGame::LoaderBridge::Install();
    YarvGame::ResourceConfigSource::Install();
}

}  // namespace assets
