#include "assets/install/Install.h"

#include "assets/bundle/AssetBundleManager.h"
#include "assets/leveldownload/ChangeDownloadModeGUI.h"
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
    YarvGame::AssetBundleModule::AssetBundleManager::ShowDownloadModeChooser.Fill(
        [](engine::SceneObject& host, std::function<void()> onOk, std::function<void()> onCancel, bool canCancel) {
            auto* chooser = host.AddComponent<YarvGame::AssetBundleModule::ChangeDownloadModeGUI>();
            if (chooser) chooser->SetAction(std::move(onOk), std::move(onCancel), canCancel);
        });
}

}  // namespace assets
