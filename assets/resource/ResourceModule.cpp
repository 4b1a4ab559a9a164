/*
 * Hands out resources through a pluggable loader and keeps the books that pair loads with
 * releases. An asynchronous template load stores its callback under an id; the arrival goes
 * through DoCallBack, which delivers the object or, if the id was closed or cleared, gives the
 * reference back to the loader. Templates that are not panels are also counted by name, and the
 * last release removes the count and clears the pool. These tables are static and are emptied by
 * Reset and by a world reset. SetLoader should precede any load, since without a loader requests
 * answer null or empty. The last part publishes the module to Lua.
 */
#include "assets/resource/ResourceModule.h"

#include <exception>
#include <stdexcept>
#include <limits>

#include <fmt/format.h>

#include "assets/bundle/AssetBundleFileManager.h"
#include "assets/bundle/AssetBundleManager.h"
#include "assets/pool/PoolModule.h"
#include "engine/common/Exceptions.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/io/Platform.h"
#include "engine/log/Log.h"
#include "foundation/prefs/YarvCacheManager.h"
#include "foundation/prefs/YarvPlayerPrefs.h"

namespace YarvGame {

using engine::Log;

// Both are handles, not owning pointers: once the object is destroyed they test false, and
// Initalize or GetInst creates a new one.
engine::Handle<PoolModule> ResourceModule::poolModule;
engine::Handle<ResourceModule> ResourceModule::instance;

namespace {
// The reference key for the module's own template loads and releases. Both sides must pass the
// same key, or a release would not match the reference its load took.
const std::string kEmptyKey;
// Matches the marker anywhere in the name: "Shop_Panel_2" is a panel, "ShopPanel" is not. Panels
// are left out of the preload counts, so loading and releasing must both use this test.
bool IsPanel(const std::string& name) { return name.find("_Panel") != std::string::npos; }
}  // namespace

void ResourceModule::EnsureResetHook() {
    // Keeps the hook from being registered twice. The hook itself sets the flag back to false, so
    // the first use after a world reset registers it again.
    static bool registered = false;
    if (registered) return;
    registered = true;
    // A world reset destroys the module's objects; the tables go back to their first state with them.
    engine::World::RegisterReset("ResourceModule", [] {
        m_iCallBackID = 0;
        m_kCallBackDict = {};
        m_kPreloadDict = {};
        closedIds_.clear();
        releasedOnArrival_.clear();
        residentResWhiteList.clear();
        registered = false;
    });
}

void ResourceModule::SetLoader(std::shared_ptr<IResourceLoader> loader) {
    EnsureResetHook();
    loader_ = std::move(loader);
    InstallPoolSource();
}

// The functions read loader_ when they are called, not when they are installed. A loader set later
// or replaced therefore takes effect at once, and SetLoader and Initalize may come in either
// order.
void ResourceModule::InstallPoolSource() {
    PoolModule::TemplateSource source;
    source.loadPrefabSync = [](const std::string& name, const std::string& key) -> engine::SceneObject* {
        return loader_ ? loader_->LoadPrefabSync(name, key) : nullptr;
    };
    source.releasePrefab = [](const std::string& name, const std::string& key) {
        if (loader_) loader_->ReleaseResource(name, key, true);
    };
    source.isPreloaded = [](const std::string& name) { return CheckIsPreloadPrefab(name); };
    PoolModule::SetTemplateSource(std::move(source));
}

// ---- set-up and lifecycle ----

void ResourceModule::Initalize(ResourceMessageOkCallBack msg1, ResourceMessageOkCancelCallBack msg2,
                               std::shared_ptr<AssetBundleModule::IAssetBundleLocator> assetBundleLocator,
                               AssetsNeedUpdateCallBack assetsNeedUpdateCallBack, std::function<void()> endCallBack) {
    // The callbacks are checked and stored one by one, and a missing one ends the set-up before
    // the bundle manager is initialised. Those accepted before it remain stored.
    if (!msg1) {
        Log::Error("[AssetBundleManager]错误，初始化的时候没有传入MessageOkCallBack方法");
        return;
    }
    messageOkCallBack = std::move(msg1);
    if (!msg2) {
        Log::Error("[AssetBundleManager]错误，初始化的时候没有传入MessageOkCancelCallBack方法");
        return;
    }
    messageOkCancelCallBack = std::move(msg2);
    if (!assetsNeedUpdateCallBack) {
        Log::Error("[AssetBundleManager]错误，初始化的时候没有传入AssetsNeedUpdateCallBack方法");
        return;
    }
    assetsNeedUpdate = std::move(assetsNeedUpdateCallBack);
    if (!endCallBack) {
        Log::Error("[AssetBundleManager]错误，初始化的时候没有传入StepEndCallBack方法");
        return;
    }
    AssetBundleModule::AssetBundleManager::Initialize(std::move(assetBundleLocator), std::move(endCallBack));
    // Runs only when there is no living pool module, so calling Initalize again keeps the existing
    // pools. The object must survive scene changes because the pools are shared by all scenes.
    if (!poolModule) {
        engine::SceneObject* object = engine::SceneObject::Create("PoolModule");
        engine::DontDestroyOnLoad(object);
        poolModule = object->AddComponent<PoolModule>();
        Log::Info("[poolModule.Initialize]Initialize instance");
    }
    InstallPoolSource();
}

void ResourceModule::EditorIntialize(std::vector<std::string> luaDirList, std::string configPath, bool luaBundleMode) {
    AssetBundleModule::AssetBundleManager::EditorInitialize(std::move(luaDirList), std::move(configPath),
                                                            luaBundleMode);
}

// Creates the module's persistent object on first use and returns the same one while it lives. The
// argument is ignored.
ResourceModule* ResourceModule::GetInst(engine::SceneObject*) {
    EnsureResetHook();
    if (!instance) {
        engine::SceneObject* object = engine::SceneObject::Create("ResourceModule");
        engine::DontDestroyOnLoad(object);
        instance = object->AddComponent<ResourceModule>();
        Log::Info("[ResourceModule.Initialize]Initialize instance");
    }
    return instance.Get();
}

void ResourceModule::ClearTables() {
    m_iCallBackID = 0;
    // Loads still in flight find their ids gone and drop their references on arrival.
    m_kCallBackDict = {};
    closedIds_.clear();
    releasedOnArrival_.clear();
    // The counts go without releasing anything: the bundle module's own reset unloads the bundles.
    m_kPreloadDict = {};
    // Clears all pools immediately, so pooled instances are not left behind when the bundles are
    // unloaded.
    if (PoolModule* pools = poolModule.Get()) pools->Clear(true);
}

engine::Routine ResourceModule::Reset() {
    // The tables are emptied before the wait, so a load arriving while the bundle module resets
    // finds no callback and cannot deliver an object from a bundle about to go.
    ClearTables();
    co_await AssetBundleModule::AssetBundleManager::Reset();
}

// ---- callback ids ----

int32_t ResourceModule::AddCallBack(ObjectCallBack callback) {
    EnsureResetHook();
    // Ids stay positive: after the largest one the count starts again at 1.
    m_iCallBackID = m_iCallBackID == std::numeric_limits<int32_t>::max() ? 1 : m_iCallBackID + 1;
    m_kCallBackDict[m_iCallBackID] = std::move(callback);
    return m_iCallBackID;
}

// Settles one finished load. A known id is used up and its callback gets the object, or null if
// the load failed. An unknown id means nobody wants the result any more, so the reference taken
// for it is returned to the loader.
void ResourceModule::DoCallBack(int32_t id, const std::string& name, engine::Object* obj, bool isPrefab) {
    auto it = m_kCallBackDict.find(id);
    if (it == m_kCallBackDict.end()) {
        // Only a closed id is noted by name, because its owner may still call ReleaseResource for
        // that load. After ClearTables closedIds_ is empty, so a late arrival just drops its
        // reference and leaves no note.
        if (closedIds_.erase(id) != 0) ++releasedOnArrival_[name];
        if (loader_) loader_->ReleaseResource(name, kEmptyKey, isPrefab);
        return;
    }
    ObjectCallBack callback = std::move(it->second);
    // Removed before the call: the callback may start further loads that add ids.
    m_kCallBackDict.erase(it);
    if (callback) callback(obj);
}

void ResourceModule::CloseCallBack(int32_t id) {
    // An id moves to closedIds_ only if its callback was still waiting. Closing an id that was
    // already delivered, or closing it twice, changes nothing, so closedIds_ holds only loads that
    // have yet to arrive.
    if (m_kCallBackDict.erase(id) != 0) closedIds_.insert(id);
}

// Uses up one note that a reference was already returned on arrival. Example: a template is loaded
// twice, the first load is closed, and both arrive. The first arrival releases one reference and
// sets the note to 1. Of two later ReleaseResource calls, the first takes the note and skips the
// loader, the second releases the other reference: two loads, two releases.
bool ResourceModule::TakeReleasedOnArrival(const std::string& name) {
    auto it = releasedOnArrival_.find(name);
    if (it == releasedOnArrival_.end()) return false;
    if (--it->second == 0) releasedOnArrival_.erase(it);
    return true;
}

// ---- templates and pools ----

int32_t ResourceModule::LoadPrefabAsync(const std::string& assetName, ObjectCallBack func, bool isCache) {
    // The count is taken before the load starts, so the name already has its entry while the load
    // is in flight. A failed load does not take it back; ReleaseResource does. A repeated load
    // only raises the count and leaves the first cache flag in place.
    if (!IsPanel(assetName)) {
        auto it = m_kPreloadDict.find(assetName);
        if (it != m_kPreloadDict.end())
            it.value().count += 1;
        else
            m_kPreloadDict.emplace(assetName, PreloadCount{1, 0, isCache, false});
    }
    const int32_t id = AddCallBack(std::move(func));
    // The callback may run before the id is returned, either because the loader answers at once or
    // because there is no loader. Callers must not count on having the id when the callback
    // starts.
    if (loader_)
        loader_->LoadPrefabAsync(
            assetName, [id, assetName](engine::Object* obj) { DoCallBack(id, assetName, obj, true); }, kEmptyKey);
    else
        DoCallBack(id, assetName, nullptr, true);
    return id;
}

// Despite its name, it also counts when the entry exists. It marks the entry as pooled, and later
// loads do not clear that mark, so the last release knows there is a pool to clear.
void ResourceModule::AddIfNotPreload(const std::string& name, bool isCache) {
    EnsureResetHook();
    auto it = m_kPreloadDict.find(name);
    if (it == m_kPreloadDict.end()) {
        m_kPreloadDict.emplace(name, PreloadCount{1, 0, isCache, true});
        return;
    }
    it.value().count += 1;
    it.value().isPool = true;
}

int32_t ResourceModule::LoadPrefabAsyncAndCreatePool(const std::string& name, PoolCallBack action,
                                                     engine::SceneObject* root, bool isCache) {
    AddIfNotPreload(name, isCache);
    // The load may outlast the root. The handle then gives null, and the pool is created without a
    // parent instead of with a dangling pointer.
    engine::Handle<engine::SceneObject> rootHandle(root);
    const int32_t id = AddCallBack([name, action = std::move(action), rootHandle](engine::Object*) {
        // The loaded object is not used: the pool is requested by name with a null template. This
        // also runs after a failed load, so the action has to accept a null pool. If the id is
        // closed first, neither the pool nor the action comes about.
        SceneObjectPool* pool = CreateSceneObjectPool(name, nullptr, rootHandle.Get(), 1);
        if (action) action(pool);
    });
    if (loader_)
        loader_->LoadPrefabAsync(
            name, [id, name](engine::Object* obj) { DoCallBack(id, name, obj, true); }, kEmptyKey);
    else
        DoCallBack(id, name, nullptr, true);
    return id;
}

SceneObjectPool* ResourceModule::CreateSceneObjectPool(const std::string& name, engine::SceneObject* prefab,
                                                       engine::SceneObject* parent, int32_t count) {
    PoolModule* pools = poolModule.Get();
    // Without a living pool module the result is null, and it is logged just like a pool that
    // could not be created.
    SceneObjectPool* pool = pools ? pools->CreatePool(name, prefab, count, false, parent, 10) : nullptr;
    if (!pool) Log::Error("[ResourceModule] the pool is null: " + name);
    return pool;
}

engine::SceneObject* ResourceModule::LoadPrefabSync(const std::string& assetName) {
    // A template that was not preloaded is only reported; the load is tried anyway. Panels are
    // exempt because they are never counted.
    if (!IsPanel(assetName) && !CheckIsPreloadPrefab(assetName))
        Log::Error("[LoadPrefabSync]必须先预加载资源:" + assetName);
    return loader_ ? loader_->LoadPrefabSync(assetName, kEmptyKey) : nullptr;
}

// Undoes one load. For a counted template it lowers the count, which may clear the pool, and then
// gives up one loader reference; a panel has only the reference. Any other name is logged and left
// alone, so an extra release cannot take a reference held by someone else. The second argument is
// ignored.
void ResourceModule::ReleaseResource(const std::string& name, bool) {
    if (CheckIsPreloadPrefab(name)) {
        ReleasePool(name, false);
        // TakeReleasedOnArrival comes first in the condition so that its note is used up even when
        // there is no loader.
        if (!TakeReleasedOnArrival(name) && loader_) loader_->ReleaseResource(name, kEmptyKey, true);
    } else if (IsPanel(name)) {
        if (!TakeReleasedOnArrival(name) && loader_) loader_->ReleaseResource(name, kEmptyKey, true);
    } else {
        Log::Error("[ReleaseResource]资源未加载就被释放: " + name);
    }
}

// Lowers the preload count and clears the pool when the last user leaves: with a count of 3, two
// calls bring it to 1 and the third removes the entry. It does not touch the loader's reference;
// ReleaseResource does that as well.
void ResourceModule::ReleasePool(const std::string& poolName, bool clearImmediately) {
    auto it = m_kPreloadDict.find(poolName);
    if (it == m_kPreloadDict.end()) {
        Log::Error(fmt::format("[ResourceModule] {0}没有预加载，不能执行ReleasePool操作！", poolName));
        return;
    }
    if (it->second.count > 1) {
        it.value().count -= 1;
        return;
    }
    // Copied before the erase, which destroys the entry it is read from.
    const bool isPool = it->second.isPool;
    m_kPreloadDict.erase(it);
    PoolModule* pools = poolModule.Get();
    // A template loaded without a pool has nothing to clear, and a pooled one may be released
    // before its load arrives and the pool exists.
    if (isPool && pools && pools->CheckPoolExist(poolName)) pools->Clear(clearImmediately, poolName);
}

// Clips get no id and no preload count, so such a load cannot be closed and its callback always
// gets the loader's answer. The last argument is ignored.
void ResourceModule::LoadVideoClipAsync(const std::string& assetName, ObjectCallBack func, bool) {
    if (!loader_) {
        if (func) func(nullptr);
        return;
    }
    loader_->LoadVideoClipAsync(assetName, [func = std::move(func)](engine::Object* clip) {
        if (func) func(clip);
    });
}

void ResourceModule::Print() {
    for (const auto& [name, entry] : m_kPreloadDict)
        Log::Info(fmt::format("[m_kPreloadDict]{} count:{} times:{} cache:{} isPool:{}", name, entry.count, entry.times,
                              entry.cache, entry.isPool));
}

// ---- configuration, files and cache ----

std::string ResourceModule::LoadStringFromConfigFile(const std::string& fileName, const std::string& ext) {
    if (!loader_) return "";
    // A missing file and an empty one both give an empty string; LoadBytesFromConfigFile keeps the
    // difference.
    return loader_->LoadConfigString(fileName, ext).value_or("");
}

std::optional<std::vector<uint8_t>> ResourceModule::LoadBytesFromConfigFile(const std::string& fileName,
                                                                            const std::string& ext) {
    if (!loader_) return std::nullopt;
    return loader_->LoadConfigBytes(fileName, ext);
}

std::optional<std::vector<uint8_t>> ResourceModule::LoadLuaFile(const std::string& fileName) {
    if (!loader_) return std::nullopt;
    return loader_->LoadLua(fileName);
}

// Puts the variant after the first folder and keeps only the next part of the path. With the
// variant "en", "table/item/extra" becomes "table/en/item". A name without a slash is logged and
// gives an empty path.
std::string ResourceModule::GetDefaultConfigPath(const std::string& configName) {
    const auto slash = configName.find('/');
    if (slash == std::string::npos) {
        Log::Error("[ResourceModule.GetDefaultConfigPath] a configuration name needs a folder: " + configName);
        return "";
    }
    std::string second = configName.substr(slash + 1);
    second = second.substr(0, second.find('/'));
    return configName.substr(0, slash) + "/" + GetConfigVariantName() + "/" + second;
}

std::string ResourceModule::GetConfigVariantName() { return loader_ ? loader_->ConfigVariantName() : ""; }
std::string ResourceModule::GetLanguageVariantName() { return loader_ ? loader_->LanguageVariantName() : ""; }

bool ResourceModule::CheckAndListenLoadFinish(std::function<void()> act) {
    // False means the action was not kept, so the caller must run the follow-up itself; it is also
    // the answer without a loader.
    return loader_ ? loader_->CheckAndListenLoadFinish(std::move(act)) : false;
}

void ResourceModule::OnAssetsNeedUpdate(int64_t size, std::function<void()> okCallBack) {
    if (assetsNeedUpdate)
        assetsNeedUpdate(size, std::move(okCallBack));
    else
        Log::Error("[ResourceModule.OnAssetsNeedUpdate] no host function to tell about the update");
}

// Deletes the stored preferences and then the download folder. False does not mean that nothing
// changed: if deleting the folder throws, the preferences are already gone. The data folder is
// checked first, so when it is not set neither deletion starts.
bool ResourceModule::ClearCache() {
    try {
        // Without a data folder the download folder would resolve to one at the file-system root.
        if (engine::Platform::PersistentDataPath().empty())
            throw engine::InvalidOperationException("no persistent data folder is set");
        Resource::YarvPlayerPrefs::DeleteAll();
        Resource::YarvCacheManager::DeleteDirectory(AssetBundleModule::AssetBundleFileManager::DataPath());
        return true;
    } catch (const std::exception& e) {
        Log::Warning(std::string("Clear Cache Error:") + e.what() + ",Continue!");
        return false;
    }
}

bool ResourceModule::ForceUpdateLocalFileDict(bool isABEncryption) {
    // Start-up asks before the bundle module root is initialised: the file manager, made on first use,
    // is all the refresh needs. Refusing here would make start-up clear the whole download cache.
    try {
        // Without a data folder the dictionary would be looked for in a folder at the file-system root.
        if (engine::Platform::PersistentDataPath().empty())
            throw engine::InvalidOperationException("no persistent data folder is set");
        // The refresh's own result is passed on, so false can mean either a refresh that reported
        // failure or an exception, and only the exception is logged here.
        return AssetBundleModule::AssetBundleManager::fileManager().RefreshLocalFileDictInfo(isABEncryption);
    } catch (const std::exception& e) {
        Log::Error(std::string("Force Update LocalFileDict Error:") + e.what() + ",Continue!");
        return false;
    }
}

// Returns the first living sprite with this name in registration order, so of two sprites with the
// same name under one path the earlier wins. Null when none matches.
engine::Sprite* ResourceModule::LoadSpriteFromResources(const std::string& atlasPath, const std::string& spriteName) {
    for (engine::Sprite* sprite : LocalResources::LoadAll<engine::Sprite>(atlasPath))
        if (sprite->name() == spriteName) return sprite;
    return nullptr;
}

// Adds to the list instead of replacing it, skipping names already present: "a" followed by "b",
// "a" leaves "a", "b". Only the world reset empties it; Reset does not.
void ResourceModule::SetResidentResWhiteList(const std::vector<std::string>& list) {
    for (const auto& name : list)
        if (std::find(residentResWhiteList.begin(), residentResWhiteList.end(), name) == residentResWhiteList.end())
            residentResWhiteList.push_back(name);
}

}  // namespace YarvGame

