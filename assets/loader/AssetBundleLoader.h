#pragma once
// Opens bundles, keeps one record per open bundle with its referrers and decides when each closes again;
// loads assets from open bundles, the asset dictionary, configuration and Lua text, the typed loads and the
// start-up preload. Main thread only.

#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <tsl/ordered_map.h>

#include "assets/bundle/AssetBundleDefine.h"
#include "assets/bundle/AssetBundleParts.h"
#include "assets/download/AssetBundleDownload.h"
#include "assets/loader/AssetClassId.h"
#include "assets/loader/LoadedAB.h"
#include "engine/assets/AssetBundleManifest.h"
#include "engine/wiring/Slot.h"
#include "engine/routine/Routine.h"

namespace YarvGame::AssetBundleModule {

// The pending bundle loads by name, in the order they were asked for. Every frame finished loads leave
// from anywhere in the list, a preload's hundreds of them: a leaving load must not shift those after it.
class BundleLoadList {
public:
    using Entry = std::pair<const std::string, std::unique_ptr<AssetBundleLoad>>;
    using iterator = std::list<Entry>::iterator;

    bool empty() const { return order_.empty(); }
    size_t size() const { return order_.size(); }
    iterator begin() { return order_.begin(); }
    iterator end() { return order_.end(); }
    iterator find(const std::string& name) {
        auto it = byName_.find(name);
        return it == byName_.end() ? order_.end() : it->second;
    }
    // Adds the load at the end; a name already listed keeps its load.
    void emplace(const std::string& name, std::unique_ptr<AssetBundleLoad> load) {
        if (byName_.count(name)) return;
        order_.emplace_back(name, std::move(load));
        auto last = std::prev(order_.end());
        byName_.emplace(last->first, last);
    }
    void erase(iterator it) {
        byName_.erase(it->first);
        order_.erase(it);
    }
    void clear() {
        byName_.clear();
        order_.clear();
    }

private:
    std::list<Entry> order_;
    std::unordered_map<std::string_view, iterator> byName_;  // views of the names held in order_
};

class AssetBundleLoader : public IAssetBundleLoaderPart {
public:
    // Fixed referrer of callers that pass no key; no bundle name or caller key can look like it.
    static inline const std::string RootReference = "\x01root";

    // Where bundle files lie. Empty: the module root's file manager (async: package, asset pack or download
    // folder; sync: package or download folder).
    using PathResolver = std::function<std::optional<std::string>(const std::string& bundle, bool async)>;
    static inline engine::Slot<PathResolver> BundlePath{"AssetBundleLoader.BundlePath", "tests",
                                                        engine::SlotUse::Override};

    struct AssetUnloadOp {
        std::string bundle;
        std::string asset;
        AssetBundleLoader* loader = nullptr;
        void Unload() const {
            if (loader) loader->_UnloadAsset(bundle, asset);
        }
    };

    struct BundlePreload {
        std::vector<std::string> Configs, Lua, Shaders, Others;
        std::function<bool(const std::string&)> MatchConfigPreload, MatchLuaPreload, MatchShaderPreload,
            MatchOtherPreload;
    };

    AssetBundleLoader();
    ~AssetBundleLoader() override;

    // The module root's loader, or null when the root has another (or none).
    static AssetBundleLoader* Get();

    // ---- lifecycle ----
    void Initialize() override;
    void Reset() override;
    void LoadManifestAsset();
    // Tests and tools give the manifest directly.
    void SetManifest(std::unique_ptr<engine::AssetBundleManifest> manifest);
    const engine::AssetBundleManifest* AssetBundleManifestObject() const override { return manifest_.get(); }

    // ---- variants ----
    const std::vector<std::string>& ActiveVariants() const override { return ActiveVariantsList; }
    const std::string& ConfigVariantName() const { return _configVariant; }
    void ConfigVariantName(const std::string& value);
    const std::string& LanguageVariantName() const { return _languageVariant; }
    void LanguageVariantName(const std::string& value);
    std::string RemapVariantName(const std::string& name) override;
    std::vector<std::string> GetDependencies(const std::string& bundle);

