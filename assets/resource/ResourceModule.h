/*
 * Passes requests for assets, configuration and Lua files to one replaceable loader and keeps the
 * books on loads still under way. An asynchronous load gets its id from AddCallBack, its arrival
 * is reported to DoCallBack under that id, and CloseCallBack takes the same id. The tables and the
 * loader are static, so a derived class works on the same ones, while the two load flags belong to
 * a single component. The configuration readers are thin wrappers that settle the extension and
 * end in one text reader or one byte reader.
 */
#pragma once
// The single facade for object templates, video clips, configuration text and bytes and Lua files by
// name. On top of the bundle loader it keeps a preload table (outstanding loads per template name, names
// compared exactly as passed), callback ids for asynchronous loads so that a caller can withdraw its
// interest, and the pool module. Its state is process-wide; one component lives on the persistent
// "ResourceModule" object and carries the two start-up flags.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <string>
#include <vector>

#include <tsl/ordered_map.h>

#include "assets/pool/PoolModule.h"
#include "assets/resource/IResourceLoader.h"
#include "assets/resource/LocalResources.h"
#include "engine/assets/AssetTypes.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/routine/Routine.h"

namespace YarvGame::AssetBundleModule {
// A forward declaration is enough because Initalize only takes this type inside a shared_ptr; code
// that calls its members needs the full definition.
class IAssetBundleLocator;
}

namespace YarvGame {

// Numbering starts at 1, so a zero-initialised value matches no enumerator.
enum class ResourceMessageType : int32_t { None = 1, Unknown = 2, NetworkError = 3 };

using ResourceMessageOkCallBack = std::function<void(ResourceMessageType, std::function<void()>)>;
using ResourceMessageOkCancelCallBack =
    std::function<void(ResourceMessageType, std::function<void()>, std::function<void()>)>;
using AssetsNeedUpdateCallBack = std::function<void(int64_t, std::function<void()>)>;

class ResourceModule : public engine::Component {
public:
    using ObjectCallBack = std::function<void(engine::Object*)>;
    using PoolCallBack = std::function<void(SceneObjectPool*)>;

    // The value kept per template name in m_kPreloadDict. The defaults matter: an entry created by
    // a plain lookup starts with zero counts and both flags off.
    struct PreloadCount {
        int32_t count = 0;
        int32_t times = 0;
        bool cache = false;
        bool isPool = false;
    };

    ResourceModule() = default;
    ResourceModule(const ResourceModule&) = delete;

    // ---- set-up and lifecycle ----
    static void SetLoader(std::shared_ptr<IResourceLoader> loader);
    // The pointer is borrowed from loader_ and is null while no loader is set, so test it before
    // use. Don't keep it across a SetLoader call, which may drop the last owner.
    static IResourceLoader* Loader() { return loader_.get(); }
    static void Initalize(ResourceMessageOkCallBack msg1, ResourceMessageOkCancelCallBack msg2,
                          std::shared_ptr<AssetBundleModule::IAssetBundleLocator> assetBundleLocator,
                          AssetsNeedUpdateCallBack assetsNeedUpdateCallBack, std::function<void()> endCallBack);
    static void EditorIntialize(std::vector<std::string> luaDirList, std::string configPath, bool luaBundleMode);
    static ResourceModule* GetInst(engine::SceneObject* root = nullptr);
    // Only points the shared handle at a component; it neither creates nor destroys one.
    // ResourceModuleHelper::GetInst calls it after building a new module object.
    static void SetInst(ResourceModule* inst) { instance = inst; }
    static PoolModule* GetPoolModule() { return poolModule.Get(); }
    static engine::Routine Reset();

    // These flags are not static. ResourceModuleHelper derives from this class, so its component
    // has its own pair, separate from the pair on the "ResourceModule" object: setting one leaves
    // the other unchanged.
    bool ResourceLoadOk() const { return resourceLoadOk_; }
    void ResourceLoadOk(bool v) { resourceLoadOk_ = v; }
    bool ResourceLoading() const { return resourceLoading_; }
    void ResourceLoading(bool v) { resourceLoading_ = v; }

    // ---- templates and pools ----
    static int32_t LoadPrefabAsync(const std::string& assetName, ObjectCallBack func, bool isCache);
    static engine::SceneObject* LoadPrefabSync(const std::string& assetName);
    static int32_t LoadPrefabAsyncAndCreatePool(const std::string& name, PoolCallBack action, engine::SceneObject* root,
                                                bool isCache = false);
    static void AddIfNotPreload(const std::string& name, bool isCache);
    static SceneObjectPool* CreateSceneObjectPool(const std::string& name, engine::SceneObject* prefab,
                                                  engine::SceneObject* parent, int32_t count);
    static void CloseCallBack(int32_t id);
    static void ReleaseResource(const std::string& name, bool clearImmediately);
    static void ReleasePool(const std::string& poolName, bool clearImmediately);
    // Uses count rather than operator[], which would insert an entry and so make the name look
    // preloaded from then on.
    static bool CheckIsPreloadPrefab(const std::string& name) { return m_kPreloadDict.count(name) != 0; }
    static void LoadVideoClipAsync(const std::string& assetName, ObjectCallBack func, bool isCache);
    static void Print();
    static void PreloadLog() {}

