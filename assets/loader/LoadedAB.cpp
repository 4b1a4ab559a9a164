/*
 * Turns open requests into bundle records, builds the assets inside them on first use and closes a
 * bundle when its last referrer leaves. AssetBundleLoad::OnFinish creates the LoadedAB, whose Type
 * decides which referrers count and when assets are cached. The objects are owned by loaded_,
 * while m_kObjects holds only raw pointers under lower-case names, so a change to one must keep
 * the other in step. GetAsset answers in the call; GetAssetAsync hands back an AssetLoad that
 * builds its objects only when its own OnFinish runs.
 */
#include "assets/loader/LoadedAB.h"

#include <algorithm>
#include <cctype>

#include "assets/bundle/IAssetBundleLocator.h"
#include "assets/loader/AssetBundleLoader.h"
#include "engine/log/Log.h"
#include "engine/time/Time.h"

namespace YarvGame::AssetBundleModule {

namespace {
std::string Lower(std::string text) {
    // The lambda takes unsigned char because tolower is undefined for negative values, which bytes
    // above 127 become where char is signed.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}
bool CacheAllUsedAssets() {
    auto* locator = Locator::Inst();
    // Without a locator the answer is false, so only RESIDENT records pass the check in
    // TryCacheAsset.
    return locator && locator->CacheAllUsedAssets();
}
}  // namespace

// ---------------------------------------------------------------- LoadedAB

LoadedAB::LoadedAB(AssetBundleLoader& loader, std::shared_ptr<engine::AssetBundle> bundle, const std::string& referrer,
                   LoadedABType type)
    : name(bundle ? bundle->name() : std::string()), Type(type), m_kBundle(std::move(bundle)), loader_(loader) {
    // A RELEASE_ROOT_ON_CHANGE_SCENE record gets the root as a second referrer, which holds it
    // open until RemoveRootReference. Opened by "ui" it starts with two keys, "ui" and the root,
    // each counted once; opened by the root itself it starts with one.
    AddDependenciesBy(referrer);
    if (type == LoadedABType::RELEASE_ROOT_ON_CHANGE_SCENE && referrer != AssetBundleLoader::RootReference)
        AddDependenciesBy(AssetBundleLoader::RootReference);
}

LoadedAB::~LoadedAB() {
    // A record dropped without Unload (a replaced record after Merge) leaves the shared bundle open for the
    // record that replaced it; its own loaded objects go with it.
    m_kObjects.clear();
}

void LoadedAB::AddDependenciesBy(const std::string& key) {
    // Residents do not count ordinary referrers, since RemoveDependenciesBy never lets them go;
    // only the root is noted, and at most once.
    if (Type == LoadedABType::RESIDENT) {
        m_bUsable = true;
        if (key == AssetBundleLoader::RootReference && !m_kDependenciesBy.Contains(key)) m_kDependenciesBy.Add(key);
        return;
    }
    if (key.empty()) {
        engine::Log::Error("[AddDependenciesBy]_sDependenciesBy is empty:" + name);
        return;
    }
    // Makes a record usable again whose last referrer had already left, for example while its
    // delayed removal is pending.
    m_bUsable = true;
    // The root counts once here however often it asks, so that the single removal in
    // RemoveRootReference is enough to drop it.
    if (Type == LoadedABType::RELEASE_ROOT_ON_CHANGE_SCENE && key == AssetBundleLoader::RootReference &&
        m_kDependenciesBy.Contains(key))
        return;
    m_kDependenciesBy.Add(key);
}

bool LoadedAB::RemoveDependenciesBy(const std::string& key) {
    // The flag is cleared when the last referrer goes, so a second removal cannot schedule the
    // closing twice.
    if (!m_bUsable) {
        engine::Log::ErrorF("[AB] {} is not usable，Can`t remove dependencies for {}", name, key);
        return false;
    }
    if (Type == LoadedABType::RESIDENT) return false;
    if (Type == LoadedABType::RELEASE_ROOT_ON_CHANGE_SCENE && key == AssetBundleLoader::RootReference) return false;
    try {
        m_kDependenciesBy.Remove(key);
    } catch (const CounterException&) {
        engine::Log::ErrorF("[AB] {}没有记录被{}引用，无法减引用！", name, key);
    }
    // Other referrers remain, so the bundle stays open. A key counted twice is still there after
    // one removal and gives false; at count 1 it leaves and gives true.
    if (!IsNoDependenciesBy()) return !m_kDependenciesBy.Contains(key);
    m_bUsable = false;
    auto* locator = Locator::Inst();
    float delay = locator ? locator->DelayRemoveTime() : 0.0f;
    // Scene bundles skip the delay and are removed at once. For others the deadline is absolute:
    // at 100 seconds since startup with a delay of 5, DelayRemoveTime becomes 105.
    if (!IsStreamedSceneBundle() && delay > 0) {
        DelayRemoveTime = static_cast<float>(engine::Time::realtimeSinceStartup()) + delay;
        loader_.DelayRemoveAssetBundle(*this);
    } else {
        loader_.RemoveAssetBundle(name);  // may close this record; nothing below touches it
    }
    return true;
}

void LoadedAB::RemoveRootReference() {
    if (Type != LoadedABType::RELEASE_ROOT_ON_CHANGE_SCENE)
        engine::Log::Error("[RemoveRootReference]this LoadedAB is not RELEASE_ROOT_ON_CHANGE_SCENE type,name:" + name);
    // The flag spares the record for one call only: it is reset here, and the next call drops the
    // root.
    if (UnloadNextTime) {
        UnloadNextTime = false;
        return;
    }
    // The type has to change first, because RemoveDependenciesBy refuses to drop the root from a
    // RELEASE_ROOT_ON_CHANGE_SCENE record. From here on the record lives by its ordinary
    // referrers.
    Type = LoadedABType::UNLOAD_BY_DEPENDENCES;
    if (RemoveDependenciesBy(AssetBundleLoader::RootReference)) UnloadDependencies();
}

// Takes this bundle's name out of the referrers of each dependency that is still loaded, which may
// close those in turn.
void LoadedAB::UnloadDependencies() {
    for (const auto& dep : loader_.GetDependencies(name)) {
        auto it = loader_.m_LoadedAssetBundles.find(dep);
        if (it == loader_.m_LoadedAssetBundles.end()) continue;
        auto keep = it->second;  // the call may close the dependency
        keep->RemoveDependenciesBy(name);
    }
}

// The name cache is emptied before the objects it points to go. Without UnloadMode the objects
// move to the loader's survivors_, so pointers already handed out outlive the closed bundle; with
// it they are destroyed by the clear at the end.
void LoadedAB::Unload() {
    m_kObjects.clear();
    m_kDependenciesBy.Clear();
    if (m_kBundle) m_kBundle->Unload();
    if (!UnloadMode) {
        for (auto& [index, object] : loaded_) loader_.survivors_.push_back(std::move(object));
    }
    loaded_.clear();
}

void LoadedAB::Merge(LoadedAB& other) {
    // The older record's objects move over so that pointers handed out from it stay valid.
    for (auto& [index, object] : other.loaded_) {
        if (!loaded_.count(index)) loaded_.emplace(index, std::move(object));
    }
    other.loaded_.clear();
    for (const auto& [key, object] : other.m_kObjects) {
        if (!m_kObjects.count(key)) m_kObjects.emplace(key, object);
    }
    other.m_kObjects.clear();
    // Counts are replayed one by one through AddDependenciesBy, so this record's Type rules apply:
    // a key counted 3 times is added 3 times to an ordinary record, but the root still only once
    // to a RELEASE_ROOT_ON_CHANGE_SCENE one.
    for (const auto& [key, count] : other.m_kDependenciesBy) {
        for (int32_t i = 0; i < count; ++i) AddDependenciesBy(key);
    }
}

// ---------------------------------------------------------------- assets

std::vector<engine::Object*> LoadedAB::LoadFromBundle(const std::string& lowerName,
                                                      std::optional<engine::AssetKind> kind) {
    std::vector<engine::Object*> found;
    // A closed or absent bundle gives an empty list, which callers treat as not found.
    if (!m_kBundle || !m_kBundle->isLoaded()) return found;
    const auto& entries = m_kBundle->entries();
    for (size_t i = 0; i < entries.size(); ++i) {
        const auto& entry = entries[i];
        engine::AssetKind entryKind = engine::KindFromName(entry.kind);
        if (kind && !engine::IsKindOf(entryKind, *kind)) continue;
        if (!lowerName.empty() && Lower(entry.name) != lowerName) continue;
        // Objects are keyed by entry index, not name, so two entries of one name get an object
        // each, and a later request for the same entry returns the same pointer even if the name
        // cache was never filled.
        auto it = loaded_.find(i);
        if (it == loaded_.end()) {
            auto bytes = m_kBundle->ReadAssetBytes(entry.name);
            // An entry whose bytes cannot be read is left out and not remembered, so the next
            // request tries it again.
            if (!bytes) continue;
            it = loaded_.emplace(i, engine::CreateAsset(entryKind, entry.name, std::move(*bytes))).first;
        }
        found.push_back(it->second.get());
    }
    return found;
}

engine::Object* LoadedAB::CachedAsset(const std::string& lowerName) const {
    auto it = m_kObjects.find(lowerName);
    return it == m_kObjects.end() ? nullptr : it->second;
}

engine::Object* LoadedAB::GetAsset(const std::string& asset, std::optional<engine::AssetKind> kind) {
    std::string lower = Lower(asset);
    if (auto* cached = CachedAsset(lower)) return cached;
    engine::Object* result = nullptr;
    if (kind == engine::AssetKind::Sprite) {
        // One sprite request loads and caches all sprites of the bundle, whatever the caching
        // policy says, so later sprite requests are answered by the lookup above.
        for (auto* sprite : LoadFromBundle("", engine::AssetKind::Sprite)) {
            std::string spriteName = Lower(sprite->name());
            CacheAsset(spriteName, sprite);
            if (spriteName == lower) result = sprite;
        }
    } else {
        auto objects = LoadFromBundle(lower, kind);
        // Matches come in entry order, so the first fitting entry of the bundle wins.
        if (!objects.empty()) result = objects.front();
    }
    if (result) TryCacheAsset(lower, result);
    return result;
}

std::unique_ptr<AssetLoad> LoadedAB::GetAssetAsync(const std::string& asset,
                                                   AssetBundleDefine::AssetLoadCallBack callback,
                                                   std::optional<engine::AssetKind> kind) {
    std::string lower = Lower(asset);
    if (auto* cached = CachedAsset(lower)) {
        callback(cached);
        return nullptr;
    }
    // The callbacks below capture a plain this, so the request needs a shared owner of the record
    // until it finishes. With no record of this name in the loader's table, self is null and the
    // request answers null.
    auto self = loader_.m_LoadedAssetBundles.count(name) ? loader_.m_LoadedAssetBundles.at(name) : nullptr;
    if (kind == engine::AssetKind::Sprite) {
        auto cache = MakeChain<AssetBundleDefine::AssetLoadCacheCallBack>(
            [this, lower](const std::vector<engine::Object*>& objects, AssetBundleDefine::AssetLoadCallBack cb) {
                for (auto* object : objects) CacheAsset(Lower(object->name()), object);
                cb(CachedAsset(lower));
            });
        auto load = std::make_unique<AssetLoad>(self, kind, std::move(callback), std::move(cache));
        // Set after construction, the name does not narrow the load: wholeBundle_ makes OnFinish
        // fetch every sprite, and the cache callback then picks this one.
        load->name = lower;
        return load;
    }
    auto cache = MakeChain<AssetBundleDefine::AssetLoadCacheCallBack>(
        [this, lower](const std::vector<engine::Object*>& objects, AssetBundleDefine::AssetLoadCallBack cb) {
            engine::Object* answer = nullptr;
            for (auto* object : objects) {
                std::string objectName = Lower(object->name());
                TryCacheAsset(objectName, object);
                if (objectName == lower) answer = object;
            }
            // Runs even when no object matched, so the requester gets null instead of waiting
            // forever.
            cb(answer);
        });
    return std::make_unique<AssetLoad>(lower, self, kind, std::move(callback), std::move(cache));
}

void LoadedAB::CacheAllAssets() {
    // Goes straight to CacheAsset, past the policy check in TryCacheAsset.
    for (auto* object : LoadFromBundle("", std::nullopt)) CacheAsset(Lower(object->name()), object);
}

void LoadedAB::CacheAsset(const std::string& asset, engine::Object* object) {
    if (!object) return;
    m_kObjects.emplace(asset, object);  // the first object of a name stays
}

void LoadedAB::TryCacheAsset(const std::string& asset, engine::Object* object) {
    if (Type == LoadedABType::RESIDENT || CacheAllUsedAssets()) CacheAsset(asset, object);
}

void LoadedAB::UnloadAsset(const std::string& asset) {
    auto it = m_kObjects.find(asset);
    if (it == m_kObjects.end()) {
        engine::Log::WarningF("当前没有缓存{}，无法卸载", asset);
        return;
    }
    engine::Object* object = it->second;
    m_kObjects.erase(it);
    // The cache entry goes first, then the owning slot, which has to be searched by pointer
    // because loaded_ is keyed by entry index. Erasing it destroys the object, so pointers handed
    // out earlier must no longer be used.
    for (auto l = loaded_.begin(); l != loaded_.end(); ++l) {
        if (l->second.get() == object) {
            loaded_.erase(l);
            break;
        }
    }
}

bool LoadedAB::IsStreamedSceneBundle() const {
    if (!m_kBundle) return false;
    // A single scene entry is enough; RemoveDependenciesBy then skips the delayed removal.
    for (const auto& entry : m_kBundle->entries()) {
        if (engine::KindFromName(entry.kind) == engine::AssetKind::SceneAsset) return true;
    }
    return false;
}

// ---------------------------------------------------------------- AssetBundleLoad

AssetBundleLoad::AssetBundleLoad(AssetBundleLoader& loader, std::string bundle, std::string referrer, LoadedABType type,
                                 AssetBundleDefine::AssetBundleLoadCallBack callback)
    : name(std::move(bundle)),
      m_sDependenciesBy(std::move(referrer)),
      m_kCallBack(std::move(callback)),
      m_eType(type),
      loader_(loader) {
    auto path = loader.ResolvePath(name, true);
    // An unresolved path becomes a request completed with no bundle, so the failure takes the
    // normal route through OnFinish.
    m_Operation = path ? AssetBundleOpenRule::LoadAssetbundleAsync(*path, name)
                       : engine::AssetBundleCreateRequest::Completed(nullptr);
    // IsDone is false while m_Operation is null, so a load left without a request would never
    // finish.
    if (!m_Operation) m_Operation = engine::AssetBundleCreateRequest::Completed(nullptr);
    if (const auto* manifest = loader.AssetBundleManifestObject()) {
        for (const auto& dep : manifest->GetDirectDependencies(name))
            Dependeccies.push_back(loader.RemapVariantName(dep));
    } else {
        engine::Log::Error("[AssetBundleLoad]no AssetBundleManifestObject,name:" + name);
    }
}

void AssetBundleLoad::ForceComplete() {
    // A bundle once obtained is kept, so OnFinish can call this again after an earlier forced
    // completion.
    if (!Bundle && m_Operation) Bundle = m_Operation->assetBundle();
}

// Fills record and returns the callback chain without running it; that is left to the caller. The
// chain is returned on failure too, with a null record, so waiting requesters can still be
// answered.
AssetBundleDefine::AssetBundleLoadCallBack AssetBundleLoad::OnFinish(std::shared_ptr<LoadedAB>& record) {
    ForceComplete();
    if (!Bundle) {
        engine::Log::ErrorF("AB包加载失败：{}", name);
        record = nullptr;
    } else {
        record = std::make_shared<LoadedAB>(loader_, Bundle, m_sDependenciesBy, m_eType);
        auto* locator = Locator::Inst();
        if (m_eType == LoadedABType::RESIDENT && locator && locator->CacheAllAssetsForResident())
            record->CacheAllAssets();
    }
    return m_kCallBack;
}

// ---------------------------------------------------------------- AssetLoad

AssetLoad::AssetLoad(std::string asset, std::shared_ptr<LoadedAB> record, std::optional<engine::AssetKind> kind,
                     AssetBundleDefine::AssetLoadCallBack callback,
                     AssetBundleDefine::AssetLoadCacheCallBack cacheCallBack)
    : name(std::move(asset)),
      m_kAssetCallBack(std::move(callback)),
      m_kCacheAssetCallBack(std::move(cacheCallBack)),
      m_kBundle(std::move(record)),
      kind_(kind) {}

AssetLoad::AssetLoad(std::shared_ptr<LoadedAB> record, std::optional<engine::AssetKind> kind,
                     AssetBundleDefine::AssetLoadCallBack callback,
                     AssetBundleDefine::AssetLoadCacheCallBack cacheCallBack)
    : AssetLoad(std::string(), std::move(record), kind, std::move(callback), std::move(cacheCallBack)) {
    // This flag, not the empty name, marks a whole-bundle request, so name may be filled in later.
    wholeBundle_ = true;
}

void AssetLoad::OnFinish() {
    std::vector<engine::Object*> objects;
    // Everything is moved into locals first: the local record stays alive while the callbacks run,
    // and the request no longer holds it if they come back to it.
    auto record = std::move(m_kBundle);
    auto callback = std::move(m_kAssetCallBack);
    auto cache = std::move(m_kCacheAssetCallBack);
    m_kBundle = nullptr;
    m_kAssetCallBack = {};
    // Checked at finish time because the bundle may have been closed since the request was made.
    bool open = record && record->m_kBundle && record->m_kBundle->isLoaded();
    if (open) objects = record->LoadFromBundle(wholeBundle_ ? std::string() : name, kind_);
    if (open && cache) {
        cache(objects, callback);
    } else {
        callback(nullptr);
    }
}

}  // namespace YarvGame::AssetBundleModule
