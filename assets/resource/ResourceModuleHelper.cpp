/*
 * Builds the script-facing layer over the resource module and publishes it to Lua. Pool requests
 * turn a root type into a parent object and go on to the base class, while typed asset loads find
 * their bundle first and then use the base class's callback ids. GetInst must be able to supply a
 * live component, because the unload routine runs on it and the list methods are published as
 * instance methods. Tables from scripts are copied into ordinary vectors before any of this code
 * acts on them.
 */
#include "assets/resource/ResourceModuleHelper.h"

#include <string>
#include <vector>

#include "assets/loader/AssetBundleLoader.h"
#include "assets/pool/PoolModule.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/routine/Routine.h"
#include "engine/scene/SceneManager.h"
#include "engine/script/LuaClass.h"
#include "engine/script/LuaState.h"

#include <fmt/format.h>

namespace YarvGame {

namespace {
engine::Handle<ResourceModuleHelper> helperInstance;
}  // namespace

// Hides the base class's GetInst, so callers naming this class get the helper component and not
// the plain module.
ResourceModuleHelper* ResourceModuleHelper::GetInst() {
    if (!helperInstance) {
        engine::SceneObject* object = engine::SceneObject::Create("ResourceModuleHelper");
        engine::DontDestroyOnLoad(object);
        helperInstance = object->AddComponent<ResourceModuleHelper>();
    }
    // Checked on every call, outside the block above, so a missing module object is rebuilt even
    // when the helper already exists. SetInst then points the base class at the new component.
    if (!engine::SceneObject::Find("ResourceModule")) {
        engine::Log::Info("ResourceModuleHelper GetInst, ResourceModule not init.");
        engine::SceneObject* object = engine::SceneObject::Create("ResourceModule");
        engine::DontDestroyOnLoad(object);
        SetInst(object->AddComponent<ResourceModule>());
    }
    return helperInstance.Get();
}

void ResourceModuleHelper::UnloadTextBundles() {
    AssetBundleModule::AssetBundleLoader* loader = AssetBundleModule::AssetBundleLoader::Get();
    if (!loader) return;
    // Collected first: each unload changes the loaded list.
    std::vector<std::string> text;
    // The prefix must open the name, but the battle marker may stand anywhere in it: "lua_ui" is
    // collected, "lua_a_battlescript" stays loaded.
    for (const std::string& name : loader->LoadedBundleNames()) {
        if (name.starts_with("lua_") && name.find("_battlescript") == std::string::npos) text.push_back(name);
    }
    for (const std::string& name : text) loader->ForceUnloadBundle(name);
    loader->ForceRemoveDelayAB();
}

std::optional<std::vector<uint8_t>> ResourceModuleHelper::LoadVariantConfigBytes(const std::string& configName,
                                                                                 const std::string&) {
    return LoadConfigBytes(configName, ".json");
}

// Scripts pass root types as plain numbers that are cast to the enum, so a value outside 0 to 3
// can arrive and gets the fallback text.
const char* PoolRootTypeName(PoolRootType type) {
    switch (type) {
        case PoolRootType::ACTOR: return "ACTOR";
        case PoolRootType::SKILL: return "SKILL";
        case PoolRootType::OTHER: return "OTHER";
        case PoolRootType::UI: return "UI";
    }
    return "UNKNOWN";
}

engine::SceneObject* ResourceModuleHelper::GetRootGoByRootType(PoolRootType rootType) {
    if (!rootGo) return nullptr;
    // OTHER and out-of-range numbers fold into SKILL before the slot is called, so the slot only
    // sees ACTOR, SKILL or UI: a script passing 2 gets the root for 1.
    if (rootType != PoolRootType::ACTOR && rootType != PoolRootType::UI) rootType = PoolRootType::SKILL;
    return rootGo(rootType);
}

int32_t ResourceModuleHelper::LoadPrefabAsyncAndCreatePool(const std::string& name, PoolCallBack action,
                                                           PoolRootType root, bool isCache) {
    engine::SceneObject* rootObject = GetRootGoByRootType(root);
    // A missing root is logged but doesn't stop the load, which goes on with a null parent. The
    // message shows the type as requested, so OTHER is reported as OTHER although the skill root
    // was looked up.
    if (!rootObject)
        engine::Log::Error(std::string("[GetRootGoByRootType] return is null. PoolRootType: [") +
                           PoolRootTypeName(root) + "]");
    return ResourceModule::LoadPrefabAsyncAndCreatePool(name, std::move(action), rootObject, isCache);
}

int32_t ResourceModuleHelper::LoadAssetAsync(const std::string& assetName, engine::AssetKind kind,
                                             ObjectCallBack action) {
    IResourceLoader* loader = Loader();
    std::optional<std::string> bundle = loader ? loader->AssetBundleName(assetName, kind) : std::nullopt;
    // The message says that the bundle owning the asset could not be found. The request still goes
    // on, so the callback is answered through the same path as other loads.
    if (!bundle) engine::Log::ErrorF("找不到{}[{}]所属的AB包名", assetName, engine::KindName(kind));
    const std::string bundleName = bundle.value_or("");
    // Registered before the load starts, so a loader that answers within the call already finds
    // the id. With no loader, DoCallBack runs here, before the caller has received the id.
    const int32_t id = AddCallBack(std::move(action));
    if (loader)
        loader->LoadAssetAsync(bundleName, assetName, kind,
                               [id, bundleName](engine::Object* obj) { DoCallBack(id, bundleName, obj, false); });
    else
        DoCallBack(id, bundleName, nullptr, false);
    return id;
}

void ResourceModuleHelper::PreloadPrefabListAsync(const std::vector<std::pair<std::string, int32_t>>& list,
                                                  PoolCallBack action) {
    // The action is copied for each entry; moving it would leave later entries with an empty one.
    // The returned ids are not kept, so these loads can't be withdrawn one by one.
    for (const auto& [name, rootType] : list)
        LoadPrefabAsyncAndCreatePool(name, action, static_cast<PoolRootType>(rootType), true);
}

void ResourceModuleHelper::ClearPoolByList(const std::vector<std::string>& names) {
    PoolModule* pools = GetPoolModule();
    // Collected first: a release may clear a pool out of the table being read.
    std::vector<std::string> existing;
    // Without a pool module nothing is collected and nothing released. A name listed twice is
    // collected twice, because both checks run before the first release.
    for (const std::string& name : names)
        if (pools && pools->CheckPoolExist(name)) existing.push_back(name);
    for (const std::string& name : existing) ReleaseResource(name, false);
}

SceneObjectPool* ResourceModuleHelper::GetPool(const std::string& name) {
    PoolModule* pools = GetPoolModule();
    return pools ? pools->GetPoolByName(name) : nullptr;
}

void ResourceModuleHelper::LoadResource(std::function<void()> initOk) {
    // When the flag is set, initOk runs before this returns, and an empty function is accepted.
    if (ResourceLoadOk()) {
        if (initOk) initOk();
        return;
    }
    if (!ResourceLoading()) ResourceLoading(true);
}

namespace {
// The callback is taken by value so that it lives in the coroutine's own frame; a reference could
// dangle once the routine is suspended. Completion is polled once per frame, and a null operation
// goes straight to the callback.
engine::Routine UnloadUnused(std::function<void()> onFinish) {
    if (YarvGame::IResourceLoader* loader = YarvGame::ResourceModule::Loader()) loader->ForceRemoveDelayAB();
    std::shared_ptr<engine::SceneOperation> op = engine::SceneManager::Get().UnloadUnusedAssets();
    while (op && !op->IsDone()) co_await engine::NextFrame();
    if (onFinish) onFinish();
}
}  // namespace

void ResourceModuleHelper::UnloadAssetsImmediate(std::function<void()> onFinish) {
    // GetInst creates the helper if needed, so this also works as the first call made. The routine
    // runs on the helper's persistent object and so isn't tied to one scene.
    GetInst()->StartRoutine(UnloadUnused(std::move(onFinish)));
}

}  // namespace YarvGame