#include "engine/script/LuaClass.h"

YARV_LUA_PUBLISH_ENUM(ResourceMessageType) {
    using YarvGame::ResourceMessageType;
    engine::LuaEnum<ResourceMessageType>("YarvGame.ResourceMessageType")
        .Value("None", ResourceMessageType::None)
        .Value("Unknown", ResourceMessageType::Unknown)
        .Value("NetworkError", ResourceMessageType::NetworkError);
}

YARV_LUA_PUBLISH(ResourceModule) {
    using YarvGame::ResourceModule;
    using YarvGame::SceneObjectPool;
    // The casts on ResourceLoadOk and ResourceLoading pick the getter or the setter, since each
    // name stands for both and its plain address would be ambiguous. The white list, pool module
    // and instance are published with a getter only.
    engine::LuaClass<ResourceModule>("YarvGame.ResourceModule")
        .Static("Initalize", &ResourceModule::Initalize)
        // The routine runs on the module's own persistent object; the scripts cannot hold a routine.
        .Static("Reset", [] { ResourceModule::GetInst()->StartRoutine(ResourceModule::Reset()); })
        .StaticProperty(
            "messageOkCallBack", [] { return ResourceModule::messageOkCallBack; },
            [](YarvGame::ResourceMessageOkCallBack f) { ResourceModule::messageOkCallBack = std::move(f); })
        .StaticProperty(
            "messageOkCancelCallBack", [] { return ResourceModule::messageOkCancelCallBack; },
            [](YarvGame::ResourceMessageOkCancelCallBack f) { ResourceModule::messageOkCancelCallBack = std::move(f); })
        .StaticProperty(
            "assetsNeedUpdate", [] { return ResourceModule::assetsNeedUpdate; },
            [](YarvGame::AssetsNeedUpdateCallBack f) { ResourceModule::assetsNeedUpdate = std::move(f); })
        .Static("EditorIntialize", &ResourceModule::EditorIntialize)
        .Static("GetInst", &ResourceModule::GetInst)
        .Static("SetInst", &ResourceModule::SetInst)
        .Static("GetPoolModule", &ResourceModule::GetPoolModule)
        .Property("ResourceLoadOk", static_cast<bool (ResourceModule::*)() const>(&ResourceModule::ResourceLoadOk),
                  static_cast<void (ResourceModule::*)(bool)>(&ResourceModule::ResourceLoadOk))
        .Property("ResourceLoading", static_cast<bool (ResourceModule::*)() const>(&ResourceModule::ResourceLoading),
                  static_cast<void (ResourceModule::*)(bool)>(&ResourceModule::ResourceLoading))
        .Static("LoadPrefabAsync", &ResourceModule::LoadPrefabAsync)
        .Static("LoadPrefabSync", &ResourceModule::LoadPrefabSync)
        .Static("LoadPrefabAsyncAndCreatePool",
                [](const std::string& name, ResourceModule::PoolCallBack action, engine::SceneObject* root,
                   bool isCache) { return ResourceModule::LoadPrefabAsyncAndCreatePool(name, action, root, isCache); })
        .Static("LoadPrefabAsyncAndCreatePool",
                [](const std::string& name, ResourceModule::PoolCallBack action, engine::SceneObject* root) {
                    // A function pointer carries no default arguments, so the form without the
                    // cache flag is a separate entry that passes false.
                    return ResourceModule::LoadPrefabAsyncAndCreatePool(name, action, root, false);
                })
        .Static("AddIfNotPreload", &ResourceModule::AddIfNotPreload)
        .Static("CreateSceneObjectPool", &ResourceModule::CreateSceneObjectPool)
        .Static("CloseCallBack", &ResourceModule::CloseCallBack)
        .Static("ReleaseResource", &ResourceModule::ReleaseResource)
        .Static("ReleasePool", &ResourceModule::ReleasePool)
        .Static("CheckIsPreloadPrefab", &ResourceModule::CheckIsPreloadPrefab)
        .Static("LoadVideoClipAsync", &ResourceModule::LoadVideoClipAsync)
        .Static("Print", &ResourceModule::Print)
        .Static("PreloadLog", &ResourceModule::PreloadLog)
        .Static("LoadStringFromConfigFile", &ResourceModule::LoadStringFromConfigFile)
        .Static("LoadConfig", &ResourceModule::LoadConfig)
        .Static("LoadMultiVersionConfig", &ResourceModule::LoadMultiVersionConfig)
        .Static("LoadMultiLngConfig", &ResourceModule::LoadMultiLngConfig)
        .Static("LoadMultiVersionConfigBytes", &ResourceModule::LoadMultiVersionConfigBytes)
        .Static("LoadMultiLngConfigBytes", &ResourceModule::LoadMultiLngConfigBytes)
        .Static("LoadConfigBytes", &ResourceModule::LoadConfigBytes)
        .Static("LoadLuaFile", &ResourceModule::LoadLuaFile)
        .Static("GetDefaultConfigPath", &ResourceModule::GetDefaultConfigPath)
        .Static("GetConfigVariantName", &ResourceModule::GetConfigVariantName)
        .Static("GetLanguageVariantName", &ResourceModule::GetLanguageVariantName)
        .Static("CheckAndListenLoadFinish", &ResourceModule::CheckAndListenLoadFinish)
        .Static("OnAssetsNeedUpdate", &ResourceModule::OnAssetsNeedUpdate)
        .Static("ClearCache", &ResourceModule::ClearCache)
        .Static("ForceUpdateLocalFileDict", &ResourceModule::ForceUpdateLocalFileDict)
        .Static("SetResidentResWhiteList", &ResourceModule::SetResidentResWhiteList)
        .Static("LoadPrefabFromResource", &ResourceModule::LoadPrefabFromResource)
        .Static("LoadSpriteFromResources", &ResourceModule::LoadSpriteFromResources)
        .StaticProperty("residentResWhiteList", [] { return ResourceModule::residentResWhiteList; })
        .StaticProperty("poolModule", [] { return ResourceModule::poolModule; })
        .StaticProperty("instance", [] { return ResourceModule::instance; });
}