    // ---- configuration, files and cache ----
    static std::string LoadStringFromConfigFile(const std::string& fileName, const std::string& ext);
    // Pass the bare name, since the extension is added here: "items" is looked up as "items" with
    // ".json".
    static std::string LoadConfig(const std::string& configName) {
        return LoadStringFromConfigFile(configName, ".json");
    }
    // The multi-version and multi-language readers take the same path as LoadConfig, so one name
    // gives the same lookup through all three.
    static std::string LoadMultiVersionConfig(const std::string& configName) { return LoadConfig(configName); }
    static std::string LoadMultiLngConfig(const std::string& configName) { return LoadConfig(configName); }
    // An empty optional and an empty vector are different results, so test the optional before
    // touching the bytes.
    static std::optional<std::vector<uint8_t>> LoadMultiVersionConfigBytes(const std::string& configName) {
        return LoadBytesFromConfigFile(configName, ".json");
    }
    static std::optional<std::vector<uint8_t>> LoadMultiLngConfigBytes(const std::string& configName) {
        return LoadBytesFromConfigFile(configName, ".json");
    }
    // The caller supplies the extension here, including its leading dot, as in ".json".
    static std::optional<std::vector<uint8_t>> LoadConfigBytes(const std::string& configName, const std::string& ext) {
        return LoadBytesFromConfigFile(configName, ext);
    }
    static std::optional<std::vector<uint8_t>> LoadLuaFile(const std::string& fileName);

    static std::string GetDefaultConfigPath(const std::string& configName);
    static std::string GetConfigVariantName();
    static std::string GetLanguageVariantName();
    static bool CheckAndListenLoadFinish(std::function<void()> act);
    static void OnAssetsNeedUpdate(int64_t size, std::function<void()> okCallBack);
    static bool ClearCache();
    static bool ForceUpdateLocalFileDict(bool isABEncryption);
    static void SetResidentResWhiteList(const std::vector<std::string>& list);

    // ---- built-in resources (objects packed into the application, see LocalResources) ----
    template <typename T>
    static T* LoadFromLocalRes(const std::string& name) {
        return LocalResources::Load<T>(name);
    }
    template <typename T>
    static T* LoadAllFromLocalRes(const std::string& name, int32_t index) {
        auto all = LocalResources::LoadAll<T>(name);
        // An index outside the list gives null instead of reading past the end: with two objects,
        // 0 and 1 return one, while -1 and 2 return null.
        return index >= 0 && size_t(index) < all.size() ? all[size_t(index)] : nullptr;
    }
    static engine::SceneObject* LoadPrefabFromResource(const std::string& path) {
        return LoadFromLocalRes<engine::SceneObject>(path);
    }
    static engine::Sprite* LoadSpriteFromResources(const std::string& atlasPath, const std::string& spriteName);

    // ---- state, public as the scripts see it ----
    static inline ResourceMessageOkCallBack messageOkCallBack;
    static inline ResourceMessageOkCancelCallBack messageOkCancelCallBack;
    static inline AssetsNeedUpdateCallBack assetsNeedUpdate;
    // Unlike the inline members around them, poolModule and instance are only declared here, so
    // one source file must define them.
    static engine::Handle<PoolModule> poolModule;
    static engine::Handle<ResourceModule> instance;
    static inline std::vector<std::string> residentResWhiteList;

    // Read access for diagnostics and tests.
    static const tsl::ordered_map<std::string, PreloadCount>& PreloadDict() { return m_kPreloadDict; }
    static size_t PendingCallBackCount() { return m_kCallBackDict.size(); }
    static int32_t LastCallBackID() { return m_iCallBackID; }

protected:
    // Protected so that a derived class can run its own kinds of load through the same table.
    // Register first, start the load, then hand the id to DoCallBack when the result arrives, with
    // null for a failure.
    static int32_t AddCallBack(ObjectCallBack callback);
    static void DoCallBack(int32_t id, const std::string& name, engine::Object* obj, bool isPrefab);

private:
    static std::optional<std::vector<uint8_t>> LoadBytesFromConfigFile(const std::string& fileName,
                                                                       const std::string& ext);
    static void InstallPoolSource();
    static void EnsureResetHook();
    static bool TakeReleasedOnArrival(const std::string& name);
    static void ClearTables();

    // An ordered map iterates in insertion order, which a plain hash map would not. PreloadDict
    // exposes this table by reference, so don't insert or erase while iterating over it.
    static inline tsl::ordered_map<std::string, PreloadCount> m_kPreloadDict;
    // Keyed by the id from AddCallBack. The helper's asset loads register here too, so ids from
    // both classes share one number space.
    static inline std::unordered_map<int32_t, ObjectCallBack> m_kCallBackDict;
    static inline int32_t m_iCallBackID = 0;
    // Ids closed by their caller whose load has not arrived yet.
    static inline std::unordered_set<int32_t> closedIds_;
    // References already given back on the arrival of a closed load, per name: the caller's matching
    // ReleaseResource takes one of these instead of releasing the bundle a second time.
    static inline std::unordered_map<std::string, int32_t> releasedOnArrival_;
    // Shared ownership keeps the loader alive for as long as the module refers to it, whatever its
    // creator does with its own pointer.
    static inline std::shared_ptr<IResourceLoader> loader_;

    bool resourceLoadOk_ = false;
    bool resourceLoading_ = false;
};

}  // namespace YarvGame