// ---- what the scripts see ----

namespace {
// A table's (key, value) pairs in the table's own iteration order, which a map would not keep.
struct LuaPairList {
    std::vector<std::pair<engine::LuaValue, engine::LuaValue>> pairs;
};
}  // namespace

template <>
struct engine::LuaStack<LuaPairList> {
    static constexpr bool kObject = false;
    static void Push(lua_State* L, const LuaPairList&) { lua_pushnil(L); }
    // A missing or nil argument passes as well as a table, and Get turns it into an empty list, so
    // scripts may leave the list out.
    static bool Check(lua_State* L, int i) { return lua_istable(L, i) || lua_isnoneornil(L, i); }
    static LuaPairList Get(lua_State* L, int i) {
        LuaPairList out;
        if (!lua_istable(L, i)) return out;
        // A relative index would point elsewhere once the loop pushes values, so it is made
        // absolute first: with five values on the stack, -2 becomes 5 - 2 + 1 = 4.
        const int t = i > 0 ? i : lua_gettop(L) + i + 1;
        // A nil key tells lua_next to begin with the table's first entry.
        lua_pushnil(L);
        while (lua_next(L, t) != 0) {
            // The key is read from a copy: reading a number key as text would change it under lua_next.
            lua_pushvalue(L, -2);
            // The stack now ends in key, value, key copy, so -1 is the copy and -2 the value.
            out.pairs.emplace_back(LuaValue::FromStack(L, -1), LuaValue::FromStack(L, -2));
            // Removes the copy and the value but leaves the original key, which the next lua_next
            // call needs to continue.
            lua_pop(L, 2);
        }
        return out;
    }
};