    // ---- bundle loads ----
    void LoadAssetBundleAsync(const std::string& bundle, const std::string& asset, LoadedABType type,
                              AssetBundleDefine::AssetLoadCallBack assetCallback, const std::string& referenceKey,
                              std::optional<engine::AssetKind> assetType = std::nullopt, bool unloadMode = true,
                              bool unloadNextTime = false);
    void LoadAssetBundle(const std::string& bundle, const std::string& referrer, LoadedABType type,
                         AssetBundleDefine::AssetBundleLoadCallBack callback);
    engine::Object* LoadAssetBundleSync(const std::string& bundle, const std::string& asset, const std::string& key);
    LoadedAB* GetLoadedAssetBundle(const std::string& bundle, const std::string& referenceKey);
    bool IsNeedDownload(const std::string& bundle);

    // ---- release ----
    void ReleaseResource(const std::string& name, const std::string& referenceKey, bool isPrefab);
    void ForceUnloadBundle(const std::string& name);
    void ReleaseDependenceOnChangeScene();
    void RemoveAssetBundle(const std::string& bundle);
    void DelayRemoveAssetBundle(LoadedAB& record);
    bool CheckInDelayRemoveList(const LoadedAB& record) const;
    void CheckDelayRemoveAB();
    void ForceRemoveDelayAB();
    CallbackChain<LoadedAB*> OnDelayRemoveAssetBundle;

    // ---- frame steps ----
    void OnUpdate() {
        UpdateAssetBundleLoad();
        UpdateAssetLoad();
    }
    void UpdateAssetBundleLoad() override;
    void UpdateAssetLoad() override;
    bool IsLoadingAB() const override { return !m_AssetBundleLoadList.empty() || !m_AssetLoadList.empty(); }
    bool CheckAndListenLoadFinish(std::function<void()> action);
    void PrintLog() {}

    // ---- views ----
    std::vector<std::string> LoadedBundleNames() const;
    LoadedAB* FindLoaded(const std::string& bundle) const;
    size_t PendingBundleLoads() const { return m_AssetBundleLoadList.size(); }
    size_t PendingAssetLoads() const { return m_AssetLoadList.size(); }
    size_t DelayRemoveCount() const { return m_DelayRemoveList.size(); }

    // ---- on-demand downloads (nothing in the client calls these) ----
    // Starts a download of the bundle (no speed limit) and lists it, or adds the callback to the listed one.
    // The download's callback is this loader's LoadAssetBundle. The frame steps do not advance listed
    // downloads. A name that cannot be downloaded (not a safe file name) is logged and not listed.
    void DownLoadAssetBundle(const std::string& bundle, AssetBundleDefine::AssetBundleLoadCallBack loadCallBack);
    // Native code asks this: whether the bundle is listed.
    bool IsListedForDownload(const std::string& bundle) const { return m_DownLoadList.count(bundle) != 0; }
    // The scripts' member keeps its published (negated) answer: true when the bundle is NOT listed.
    bool IsInDownLoadList(const std::string& bundle) const { return !IsListedForDownload(bundle); }
    // The listed download's progress (0 to 1); 0 when the bundle is not listed.
    float GetDownLoadFileInfo(const std::string& bundle) const;

    // ---- assets (asset dictionary, generic and text loads) ----
    std::optional<std::string> GetBundleName(const std::string& asset, engine::AssetKind kind) const;
    engine::Object* LoadAssetSync(const std::string& asset, const std::string& bundle, engine::AssetKind kind);
    template <class T>
    T* LoadAssetSync(const std::string& asset, const std::string& bundle = "") {
        return dynamic_cast<T*>(LoadAssetSync(asset, bundle, T::StaticKind));
    }
    std::optional<std::string> LoadConfigString(const std::string& file, const std::string& ext);
    std::optional<std::vector<uint8_t>> LoadConfigBytes(const std::string& file, const std::string& ext);
    std::optional<std::vector<uint8_t>> LoadLua(const std::string& file);
    static std::string GetABFileName(const std::string& dir, const std::string& name, const std::string& ext);
    void LoadAssetDict();
    const AssetDictConfig& AssetDict() const { return m_AssetDict; }
    void SetAssetDict(AssetDictConfig dict) { m_AssetDict = std::move(dict); }
    void _UnloadAsset(const std::string& bundle, const std::string& asset);

