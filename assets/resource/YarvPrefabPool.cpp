/*
 * Hands out pools shared by template name, with a reference count deciding when a pool is really
 * cleared. Both create calls take a reference, then reuse a pool that is still valid or have the
 * pool module make one, at once or after the prefab has loaded. Spawning, unspawning and lookups
 * go through one check against the module, since the pointers kept here are not owned. Clearing
 * one name gives back one reference; clearing without a name drops all pools and counts.
 * Everything is static, so all callers share the same tables.
 */
#include "assets/resource/YarvPrefabPool.h"

#include <vector>

#include <fmt/format.h>

#include "assets/pool/PoolModule.h"
#include "assets/pool/SceneObjectPool.h"
#include "assets/resource/ResourceModule.h"
#include "engine/log/Log.h"

namespace YarvGame {

using engine::Log;

// Applies delta and tells whether the count is now used up. A first reference goes from 0 to 1 and
// returns false; releasing it goes from 1 to 0, moves the epoch on and returns true.
bool YarvPrefabPool::RefCount(const std::string& name, int32_t delta) {
    auto it = poolRefCount.find(name);
    const int32_t current = it == poolRefCount.end() ? 0 : it->second;
    int32_t next = current + delta;
    if (next < 0) {
        Log::Error(fmt::format("[YarvPrefabPool] {0}的引用计数={1}池的管理出错", name, next));
        // A release without a reference is ignored: the count stays where it was.
        return true;
    }
    poolRefCount[name] = next;
    if (next == 0) ++epoch_[name];
    return next <= 0;
}

engine::SceneObject* YarvPrefabPool::ParentOr(engine::SceneObject* parent) {
    if (parent && !parent->IsDestroyed()) return parent;
    return defaultParent ? defaultParent() : nullptr;
}

SceneObjectPool* YarvPrefabPool::Resolve(const std::string& name) {
    auto it = poolDict.find(name);
    if (it == poolDict.end()) return nullptr;
    PoolModule* module = ResourceModule::GetPoolModule();
    // The stored pointer is only compared here, not followed, so a pool the module has already
    // dropped is never touched. The reference count is left as it is.
    if (!module || module->GetPoolByName(name) != it->second) {
        poolDict.erase(it);
        return nullptr;
    }
    return it->second;
}

bool YarvPrefabPool::Exist(const std::string& name) { return !name.empty() && Resolve(name) != nullptr; }

SceneObjectPool* YarvPrefabPool::Get(const std::string& name) { return Exist(name) ? Resolve(name) : nullptr; }

void YarvPrefabPool::CreateAsync(const std::string& name, int32_t initCount, int32_t maxCount,
                                 std::function<void(SceneObjectPool*)> callback, engine::SceneObject* parent) {
    if (name.empty()) return;
    RefCount(name, +1);
    if (SceneObjectPool* pool = Resolve(name)) {
        if (callback) callback(pool);
        return;
    }
    engine::Handle<engine::SceneObject> parentHandle(ParentOr(parent));
    // Reading through operator[] also creates the epoch entry, which Clear() needs in order to
    // move it on.
    const uint64_t startEpoch = epoch_[name];
    ResourceModule::LoadPrefabAsync(
        name,
        [name, initCount, maxCount, callback = std::move(callback), parentHandle, startEpoch](engine::Object* obj) {
            // Example: a request starts at epoch 0, Clear(name) takes the count to 0 and the epoch
            // to 1, and a new request brings the count back to 1. The first load then arrives with
            // 0 against 1 and is dropped without its callback; the second one makes the pool.
            if (epoch_[name] != startEpoch) return;
            auto count = poolRefCount.find(name);
            if (count != poolRefCount.end() && count->second <= 0) return;
            auto* prefab = dynamic_cast<engine::SceneObject*>(obj);
            PoolModule* module = ResourceModule::GetPoolModule();
            SceneObjectPool* pool =
                module ? module->CreatePool(name, prefab, initCount, false, parentHandle.Get(), maxCount) : nullptr;
            if (pool)
                poolDict[name] = pool;
            else
                poolDict.erase(name);
            if (callback) callback(pool);
        },
        true);
}

// An existing pool is returned as it is, with go, the counts and the parent unused. The reference
// is taken either way, so each call needs its own Clear(name).
SceneObjectPool* YarvPrefabPool::CreateSync(const std::string& name, engine::SceneObject* go, int32_t initCount,
                                            int32_t maxCount, engine::SceneObject* parent) {
    RefCount(name, +1);
    if (SceneObjectPool* pool = Resolve(name)) return pool;
    PoolModule* module = ResourceModule::GetPoolModule();
    SceneObjectPool* pool =
        module ? module->CreatePool(name, go, initCount, false, ParentOr(parent), maxCount) : nullptr;
    if (pool) poolDict[name] = pool;
    return pool;
}

engine::SceneObject* YarvPrefabPool::Spawn(const std::string& name) {
    SceneObjectPool* pool = Resolve(name);
    if (!pool) {
        Log::Error("[YarvPrefabPool] the pool has not been created, cannot spawn: " + name);
        return nullptr;
    }
    return pool->Spawn(glm::vec3(0), glm::quat(1, 0, 0, 0));
}

void YarvPrefabPool::UnSpwan(const std::string& name, engine::SceneObject* go) {
    // A missing pool is reported ahead of a missing or destroyed object, and both cases end in the
    // traceback hook when it is set.
    SceneObjectPool* pool = Resolve(name);
    if (!pool || !go || go->IsDestroyed()) {
        if (!pool)
            Log::Error("[YarvPrefabPool] the pool has not been created, cannot unspawn: " + name);
        else
            Log::Error("[YarvPrefabPool] the object does not exist, cannot unspawn: " + name);
        if (traceback) traceback();
        return;
    }
    pool->UnSpawn(go);
}

// Returns false while other users still hold references, and the pool then stays untouched.
bool YarvPrefabPool::Clear(const std::string& name) {
    if (!RefCount(name, -1)) return false;
    if (SceneObjectPool* pool = Resolve(name)) {
        pool->ClearAll(true);
        poolDict.erase(name);
        poolRefCount.erase(name);
    }
    return true;
}

void YarvPrefabPool::Clear() {
    // Names are copied out first because Resolve may erase from poolDict, which would break a loop
    // running over it.
    std::vector<std::string> names;
    for (const auto& [name, pool] : poolDict) names.push_back(name);
    for (const auto& name : names)
        if (SceneObjectPool* pool = Resolve(name)) pool->ClearAll(true);
    poolDict.clear();
    poolRefCount.clear();
    // With the counts gone, a pending load would find no entry and pass the count test in
    // CreateAsync; the moved epoch is what stops it.
    for (auto& [name, e] : epoch_) ++e;
}

}  // namespace YarvGame

#include "engine/script/LuaClass.h"

YARV_LUA_PUBLISH(YarvPrefabPool) {
    using YarvGame::YarvPrefabPool;
    engine::LuaClass<YarvPrefabPool>("YarvGame.YarvPrefabPool")
        .Static("CreateAsync", &YarvPrefabPool::CreateAsync)
        .Static("CreateSync", &YarvPrefabPool::CreateSync)
        .Static("Spawn", &YarvPrefabPool::Spawn)
        .Static("UnSpwan", &YarvPrefabPool::UnSpwan)
        .Static("Exist", &YarvPrefabPool::Exist)
        .Static("Get", &YarvPrefabPool::Get)
        .Static("Clear", static_cast<bool (*)(const std::string&)>(&YarvPrefabPool::Clear))
        .Static("Clear", static_cast<void (*)()>(&YarvPrefabPool::Clear));
}