namespace {
// Number keys are formatted here and other kinds go through AsString, so tables indexed by number
// also yield names.
std::string KeyText(const engine::LuaValue& key) {
    if (key.kind() == engine::LuaValue::Kind::Number) return fmt::format("{}", key.AsNumber());
    return key.AsString();
}
}  // namespace

// Entries added with Static are called on the class, those added with Method need the object from
// GetInst. The lambdas adapt what scripts can pass, plain numbers and tables, to the C++ enum and
// vector parameters.
YARV_LUA_PUBLISH(ResourceModuleHelper) {
    using YarvGame::ResourceModuleHelper;
    engine::LuaClass<ResourceModuleHelper>("YarvGame.ResourceModuleHelper")
        .Base<YarvGame::ResourceModule>()
        .Static("GetInst", &ResourceModuleHelper::GetInst)
        .Static("UnloadTextBundles", &ResourceModuleHelper::UnloadTextBundles)
        .Static("LoadVariantConfigBytes", &ResourceModuleHelper::LoadVariantConfigBytes)
        .StaticProperty(
            "ScaleFixParam", [] { return ResourceModuleHelper::ScaleFixParam; },
            [](float v) { ResourceModuleHelper::ScaleFixParam = v; })
        .Static("GetRootGoByRootType", &ResourceModuleHelper::GetRootGoByRootType)
        .Static("LoadPrefabAsyncAndCreatePool", &ResourceModuleHelper::LoadPrefabAsyncAndCreatePool)
        .Static("LoadAssetAsync",
                [](const std::string& assetName, int32_t kind, ResourceModuleHelper::ObjectCallBack action) {
                    return ResourceModuleHelper::LoadAssetAsync(assetName, static_cast<engine::AssetKind>(kind),
                                                                std::move(action));
                })
        .Static("GetPool", &ResourceModuleHelper::GetPool)
        .Method("PreloadPrefabListAsync",
                [](ResourceModuleHelper& self, const LuaPairList& table, ResourceModuleHelper::PoolCallBack action) {
                    std::vector<std::pair<std::string, int32_t>> list;
                    // The key is the template name and the value its root type: {hero = 0}
                    // requests "hero" under the actor root. The cast drops a fraction.
                    for (const auto& [key, value] : table.pairs)
                        list.emplace_back(KeyText(key), static_cast<int32_t>(value.AsNumber()));
                    self.PreloadPrefabListAsync(list, std::move(action));
                })
        .Method("ClearPoolByList",
                [](ResourceModuleHelper& self, const LuaPairList& table) {
                    std::vector<std::string> names;
                    // Names come from the keys and the values are ignored, so a table in the shape
                    // used for preloading can be passed here as well.
                    for (const auto& [key, value] : table.pairs) names.push_back(KeyText(key));
                    self.ClearPoolByList(names);
                })
        .Method("LoadResource", &ResourceModuleHelper::LoadResource)
        .Static("UnloadAssetsImmediate", &ResourceModuleHelper::UnloadAssetsImmediate);
}
