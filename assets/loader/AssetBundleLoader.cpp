/*
 * Opens bundles on request, loads assets from them, and keeps each open bundle in a record that
 * knows who refers to it. A request is mapped to a variant name and, if its files are not on the
 * device, handed to the exception receiver; otherwise it waits in m_AssetBundleLoadList.
 * UpdateAssetBundleLoad turns finished loads into records in m_LoadedAssetBundles and runs their
 * callbacks, which may queue asset loads that UpdateAssetLoad finishes, so both must be called
 * regularly. Releases take a reference key away again, and CheckDelayRemoveAB closes queued
 * records whose time has come if nobody refers to them. m_RequestedDep remembers for which keys a
 * bundle's dependencies were requested, so that requests and releases stay paired.
 */
#include "assets/loader/AssetBundleLoader.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "assets/bundle/AssetBundleManager.h"
#include "assets/bundle/AssetBundleOpenRule.h"
#include "assets/bundle/IAssetBundleLocator.h"
#include "engine/common/Exceptions.h"
#include "engine/log/Log.h"
#include "engine/time/Time.h"

namespace YarvGame::AssetBundleModule {

namespace {
// The lambda takes unsigned char because tolower is undefined for negative values, which the bytes
// of non-ASCII text would be as plain char.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}
// The size test must come first: without it the unsigned subtraction would wrap for a text shorter
// than the tail.
bool EndsWith(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}
const std::string kExt(AssetBundleDefine::ExtName);
}  // namespace

AssetBundleLoader::AssetBundleLoader() = default;

// The flag falls first, so a callback that checks its value does nothing from here on. Routines
// are stopped before Reset empties the containers.
AssetBundleLoader::~AssetBundleLoader() {
    *alive_ = false;
    // A preload may run on the module root's component, which outlives a replaced or dropped loader.
    for (const auto& routine : preloadRoutines_) routine.Stop();
    engine::RoutineScheduler::StopHost(this);
    Reset();
}

// Null when no loader is set or when the manager holds a loader of another class.
AssetBundleLoader* AssetBundleLoader::Get() { return dynamic_cast<AssetBundleLoader*>(AssetBundleManager::loader()); }

// An installed BundlePath replaces the file manager entirely, including its "no path" answer.
// Otherwise synchronous and asynchronous opens use different lookups, so callers must pass the
// mode they will open with.
std::optional<std::string> AssetBundleLoader::ResolvePath(const std::string& bundle, bool async) const {
    if (BundlePath) return BundlePath(bundle, async);
    auto& files = AssetBundleManager::fileManager();
    return async ? files.GetABBAssetBundlePath(bundle) : files.GetAssetBundlePath(bundle);
}

// The comparison is case-sensitive, so the name must already be lower case. A name that has the
// extension comes back unchanged.
std::string AssetBundleLoader::WithExt(const std::string& lowerName) const {
    return EndsWith(lowerName, kExt) ? lowerName : lowerName + kExt;
}

// ---------------------------------------------------------------- lifecycle

void AssetBundleLoader::Initialize() {
    // Reset must run first because it empties ActiveVariantsList, which is filled here. The order
    // of filling is the order of preference in RemapVariantName: the locator's variants, then the
    // configuration's, then the language's. Reset also empties the manifest's variant table while
    // leaving manifest_ in place, so LoadManifestAsset or SetManifest has to follow.
    Reset();
    if (auto* locator = Locator::Inst()) {
        for (const auto& v : locator->Variants()) ActiveVariantsList.push_back(v);
        ConfigVariantName(locator->ConfigType());
        LanguageVariantName(locator->Language());
    }
    isLua64 = sizeof(void*) == 8;
}

void AssetBundleLoader::Reset() {
    m_DownLoadList.clear();
    m_AssetBundleLoadList.clear();
    m_AssetLoadList.clear();
    // Closing records can queue nothing further: every record goes, so a snapshot is enough.
    auto records = std::move(m_LoadedAssetBundles);
    // A moved-from container has an unspecified content; clearing it makes sure that lookups made
    // while the records unload find nothing.
    m_LoadedAssetBundles.clear();
    for (auto& [name, record] : records) record->Unload();
    records.clear();
    m_DelayRemoveList.clear();
    ActiveVariantsList.clear();
    m_kbundlesWithVariant.clear();
    m_BundleToVariant.clear();
    m_RequestedDep.clear();
    survivors_.clear();
    m_resLoadFinishAction = nullptr;
    engine::Log::Info("[AssetBundleLoader.Initialize]AssetBundleLoader Reset");
}

// Throws when the path is missing or the manifest cannot be read, and manifest_ is then null. On
// success the variant table is rebuilt and the remembered name mappings are dropped, since they
// were worked out from the previous table.
void AssetBundleLoader::LoadManifestAsset() {
    auto path = ResolvePath(std::string(AssetBundleDefine::AssetBundleManifestFileName), false).value_or("");
    engine::Log::Info("[LoadManifestAsset] path: " + path);
    manifest_ = path.empty() ? nullptr : AssetBundleFileManager::GetAssetBundleManifestAtPath(path);
    if (!manifest_) throw engine::InvalidOperationException("GetAssetBundleManifestAtPath:" + path + " invalid ");
    m_kbundlesWithVariant = AssetBundleManifestExtensions::GetAllAssetBundlesWithVariantEx(*manifest_);
    m_BundleToVariant.clear();
}

// Takes ownership. Null is accepted: the variant table stays empty, GetDependencies returns
// nothing and LoadDependencies does nothing.
void AssetBundleLoader::SetManifest(std::unique_ptr<engine::AssetBundleManifest> manifest) {
    manifest_ = std::move(manifest);
    m_kbundlesWithVariant.clear();
    if (manifest_) m_kbundlesWithVariant = AssetBundleManifestExtensions::GetAllAssetBundlesWithVariantEx(*manifest_);
    m_BundleToVariant.clear();
}

// ---------------------------------------------------------------- variants

void AssetBundleLoader::ConfigVariantName(const std::string& value) {
    // A value already in the list keeps its place and thus its rank; a new one goes last. An
    // earlier value is not taken out. Mappings already remembered by RemapVariantName are not
    // recomputed, so set this before names are mapped.
    _configVariant = value;
    if (!value.empty() &&
        std::find(ActiveVariantsList.begin(), ActiveVariantsList.end(), value) == ActiveVariantsList.end())
        ActiveVariantsList.push_back(value);
}

// Ranks and repeats work as in ConfigVariantName; when Initialize sets both, a new language
// variant ranks below the configuration's.
void AssetBundleLoader::LanguageVariantName(const std::string& value) {
    _languageVariant = value;
    if (!value.empty() &&
        std::find(ActiveVariantsList.begin(), ActiveVariantsList.end(), value) == ActiveVariantsList.end())
        ActiveVariantsList.push_back(value);
}

// Maps a name to the bundle name used as key in the loader's containers: lower case, with the best
// active variant if the manifest has variants of it. Mapping a result again gives the same result
// while the tables stand, which matters because a resumed load passes its mapped name back in.
std::string AssetBundleLoader::RemapVariantName(const std::string& name) {
    if (auto it = m_BundleToVariant.find(name); it != m_BundleToVariant.end()) return it->second;
    std::string lower = Lower(name);
    std::string base = lower;
    // A name ending in the extension has no variant and is the base as it stands. From another
    // name the last suffix is dropped, so a request naming one variant can still be answered with
    // the preferred one.
    if (!EndsWith(lower, kExt)) {
        auto dot = lower.rfind('.');
        if (dot != std::string::npos) base = lower.substr(0, dot);
    }
    // The lowest index in ActiveVariantsList wins. With {"hd", "en"} and the candidates "x.en" and
    // "x.hd" for base "x", the first sets bestFit to 1, then the second lowers it to 0 and is
    // chosen.
    int bestFit = INT32_MAX;
    int bestFitIndex = -1;
    int firstCandidate = -1;
    for (size_t i = 0; i < m_kbundlesWithVariant.size(); ++i) {
        const std::string& candidate = m_kbundlesWithVariant[i];
        auto dot = candidate.rfind('.');
        // Only the last dot separates the variant, so the base itself may contain dots.
        if (dot == std::string::npos || candidate.compare(0, dot, base) != 0 || dot != base.size()) continue;
        // Remembered in table order as the fallback for when no active variant matches.
        if (firstCandidate < 0) firstCandidate = static_cast<int>(i);
        std::string_view variant(candidate.c_str() + dot + 1);
        for (size_t r = 0; r < ActiveVariantsList.size(); ++r) {
            if (!ActiveVariantsList[r].empty() && ActiveVariantsList[r] == variant) {
                if (static_cast<int>(r) < bestFit) {
                    bestFit = static_cast<int>(r);
                    bestFitIndex = static_cast<int>(i);
                }
                break;
            }
        }
    }
    std::string answer = lower;
    if (bestFitIndex >= 0) {
        answer = m_kbundlesWithVariant[bestFitIndex];
    } else if (firstCandidate >= 0) {
        answer = m_kbundlesWithVariant[firstCandidate];
        engine::Log::Error(
            "[RemapVariantName]Ambigious asset bundle variant chosen because there was no matching active variant: " +
            answer);
    }
    // Stored under the name as given, so each spelling gets its own entry and the ambiguity error
    // is logged once per spelling until the mappings are cleared.
    m_BundleToVariant.emplace(name, answer);
    return answer;
}

// Expects a remapped name. The manifest lists indirect dependencies too, so callers need not
// recurse. The bundle itself is left out, as remapping could turn a dependency into it.
std::vector<std::string> AssetBundleLoader::GetDependencies(const std::string& bundle) {
    std::vector<std::string> result;
    if (!manifest_) return result;
    for (const auto& dep : manifest_->GetAllDependencies(bundle)) {
        std::string mapped = RemapVariantName(dep);
        if (mapped != bundle) result.push_back(std::move(mapped));
    }
    return result;
}

// Requests the dependencies once per pair of bundle and key. A second call with key "k" fails to
// insert and returns, whereas a new key "m" walks the list again. RemoveRequestDep erases the key.
void AssetBundleLoader::LoadDependencies(const std::string& bundle, const std::string& key) {
    if (!manifest_) return;
    if (!m_RequestedDep[bundle].insert(key).second) return;
    for (const auto& dep : GetDependencies(bundle)) {
        if (dep.empty()) {
            engine::Log::Error("[LoadDependencies] there is an empty dependence:" + bundle);
            continue;
        }
        // The dependency's referrer is the bundle, not the key: the key holds the bundle and the
        // bundle holds its dependencies.
        _LoadOneBundle(dep, bundle, LoadedABType::UNLOAD_BY_DEPENDENCES, {});
    }
}

// Counterpart of LoadDependencies. Dependencies are given up only if this key had been recorded,
// so releasing the same key twice does not release them twice.
void AssetBundleLoader::RemoveRequestDep(LoadedAB& record, const std::string& key) {
    auto it = m_RequestedDep.find(record.name);
    if (it == m_RequestedDep.end() || !it->second.erase(key)) return;
    record.UnloadDependencies();
}

// ---------------------------------------------------------------- bundle loads

void AssetBundleLoader::LoadAssetBundleAsync(const std::string& bundleIn, const std::string& asset, LoadedABType type,
                                             AssetBundleDefine::AssetLoadCallBack assetCallback,
                                             const std::string& referenceKey,
                                             std::optional<engine::AssetKind> assetType, bool unloadMode,
                                             bool unloadNextTime) {
    // Remapped before anything else, because the download check and the containers below work with
    // mapped names.
    std::string bundle = RemapVariantName(bundleIn);
    if (AssetBundleManager::IsNeedDownloadAssetBundle && IsNeedDownload(bundle)) {
        // With a receiver the whole request is packed into resume and nothing is queued yet.
        // Without one the load goes on and tries to open the bundle directly.
        if (auto* receiver = Locator::ExceptionHandler()) {
            std::weak_ptr<bool> alive = alive_;
            auto resume = MakeChain<AssetBundleDefine::AssetSubstitutionCallBack>(
                [this, alive, bundle, asset, type, assetCallback, referenceKey, assetType, unloadMode,
                 unloadNextTime](AssetBundleDefine::AssetLoadCallBack replacement) {
                    // The receiver may call back after the loader is gone, and the captured this
                    // would then dangle. The weak flag is therefore tested before any member is
                    // touched.
                    auto live = alive.lock();
                    if (!live || !*live) return;
                    // Starts over from the top, so the download check is made again. A callback
                    // supplied by the receiver takes the place of the caller's.
                    LoadAssetBundleAsync(bundle, asset, type, replacement ? replacement : assetCallback, referenceKey,
                                         assetType, unloadMode, unloadNextTime);
                });
            receiver->LoadExceptionCallBack(EmAbExceptionType::LoadNoRes, bundle, std::move(resume));
            return;
        }
    }
    std::string key = referenceKey.empty() ? RootReference : referenceKey;
    auto done = MakeChain<AssetBundleDefine::AssetBundleLoadCallBack>(
        [this, bundle, asset, assetCallback, assetType, unloadMode, unloadNextTime](LoadedAB* record) {
            if (!record) {  // the bundle could not be opened: the waiting load ends without an asset
                assetCallback(nullptr);
                return;
            }
            // Both flags move in one direction only: a later load with other arguments does not
            // undo what an earlier one set on the shared record.
            if (unloadNextTime) record->UnloadNextTime = true;
            if (!unloadMode) record->UnloadMode = false;
            if (!assetCallback) return;
            // An empty asset name asks for the bundle alone. The callback gets null here although
            // the bundle is open, so null does not by itself mean failure.
            if (asset.empty()) {
                assetCallback(nullptr);
                return;
            }
            // Requests for one asset of one bundle share a single load. Lower-casing lets requests
            // that differ only in case meet under the same key.
            std::string loadKey = bundle + "." + Lower(asset);
            if (auto it = m_AssetLoadList.find(loadKey); it != m_AssetLoadList.end()) {
                it.value()->AddCallBack(assetCallback);
                return;
            }
            auto load = record->GetAssetAsync(asset, assetCallback, assetType);
            if (load) m_AssetLoadList.emplace(loadKey, std::move(load));
        });
    // If the bundle is already open, done runs inside this call, so the caller's callback may run
    // before LoadAssetBundleAsync returns.
    _LoadOneBundle(bundle, key, type, std::move(done));
    LoadDependencies(bundle, key);
}

// A bundle is in one of three states: pending, where the request joins the running load; open,
// where it is answered at once; or neither, where a load is started. Expects a mapped name and
// leaves dependencies to the caller.
void AssetBundleLoader::_LoadOneBundle(const std::string& bundle, const std::string& referrer, LoadedABType type,
                                       AssetBundleDefine::AssetBundleLoadCallBack callback) {
    if (auto it = m_AssetBundleLoadList.find(bundle); it != m_AssetBundleLoadList.end()) {
        it->second->AddCallBack(
            MakeChain<AssetBundleDefine::AssetBundleLoadCallBack>([referrer, callback](LoadedAB* record) {
                // A joining referrer can be noted only now, since no record exists while the load
                // is pending. The first referrer was passed to the load itself.
                if (record) record->AddDependenciesBy(referrer);
                callback(record);
            }));
        return;
    }
    if (auto it = m_LoadedAssetBundles.find(bundle); it != m_LoadedAssetBundles.end()) {
        // The copy keeps the record alive if the callback releases the bundle and its map entry
        // disappears.
        auto record = it->second;
        // An open record changes its type only to this one; other requested types leave it as it
        // is.
        if (type == LoadedABType::RELEASE_ROOT_ON_CHANGE_SCENE) record->Type = type;
        record->AddDependenciesBy(referrer);
        callback(record.get());
        return;
    }
    m_AssetBundleLoadList.emplace(bundle, std::make_unique<AssetBundleLoad>(*this, bundle, referrer, type, callback));
}

// Takes the name as it is, with neither remapping nor a download check. The on-demand download
// uses it to open the bundle it fetched.
void AssetBundleLoader::LoadAssetBundle(const std::string& bundle, const std::string& referrer, LoadedABType type,
                                        AssetBundleDefine::AssetBundleLoadCallBack callback) {
    _LoadOneBundle(bundle, referrer, type, std::move(callback));
    LoadDependencies(bundle, referrer);
}

// Returns true only when a new record was made. False covers both "already open" and "failed", so
// callers must look at record, which is null after a failure.
bool AssetBundleLoader::_LoadOneBundleSync(const std::string& bundle, const std::string& referrer, LoadedABType type,
                                           std::shared_ptr<LoadedAB>& record) {
    if (auto it = m_LoadedAssetBundles.find(bundle); it != m_LoadedAssetBundles.end()) {
        record = it->second;
        record->AddDependenciesBy(referrer);
        return false;
    }
    std::shared_ptr<engine::AssetBundle> opened;
    if (auto it = m_AssetBundleLoadList.find(bundle); it != m_AssetBundleLoadList.end()) {
        // Finishes the pending load on the spot and shares its bundle. The entry stays in
        // m_AssetBundleLoadList, so its waiting callbacks still run from UpdateAssetBundleLoad,
        // which then merges the two records.
        it->second->ForceComplete();
        opened = it->second->Bundle;
    } else {
        auto path = ResolvePath(bundle, false);
        if (path) opened = AssetBundleOpenRule::LoadAssetbundleSync(*path, bundle);
        if (!opened) {
            engine::Log::ErrorF("[AssetBundle] 同步加载AB包失败：{}|{}", bundle, path.value_or(""));
            record = nullptr;
            return false;
        }
    }
    if (!opened) {
        engine::Log::ErrorF("[AssetBundle] 同步加载AB包失败：{}|{}", bundle, "");
        record = nullptr;
        return false;
    }
    record = std::make_shared<LoadedAB>(*this, opened, referrer, type);
    m_LoadedAssetBundles[bundle] = record;
    return true;
}

// Opens a bundle and its dependencies at once under the root reference. A dependency that fails is
// logged, but the bundle is still returned; only its own failure gives null.
std::shared_ptr<LoadedAB> AssetBundleLoader::_LoadBundleSync(const std::string& bundle) {
    std::shared_ptr<LoadedAB> record;
    bool opened = _LoadOneBundleSync(bundle, RootReference, LoadedABType::NONE, record);
    if (!record) return nullptr;
    if (!opened) {
        // A bundle that was already open may have been loaded for other keys only. The walk is
        // skipped just when the root key has been recorded.
        auto it = m_RequestedDep.find(bundle);
        if (it != m_RequestedDep.end() && it->second.count(RootReference)) return record;
    }
    for (const auto& dep : GetDependencies(bundle)) {
        std::shared_ptr<LoadedAB> depRecord;
        _LoadOneBundleSync(dep, bundle, LoadedABType::UNLOAD_BY_DEPENDENCES, depRecord);
    }
    // Recorded in the same set as LoadDependencies uses, so releasing the root reference gives
    // these dependencies up and a later asynchronous root load does not request them again.
    m_RequestedDep[bundle].insert(RootReference);
    return record;
}

// Synchronous only in fetching the asset: it never opens a bundle. One that is not open yet, even
// if its load is pending, is reported as an error and gives null.
engine::Object* AssetBundleLoader::LoadAssetBundleSync(const std::string& bundleIn, const std::string& asset,
                                                       const std::string& key) {
    std::string bundle = RemapVariantName(bundleIn);
    if (auto* record = GetLoadedAssetBundle(bundle, key)) return record->GetAsset(asset, std::nullopt);
    Locator::LoadResError("[LoadAssetBundleSync]must preload before use this method,abName[" + bundle + "],assetName[" +
                          asset + "]");
    return nullptr;
}

// With a key this takes a reference that has to be released later; with an empty key it only
// looks, and the key is not replaced by the root reference. The pointer belongs to
// m_LoadedAssetBundles.
LoadedAB* AssetBundleLoader::GetLoadedAssetBundle(const std::string& bundle, const std::string& referenceKey) {
    auto it = m_LoadedAssetBundles.find(bundle);
    if (it == m_LoadedAssetBundles.end()) return nullptr;
    LoadedAB* record = it->second.get();
    if (!referenceKey.empty()) {
        record->AddDependenciesBy(referenceKey);
        LoadDependencies(bundle, referenceKey);
    }
    return record;
}

// Looks at the bundle and its direct dependencies, not at deeper ones. A name without file
// information counts as not needing a download. The bundle name must already be mapped; the
// dependencies are mapped here.
bool AssetBundleLoader::IsNeedDownload(const std::string& bundle) {
    auto& files = AssetBundleManager::fileManager();
    auto needs = [&files](const std::string& name) {
        auto info = files.GetAssetBundleFileInfo(name);
        return info && info->NeedDownload();
    };
    if (needs(bundle)) return true;
    if (manifest_) {
        for (const auto& dep : manifest_->GetDirectDependencies(bundle)) {
            if (needs(RemapVariantName(dep))) return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------- release

void AssetBundleLoader::ReleaseResource(const std::string& nameIn, const std::string& referenceKey, bool isPrefab) {
    // For a prefab the name is the asset's, and the bundle is looked up; otherwise it is the
    // bundle's own name, with or without extension. An empty key means the root reference, as in
    // LoadAssetBundleAsync, and a bundle that is not open is passed over silently.
    std::string name = Lower(nameIn);
    std::string bundle;
    if (isPrefab) {
        auto found = m_AssetDict.GetBundleName(name, engine::AssetKind::Prefab);
        if (!found) {
            engine::Log::Error("[LoadPrefabAsync]no this prefab:" + name);
            return;
        }
        bundle = *found;
    } else {
        bundle = WithExt(name);
    }
    auto it = m_LoadedAssetBundles.find(RemapVariantName(bundle));
    if (it == m_LoadedAssetBundles.end()) return;
    // Held by value so that the record outlives its map entry if the release removes it.
    auto record = it->second;
    RemoveABDependency(*record, referenceKey.empty() ? RootReference : referenceKey);
}

// The order matters: the bundle's hold on its dependencies is dropped only after the record
// reports that the key was removed.
void AssetBundleLoader::RemoveABDependency(LoadedAB& record, const std::string& key) {
    if (record.RemoveDependenciesBy(key)) RemoveRequestDep(record, key);
}

void AssetBundleLoader::ForceUnloadBundle(const std::string& nameIn) {
    std::string name = Lower(nameIn);
    // Unlike WithExt, any dot counts as an existing extension, so a name that carries a variant
    // passes unchanged.
    if (name.find('.') == std::string::npos) name += kExt;
    std::string mapped = RemapVariantName(name);
    auto it = m_LoadedAssetBundles.find(mapped);
    if (it == m_LoadedAssetBundles.end()) {
        engine::Log::ErrorF("找不到加载好的AB包：{}", mapped);
        return;
    }
    auto record = it->second;
    // Clears the type and drops the root reference only. Bundles or keys that still refer to the
    // record keep it open, which the check below reports.
    record->Type = LoadedABType::NONE;
    RemoveABDependency(*record, RootReference);
    if (!record->IsNoDependenciesBy()) engine::Log::ErrorF("强制卸载AB包失败，引用未清零：{}", mapped);
}

void AssetBundleLoader::ReleaseDependenceOnChangeScene() {
    // The names are copied because releasing one record may erase others from the map; each is
    // looked up again before use.
    std::vector<std::string> names;
    for (const auto& [name, record] : m_LoadedAssetBundles) names.push_back(name);
    for (const auto& name : names) {
        auto it = m_LoadedAssetBundles.find(name);
        if (it == m_LoadedAssetBundles.end()) continue;
        auto record = it->second;
        if (record->Type != LoadedABType::RELEASE_ROOT_ON_CHANGE_SCENE) continue;
        record->RemoveRootReference();
        // Dependencies are given up only when no other referrer is left, since a bundle still in
        // use needs them.
        if (record->IsNoDependenciesBy()) RemoveRequestDep(*record, RootReference);
    }
}

void AssetBundleLoader::RemoveAssetBundle(const std::string& bundle) {
    auto it = m_LoadedAssetBundles.find(bundle);
    if (it == m_LoadedAssetBundles.end()) {
        engine::Log::Error("[RemoveAssetBundleBundle]no this loaded bundle:" + bundle);
        return;
    }
    auto record = it->second;  // callers up the stack may still be inside this record
    // Erased before unloading, so code that runs during Unload no longer finds this bundle as
    // open.
    m_LoadedAssetBundles.erase(it);
    record->Unload();
}

// Queues a record for later closing, at most once. While WalkDelayList runs, the bundle is closed
// at once instead, so the list does not grow under the walk.
void AssetBundleLoader::DelayRemoveAssetBundle(LoadedAB& record) {
    if (m_DisableDelayRemove) {
        engine::Log::Info("DelayRemoveAssetBundle ForceRemove:" + record.name);
        RemoveAssetBundle(record.name);
        return;
    }
    if (CheckInDelayRemoveList(record)) return;
    auto it = m_LoadedAssetBundles.find(record.name);
    // Only the record currently in the map is queued. One that was replaced under the same name is
    // ignored, because removal goes by name and would hit its successor.
    if (it == m_LoadedAssetBundles.end() || it->second.get() != &record) return;
    m_DelayRemoveList.push_back(it->second);
    OnDelayRemoveAssetBundle(&record);
}

bool AssetBundleLoader::CheckInDelayRemoveList(const LoadedAB& record) const {
    return std::any_of(m_DelayRemoveList.begin(), m_DelayRemoveList.end(),
                       [&record](const auto& r) { return r.get() == &record; });
}

// Removes due entries from the delay list and closes those that nobody refers to. With deadlines
// 5, 20 and 8 at time 10, the third and the first entry leave the list and the second stays.
void AssetBundleLoader::WalkDelayList(bool checkDeadline) {
    float now = static_cast<float>(engine::Time::realtimeSinceStartup());
    m_DisableDelayRemove = true;
    // Going backwards, an erase shifts only entries already visited. The bounds test covers a list
    // that became shorter while a bundle was closed.
    for (size_t i = m_DelayRemoveList.size(); i-- > 0;) {
        if (i >= m_DelayRemoveList.size()) continue;
        auto record = m_DelayRemoveList[i];
        if (checkDeadline && record->DelayRemoveTime > now) continue;
        m_DelayRemoveList.erase(m_DelayRemoveList.begin() + static_cast<std::ptrdiff_t>(i));
        // A record that gained a referrer while it waited just leaves the list and stays open.
        if (record->IsNoDependenciesBy()) {
            auto it = m_LoadedAssetBundles.find(record->name);
            if (it != m_LoadedAssetBundles.end() && it->second == record) RemoveAssetBundle(record->name);
        }
    }
    m_DisableDelayRemove = false;
}

void AssetBundleLoader::CheckDelayRemoveAB() { WalkDelayList(true); }

// Ignores the deadlines, but bundles that are still referred to stay open.
void AssetBundleLoader::ForceRemoveDelayAB() {
    if (m_DelayRemoveList.empty()) return;
    WalkDelayList(false);
}

// ---------------------------------------------------------------- frame steps

void AssetBundleLoader::UpdateAssetBundleLoad() {
    // Names are collected first and finished afterwards, because callbacks may add or finish loads
    // and so change the map being walked.
    if (m_AssetBundleLoadList.empty()) return;
    m_LoadAssetBundleOkList.clear();
    for (const auto& [name, load] : m_AssetBundleLoadList) {
        if (load->IsDone()) m_LoadAssetBundleOkList.push_back(name);
    }
    std::weak_ptr<bool> alive = alive_;
    auto okList = m_LoadAssetBundleOkList;  // a callback may start loads that reuse the scratch list
    for (const auto& name : okList) {
        auto it = m_AssetBundleLoadList.find(name);
        if (it == m_AssetBundleLoadList.end()) continue;
        bool complete = true;
        for (const auto& dep : it->second->Dependeccies) {
            if (m_LoadedAssetBundles.count(dep)) continue;
            auto pending = m_AssetBundleLoadList.find(dep);
            // A dependency that is neither open nor pending failed to open (or was never asked for): waiting
            // for it would never end.
            if (pending != m_AssetBundleLoadList.end() && !pending->second->IsDone()) {
                complete = false;
                break;
            }
        }
        // The load stays in the list and is tried again at the next call.
        if (!complete) continue;
        // Taken out of the list before the callback runs, and the record is entered first as well.
        // A callback asking for the same bundle thus finds it open instead of joining a finished
        // load.
        auto load = std::move(it->second);
        m_AssetBundleLoadList.erase(it);
        std::shared_ptr<LoadedAB> record;
        auto callback = load->OnFinish(record);
        if (record) {
            auto open = m_LoadedAssetBundles.find(name);
            // Happens when _LoadOneBundleSync opened the bundle while this load was pending. The
            // new record takes over from the older one.
            if (open != m_LoadedAssetBundles.end()) {
                auto older = open->second;
                record->Merge(*older);
                open.value() = record;
                // the older record shares the bundle; it must not close it
                older->m_kBundle = nullptr;
                // Delay-list checks compare record identity, so a waiting entry must point to the
                // record that is now in the map.
                std::replace(m_DelayRemoveList.begin(), m_DelayRemoveList.end(), older, record);
            } else {
                m_LoadedAssetBundles.emplace(name, record);
            }
        }
        // One failing callback is logged and does not keep the other finished loads from being
        // delivered.
        try {
            callback(record.get());
        } catch (const std::exception& e) {
            engine::Log::Error("[UpdateAssetBundleLoad] asset:" + name + ",error:" + e.what());
            engine::Log::Exception(e.what());
        }
        // The callback may have destroyed this loader, after which no member may be touched, not
        // even for OnResLoadFinish.
        auto live = alive.lock();
        if (!live || !*live) return;
    }
    OnResLoadFinish();
}

void AssetBundleLoader::UpdateAssetLoad() {
    if (m_AssetLoadList.empty()) return;
    std::vector<std::string> keys;
    keys.reserve(m_AssetLoadList.size());
    // Keys are copied because callbacks may start or finish asset loads during the loop.
    for (const auto& [key, load] : m_AssetLoadList) keys.push_back(key);
    std::weak_ptr<bool> alive = alive_;
    for (const auto& key : keys) {
        auto it = m_AssetLoadList.find(key);
        if (it == m_AssetLoadList.end() || !it.value()->IsDone()) continue;
        // Removed before finishing, so a callback that requests the same asset does not join a
        // load that is already over.
        auto load = std::move(it.value());
        m_AssetLoadList.erase(it);
        try {
            load->OnFinish();
        } catch (const std::exception& e) {
            engine::Log::Exception(e.what());
        }
        auto live = alive.lock();
        if (!live || !*live) return;
    }
    OnResLoadFinish();
}

// False means nothing is loading: the action is not kept and the caller carries on itself. On true
// it runs once when loading ends. There is a single slot, so a later call replaces a waiting
// action.
bool AssetBundleLoader::CheckAndListenLoadFinish(std::function<void()> action) {
    if (!IsLoadingAB()) return false;
    m_resLoadFinishAction = std::move(action);
    return true;
}

void AssetBundleLoader::OnResLoadFinish() {
    if (m_resLoadFinishAction && !IsLoadingAB()) {
        // The slot is emptied before the call, so the action can register a new one without it
        // being wiped afterwards.
        auto action = std::move(m_resLoadFinishAction);
        m_resLoadFinishAction = nullptr;
        action();
    }
}

// ---------------------------------------------------------------- views

std::vector<std::string> AssetBundleLoader::LoadedBundleNames() const {
    std::vector<std::string> names;
    for (const auto& [name, record] : m_LoadedAssetBundles) names.push_back(name);
    return names;
}

// Takes no reference, so the pointer is good only while the bundle stays open.
LoadedAB* AssetBundleLoader::FindLoaded(const std::string& bundle) const {
    auto it = m_LoadedAssetBundles.find(bundle);
    return it == m_LoadedAssetBundles.end() ? nullptr : it->second.get();
}

// One download per bundle: later requests only add their callback. The name must match the key
// exactly, as it is not mapped here.
void AssetBundleLoader::DownLoadAssetBundle(const std::string& bundle,
                                            AssetBundleDefine::AssetBundleLoadCallBack loadCallBack) {
    if (auto it = m_DownLoadList.find(bundle); it != m_DownLoadList.end()) {
        it.value()->AddLoadCallBack(std::move(loadCallBack));
        return;
    }
    std::weak_ptr<bool> alive = alive_;
    AssetBundleDefine::DownloadCallBack load(AssetBundleDefine::DownloadCallBack::Fn(
        [this, alive](const std::string& name, const std::string& referrer, LoadedABType type,
                      AssetBundleDefine::AssetBundleLoadCallBack callback) {
            // The download calls this to open the fetched bundle; the weak flag keeps it from
            // reaching a loader that no longer exists.
            if (!alive.expired()) LoadAssetBundle(name, referrer, type, std::move(callback));
        }));
    try {
        m_DownLoadList.emplace(
            bundle, std::make_unique<AssetBundleDownload>(bundle, std::move(load), std::move(loadCallBack), 0));
    } catch (const std::exception& ex) {
        engine::Log::Error(std::string("[AssetBundleLoader]DownLoadAssetBundle:") + ex.what());
    }
}

// Zero can mean either that the bundle is not in the list or that its download has made no
// progress.
float AssetBundleLoader::GetDownLoadFileInfo(const std::string& bundle) const {
    auto it = m_DownLoadList.find(bundle);
    return it == m_DownLoadList.end() ? 0.0f : it->second->GetProgress();
}

}  // namespace YarvGame::AssetBundleModule

// ---------------------------------------------------------------- script publication

#include "engine/script/LuaClass.h"

namespace {
using YarvGame::AssetBundleModule::AssetBundleLoader;
}  // namespace

// The quoted names are what scripts call, so changing one breaks them even though the C++ still
// compiles.
YARV_LUA_PUBLISH(AssetBundleLoader) {
    engine::LuaClass<AssetBundleLoader>("YarvGame.AssetBundleModule.AssetBundleLoader")
        .Static("Get", [] { return AssetBundleLoader::Get(); })
        .Field("isLua64", &AssetBundleLoader::isLua64)
        .Method("IsLoadingAB", &AssetBundleLoader::IsLoadingAB)
        .Method("IsNeedDownload", &AssetBundleLoader::IsNeedDownload)
        .Method("RemapVariantName", &AssetBundleLoader::RemapVariantName)
        .Method("ReleaseResource", &AssetBundleLoader::ReleaseResource)
        .Method("ForceUnloadBundle", &AssetBundleLoader::ForceUnloadBundle)
        .Method("ReleaseDependenceOnChangeScene", &AssetBundleLoader::ReleaseDependenceOnChangeScene)
        .Method("CheckDelayRemoveAB", &AssetBundleLoader::CheckDelayRemoveAB)
        .Method("ForceRemoveDelayAB", &AssetBundleLoader::ForceRemoveDelayAB)
        .Method("LoadedBundleNames", &AssetBundleLoader::LoadedBundleNames)
        // the scripts' answer: true when the bundle is not in the on-demand list
        .Method("IsInDownLoadList", &AssetBundleLoader::IsInDownLoadList)
        .Method("GetDownLoadFileInfo", &AssetBundleLoader::GetDownLoadFileInfo)
        .Method("PrintLog", &AssetBundleLoader::PrintLog);
}
