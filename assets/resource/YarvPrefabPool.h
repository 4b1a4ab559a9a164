#pragma once
// Shared pools keyed by template name with a reference count per name, so that independent users share
// one pool of a template and it is cleared only when the last of them lets go. The pools are the pool
// module's pools of the same name. Counts never go below zero: a release without a reference is logged
// and ignored.

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>

#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "engine/wiring/Slot.h"

namespace YarvGame {

class SceneObjectPool;

class YarvPrefabPool {
public:
    // The parent used when a caller gives none (the battle presentation's public template root).
    static inline engine::Slot<engine::SceneObject*()> defaultParent{"YarvPrefabPool.defaultParent",
                                                                     "yarv_actor_battle"};
    // Logs the script stack as an error, after a refused unspawn.
    static inline engine::Slot<void()> traceback{"YarvPrefabPool.traceback", "yarv_startup_api"};

    static void CreateAsync(const std::string& name, int32_t initCount, int32_t maxCount,
                            std::function<void(SceneObjectPool*)> callback, engine::SceneObject* parent);
    static SceneObjectPool* CreateSync(const std::string& name, engine::SceneObject* go, int32_t initCount,
                                       int32_t maxCount, engine::SceneObject* parent);
    static engine::SceneObject* Spawn(const std::string& name);
    static void UnSpwan(const std::string& name, engine::SceneObject* go);
    static bool Exist(const std::string& name);
    static SceneObjectPool* Get(const std::string& name);
    static void Clear();
    static bool Clear(const std::string& name);

    // The stored reference count of a name (0 when there is none).
    static bool HasCount(const std::string& name) { return poolRefCount.count(name) != 0; }
    static int32_t GetCount(const std::string& name) {
        auto it = poolRefCount.find(name);
        return it == poolRefCount.end() ? 0 : it->second;
    }

private:
    static bool RefCount(const std::string& name, int32_t delta);
    static engine::SceneObject* ParentOr(engine::SceneObject* parent);
    // The registered pool while the pool module still holds it under that name; a pool the module has
    // cleared in the meantime is forgotten here too.
    static SceneObjectPool* Resolve(const std::string& name);

    static inline std::unordered_map<std::string, SceneObjectPool*> poolDict;
    static inline std::unordered_map<std::string, int32_t> poolRefCount;
    // Moves on whenever a name's count comes down to zero, so that a load started before is ignored on
    // arrival even when a new reference was taken since.
    static inline std::unordered_map<std::string, uint64_t> epoch_;
};

}  // namespace YarvGame
