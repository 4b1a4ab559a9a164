#pragma once
// One open bundle (LoadedAB) with its referrers and asset cache, one bundle being opened (AssetBundleLoad) and
// one pending asset request inside an open bundle (AssetLoad).

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "assets/bundle/AssetBundleDefine.h"
#include "assets/bundle/AssetBundleOpenRule.h"
#include "assets/loader/RefCounter.h"
#include "engine/assets/AssetBundle.h"
#include "engine/assets/AssetTypes.h"

namespace YarvGame::AssetBundleModule {

class AssetBundleLoader;

// A callback holder from a lambda (the holder takes a function object, which a lambda first has to become).
template <class Chain, class F>
Chain MakeChain(F&& f) {
    return Chain(typename Chain::Fn(std::forward<F>(f)));
}

class LoadedAB {
public:
    LoadedAB(AssetBundleLoader& loader, std::shared_ptr<engine::AssetBundle> bundle, const std::string& referrer,
             LoadedABType type);
    ~LoadedAB();
    LoadedAB(const LoadedAB&) = delete;
    LoadedAB& operator=(const LoadedAB&) = delete;

    // ---- referrers ----
    void AddDependenciesBy(const std::string& key);
    // True when the key left the referrers (the record may have been closed by the call).
    bool RemoveDependenciesBy(const std::string& key);
    void RemoveRootReference();
    bool IsNoDependenciesBy() const { return m_kDependenciesBy.KeyCount() == 0; }
    void UnloadDependencies();
    // Closes the bundle; with UnloadMode its loaded assets are destroyed too.
    void Unload();
    // Self is the newer record of the same bundle: takes over the older one's cache and referrers.
    void Merge(LoadedAB& other);

    // ---- assets ----
    engine::Object* GetAsset(const std::string& asset, std::optional<engine::AssetKind> kind);
    // A new pending request, or null when the callback was answered from the cache.
    std::unique_ptr<class AssetLoad> GetAssetAsync(const std::string& asset,
                                                   AssetBundleDefine::AssetLoadCallBack callback,
                                                   std::optional<engine::AssetKind> kind);
    void CacheAllAssets();
    void CacheAsset(const std::string& asset, engine::Object* object);
    void TryCacheAsset(const std::string& asset, engine::Object* object);
    void UnloadAsset(const std::string& asset);
    engine::Object* CachedAsset(const std::string& lowerName) const;
    size_t CachedCount() const { return m_kObjects.size(); }

    // The bundle's own loads: every object of that (lower-case) name, of the kind when given; the objects are
    // made once and kept until the bundle closes. Empty name: every asset (of the kind).
    std::vector<engine::Object*> LoadFromBundle(const std::string& lowerName, std::optional<engine::AssetKind> kind);

    bool IsStreamedSceneBundle() const;
    const RefCounter& Referrers() const { return m_kDependenciesBy; }

    std::string name;
    LoadedABType Type;
    float DelayRemoveTime = 0;
    bool UnloadMode = true;
    bool UnloadNextTime = false;
    bool m_bUsable = false;
    std::shared_ptr<engine::AssetBundle> m_kBundle;

private:
    AssetBundleLoader& loader_;
    std::unordered_map<std::string, engine::Object*> m_kObjects;
    RefCounter m_kDependenciesBy;
    std::map<size_t, std::unique_ptr<engine::Asset>> loaded_;  // by index of the bundle's entry
};

class AssetBundleLoad {
public:
    AssetBundleLoad(AssetBundleLoader& loader, std::string bundle, std::string referrer, LoadedABType type,
                    AssetBundleDefine::AssetBundleLoadCallBack callback);
    void AddCallBack(AssetBundleDefine::AssetBundleLoadCallBack callback) { m_kCallBack += callback; }
    bool IsDone() const { return m_Operation && m_Operation->isDone(); }
    void ForceComplete();
    // The chained callback; record is null when the bundle could not be opened.
    AssetBundleDefine::AssetBundleLoadCallBack OnFinish(std::shared_ptr<LoadedAB>& record);

    std::string name;
    std::shared_ptr<engine::AssetBundleCreateRequest> m_Operation;
    std::string m_sDependenciesBy;
    std::vector<std::string> Dependeccies;
    AssetBundleDefine::AssetBundleLoadCallBack m_kCallBack;
    LoadedABType m_eType;
    std::shared_ptr<engine::AssetBundle> Bundle;

private:
    AssetBundleLoader& loader_;
};

// A pending asset request. The objects are taken from the record when the request finishes, so a bundle
// closed meanwhile answers null instead of handing out destroyed objects.
class AssetLoad {
public:
    // One asset by (lower-case) name.
    AssetLoad(std::string asset, std::shared_ptr<LoadedAB> record, std::optional<engine::AssetKind> kind,
              AssetBundleDefine::AssetLoadCallBack callback, AssetBundleDefine::AssetLoadCacheCallBack cacheCallBack);
    // Every asset of the bundle (of the kind when given).
    AssetLoad(std::shared_ptr<LoadedAB> record, std::optional<engine::AssetKind> kind,
              AssetBundleDefine::AssetLoadCallBack callback, AssetBundleDefine::AssetLoadCacheCallBack cacheCallBack);
    void AddCallBack(AssetBundleDefine::AssetLoadCallBack callback) { m_kAssetCallBack += callback; }
    bool IsDone() const { return true; }
    void OnFinish();

    std::string name;
    AssetBundleDefine::AssetLoadCallBack m_kAssetCallBack;
    AssetBundleDefine::AssetLoadCacheCallBack m_kCacheAssetCallBack;
    std::shared_ptr<LoadedAB> m_kBundle;

private:
    std::optional<engine::AssetKind> kind_;
    bool wholeBundle_ = false;
};

}  // namespace YarvGame::AssetBundleModule
