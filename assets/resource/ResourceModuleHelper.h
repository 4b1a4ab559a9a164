#pragma once
// The resource module as the scripts reach it, with what they need on top of it: pools made under fixed roots
// chosen by a root type, typed asynchronous asset loads with callback ids, pools preloaded and cleared by
// lists, the unloading of the script text bundles once the scripts have been read into their state, an
// immediate unload of what nothing refers to, and configuration read by variant. Spawning actors from their
// pools needs the actor controller, so those two members are published from the actor factory's folder.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "assets/resource/ResourceModule.h"
#include "engine/assets/AssetTypes.h"
#include "engine/core/Object.h"
#include "engine/wiring/Slot.h"

namespace YarvGame {

enum class PoolRootType : int32_t { ACTOR = 0, SKILL = 1, OTHER = 2, UI = 3 };
const char* PoolRootTypeName(PoolRootType type);

class ResourceModuleHelper : public ResourceModule {
public:
    // Divisor of the integer model scale the scripts give spawned actors.
    static inline float ScaleFixParam = 100.0f;

    // The battle presentation's roots (actor, skill, UI), filled by the actors' installer.
    static inline engine::Slot<engine::SceneObject*(PoolRootType)> rootGo{"ResourceModuleHelper.rootGo",
                                                                          "yarv_actor_battle"};

    // The helper on its persistent object "ResourceModuleHelper", made on first use; a missing resource
    // module object is made with it.
    static ResourceModuleHelper* GetInst();
    // Force-unloads every loaded "lua_" bundle but the battle scripts, then the delayed bundles nothing
    // refers to.
    static void UnloadTextBundles();
    // The bytes of the ".json" configuration of that name in the active configuration variant, or none.
    // The variant asked for does not choose another file: the tables of every variant are found by the
    // same name.
    static std::optional<std::vector<uint8_t>> LoadVariantConfigBytes(const std::string& configName,
                                                                      const std::string& variant);

    // ACTOR: the actor root, UI: the UI root, any other value: the skill root.
    static engine::SceneObject* GetRootGoByRootType(PoolRootType rootType);
    // The action later receives the template's pool (or none when the load failed).
    static int32_t LoadPrefabAsyncAndCreatePool(const std::string& name, PoolCallBack action, PoolRootType root,
                                                bool isCache);
    // The asset from the bundle the asset list names for it; the action gets it, or none. Closing the id
    // before arrival gives the bundle's reference back on arrival.
    template <class T>
    static int32_t LoadAssetAsync(const std::string& assetName, ObjectCallBack action) {
        return LoadAssetAsync(assetName, T::StaticKind, std::move(action));
    }
    static int32_t LoadAssetAsync(const std::string& assetName, engine::AssetKind kind, ObjectCallBack action);
    // (template name, root type) pairs in the scripts' table order; the action is called once per pool.
    void PreloadPrefabListAsync(const std::vector<std::pair<std::string, int32_t>>& list, PoolCallBack action);
    // Releases, in order, every listed name that has a pool; the others are skipped.
    void ClearPoolByList(const std::vector<std::string>& names);
    static SceneObjectPool* GetPool(const std::string& name);
    // Runs initOk when the resources are ready; otherwise only marks them as loading (the action is dropped).
    void LoadResource(std::function<void()> initOk);
    // Drops the delayed bundles, then unloads every asset nothing refers to; onFinish once that is done.
    static void UnloadAssetsImmediate(std::function<void()> onFinish);
};

}  // namespace YarvGame
