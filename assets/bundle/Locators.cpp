#include "assets/bundle/IAssetBundleLocator.h"

#include "engine/log/Log.h"

namespace YarvGame::AssetBundleModule {

IAssetBundleException* AbsAssetBundleLocator::ExceptionHandler() {
    if (!_expHandler && DefaultReceiverFactory) _expHandler = DefaultReceiverFactory();
    return _expHandler.get();
}

}  // namespace YarvGame::AssetBundleModule

namespace YarvGame {

float ZQAssetBundleLocator::DelayRemoveTime() {
    // Without a device rating installed delayed removal counts as enabled, for the rating's default time.
    return UsingDelayRemoveTime ? UsingDelayRemoveTime() : 15.0f;
}

bool ZQAssetBundleLocator::CacheAllAssetsForResident() {
    return !CacheAllAssetsForResidentQuery || CacheAllAssetsForResidentQuery();
}

AssetBundleModule::IAssetBundleException* ZQAssetBundleLocator::ExceptionHandler() {
    if (!_expHandler && GameReceiverFactory) _expHandler = GameReceiverFactory();
    return _expHandler.get();
}

void ZQAssetBundleLocator::OnResourceLoadError(const std::string& reason) { engine::Log::Error(reason); }

}  // namespace YarvGame