    // ---- typed loads ----
    void LoadPrefabAsync(const std::string& file, std::function<void(engine::Prefab*)> callback,
                         const std::string& referenceKey);
    engine::Prefab* LoadPrefabSync(const std::string& file, const std::string& referenceKey);
    void LoadSprite(const std::string& name, std::function<void(engine::Sprite*)> callback, bool unloadMode = true,
                    bool unloadNextTime = false);
    engine::AudioClip* LoadSE(const std::string& file);
    void LoadBGM(const std::string& file, std::function<void(engine::AudioClip*)> callback);
    void LoadVideoClipAsync(const std::string& file, std::function<void(engine::VideoClip*)> callback);
    engine::AudioMixer* LoadMixer(const std::string& file);
    void LoadSceneAsync(const std::string& scene, std::function<void()> callback);

    // ---- start-up preload ----
    void PreloadOnStart(BundlePreload preload, std::function<void()> onFinish);
    engine::Routine PreloadOnStartAsync(BundlePreload preload, std::function<void()> onFinish);
    // Requests of the last preload that ended without a bundle (start-up shows its error on these).
    int PreloadFailures() const { return preloadFailures_; }

    bool isLua64 = sizeof(void*) == 8;
    std::vector<std::string> ActiveVariantsList;

private:
    friend class LoadedAB;
    friend class AssetBundleLoad;

    std::optional<std::string> ResolvePath(const std::string& bundle, bool async) const;
    void _LoadOneBundle(const std::string& bundle, const std::string& referrer, LoadedABType type,
                        AssetBundleDefine::AssetBundleLoadCallBack callback);
    void LoadDependencies(const std::string& bundle, const std::string& key);
    void RemoveRequestDep(LoadedAB& record, const std::string& key);
    void RemoveABDependency(LoadedAB& record, const std::string& key);
    bool _LoadOneBundleSync(const std::string& bundle, const std::string& referrer, LoadedABType type,
                            std::shared_ptr<LoadedAB>& record);
    std::shared_ptr<LoadedAB> _LoadBundleSync(const std::string& bundle);
    void OnResLoadFinish();
    void WalkDelayList(bool checkDeadline);
    std::pair<engine::Object*, AssetUnloadOp> GetTextAsset(const std::string& file, const std::string& ext,
                                                           const std::string& postfix);
    std::optional<std::string> LoadStringFromConfigFile(const std::string& file, const std::string& ext);
    std::optional<std::vector<uint8_t>> LoadConfigFile(const std::string& file, const std::string& ext,
                                                       const std::string& postfix);
    std::optional<AssetDictConfig> LoadStringFromConfig(const std::string& path, const std::string& ext);
    engine::Routine PreloadBundles(std::vector<std::string> names, std::function<bool(const std::string&)> match);
    std::string WithExt(const std::string& lowerName) const;

    tsl::ordered_map<std::string, std::shared_ptr<LoadedAB>> m_LoadedAssetBundles;
    BundleLoadList m_AssetBundleLoadList;
    std::vector<std::string> m_LoadAssetBundleOkList;
    tsl::ordered_map<std::string, std::unique_ptr<AssetLoad>> m_AssetLoadList;
    std::vector<std::shared_ptr<LoadedAB>> m_DelayRemoveList;
    tsl::ordered_map<std::string, std::unique_ptr<AssetBundleDownload>> m_DownLoadList;  // on-demand downloads
    static inline std::unordered_map<std::string, std::string> abFileNameDict;
    std::unordered_map<std::string, std::set<std::string>> m_RequestedDep;
    std::string _configVariant, _languageVariant;
    std::unordered_map<std::string, std::string> m_BundleToVariant;
    std::vector<std::string> m_kbundlesWithVariant;
    std::unique_ptr<engine::AssetBundleManifest> manifest_;
    AssetDictConfig m_AssetDict;
    bool m_DisableDelayRemove = false;
    std::function<void()> m_resLoadFinishAction;
    std::vector<std::unique_ptr<engine::Asset>> survivors_;  // assets of bundles closed without their assets
    int preloadFailures_ = 0;
    // Preloads this loader started, whatever their host; its destructor stops the ones still running.
    std::vector<engine::RoutineHandle> preloadRoutines_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // guards callbacks that outlive a reset
};

}  // namespace YarvGame::AssetBundleModule
