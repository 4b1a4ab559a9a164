#include "assets/resource/SyncLoadMgr.h"

#include "assets/loader/AssetBundleLoader.h"
#include "engine/log/Log.h"

namespace YarvGame {

using AssetBundleModule::AssetBundleLoader;

SyncLoadMgr& SyncLoadMgr::Inst() {
    if (!instance_) instance_ = std::make_unique<SyncLoadMgr>();
    return *instance_;
}

void SyncLoadMgr::Destroy() { instance_.reset(); }

engine::Object* SyncLoadMgr::LoadSync(const std::string& assetName, engine::AssetKind kind) {
    AssetBundleLoader* loader = AssetBundleLoader::Get();
    std::string bundle;
    engine::Object* asset = nullptr;
    if (loader) {
        bundle = loader->GetBundleName(assetName, kind).value_or("");
        asset = loader->LoadAssetSync(assetName, bundle, kind);
    }
    if (!asset) engine::Log::ErrorF("[SyncLoadMgr] 加载资源失败，asset：{}，bundle：{}", assetName, bundle);
    return asset;
}

void SyncLoadMgr::Release(const std::string& assetName, engine::AssetKind kind) {
    AssetBundleLoader* loader = AssetBundleLoader::Get();
    std::optional<std::string> bundle = loader ? loader->GetBundleName(assetName, kind) : std::nullopt;
    if (!bundle) {
        engine::Log::ErrorF("[SyncLoadMgr] 找不到{}[{}]所属的AB包名", engine::KindName(kind), assetName);
        return;
    }
    loader->ReleaseResource(*bundle, "", false);
}

}  // namespace YarvGame
