/*
 * Hands out instances of a template, reusing waiting ones before making more, and takes them back.
 * Waiting instances stand in a queue of handles beside a queue of their ids, and a map tells
 * whether an id is waiting; these three must change together. A separate list holds the instances
 * made, so the number in use is the size of that list less the size of the queue. Handles are
 * resolved at each use because an instance may have been destroyed elsewhere.
 */
#include "assets/pool/SceneObjectPool.h"

#include <algorithm>
#include <stdexcept>

#include <fmt/format.h>

#include "assets/pool/PoolCtrl.h"
#include "engine/common/Exceptions.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"

namespace YarvGame {

using engine::Handle;
using engine::SceneObject;

SceneObjectPool::SceneObjectPool(std::string name, SceneObject* prefab, int32_t initialCount, bool setActiveRecursively,
                                 SceneObject* parent, bool isCreateFromAB, int32_t maxCapacity)
    : Prefab(prefab),
      IsCreateFromAB(isCreateFromAB),
      maxCapcity(maxCapacity),
      m_sName(std::move(name)),
      m_bSetActiveRecursively(setActiveRecursively) {
    // Both checks come before the first Instantiate, so a refused pool leaves no instances behind.
    if (!parent || parent->IsDestroyed())
        throw engine::ArgumentException("SceneObjectPool " + m_sName + ": a pool needs a parent");
    if (initialCount < 0)
        throw engine::ArgumentException(
            fmt::format("SceneObjectPool {}: negative initial count {}", m_sName, initialCount));
    m_kParent = parent->transform();
    for (int32_t i = 0; i < initialCount; ++i) {
        SceneObject* made = engine::Instantiate(Prefab.Get(), m_kParent.Get(), false);
        if (!made) {
            engine::Log::Warning("[SceneObjectPool] the made object is null: " + m_sName);
            continue;
        }
        made->transform()->SetPosition(glm::vec3(0));
        made->transform()->SetRotation(glm::quat(1, 0, 0, 0));
        m_kAllObjects.emplace_back(made);
        if (auto* ctrl = made->GetComponent<PoolCtrl>()) ctrl->Preload();
        PushAvailable(made);
        SetActive(made, false);
    }
}

void SceneObjectPool::SetActive(SceneObject* obj, bool active) const {
    if (!obj) return;
    obj->SetActive(active);
    // Switching off needs only the root, since children of an inactive object are inactive in the
    // hierarchy. Switching on recursively also turns on descendants that the template had switched
    // off.
    if (!m_bSetActiveRecursively || !active) return;
    engine::Transform* t = obj->transform();
    for (size_t i = 0; i < t->childCount(); ++i) SetActive(t->GetChild(i)->sceneObject(), true);
}

void SceneObjectPool::PushAvailable(SceneObject* obj) {
    m_kUnspawnObjects.push_back(Handle<SceneObject>(obj));
    // The id is stored apart from the handle so that the map entry can still be found when the
    // instance itself is gone.
    m_kUnspawnIds.push_back(obj->GetInstanceID());
    m_kQueued[obj->GetInstanceID()] = true;
}

// The queue must not be empty. The returned handle may resolve to null, which callers have to
// test. Without forget the map entry stays and is set to false, ready for the next return.
Handle<SceneObject> SceneObjectPool::PopAvailable(bool forget) {
    Handle<SceneObject> h = m_kUnspawnObjects.front();
    m_kUnspawnObjects.pop_front();
    if (forget)
        m_kQueued.erase(m_kUnspawnIds.front());
    else if (auto it = m_kQueued.find(m_kUnspawnIds.front()); it != m_kQueued.end())
        it->second = false;
    m_kUnspawnIds.pop_front();
    return h;
}

void SceneObjectPool::Kill(SceneObject* obj, bool immediately) {
    if (immediately)
        engine::DestroyImmediate(obj);
    else
        engine::Destroy(obj);
}

// Capacity does not limit spawning: when nothing waits, a new instance is made however many exist.
// It counts only when surplus instances are recycled.
SceneObject* SceneObjectPool::Spawn(const glm::vec3& position, const glm::quat& rotation) {
    if (!m_kUnspawnObjects.empty()) {
        SceneObject* obj = PopAvailable().Get();
        if (!obj) {
            engine::Log::Error("[SceneObjectPool] internal error: the taken object is null, pool " + m_sName);
            return nullptr;
        }
        // Placed before it is switched on, so it does not become active at the spot where it was
        // last used.
        obj->transform()->SetPosition(position);
        obj->transform()->SetRotation(rotation);
        SetActive(obj, true);
        return obj;
    }
    SceneObject* made = engine::Instantiate(Prefab.Get(), m_kParent.Get(), false);
    if (!made) {
        engine::Log::Error(fmt::format("Spawnnull == kObject AvailableObjects.Count:{}", m_kUnspawnObjects.size()));
        return nullptr;
    }
    made->transform()->SetPosition(position);
    made->transform()->SetRotation(rotation);
    m_kAllObjects.emplace_back(made);
    SetActive(made, true);
    return made;
}

bool SceneObjectPool::UnSpawn(SceneObject* obj) {
    if (!obj || obj->IsDestroyed()) {
        engine::Log::Error("[SceneObjectPool] UnSpawn of an object that does not exist, pool " + m_sName);
        return false;
    }
    // One lookup both tests for a second return and marks the instance as waiting.
    auto [queued, _] = m_kQueued.try_emplace(obj->GetInstanceID(), false);
    // A fresh instance has no entry, so the lookup inserts false and the return proceeds. A second
    // return finds true and is refused, which keeps one instance from being queued twice and
    // handed to two users.
    if (queued->second) {
        engine::Log::Error("Object already UnSpawn!" + obj->name());
        return false;
    }
    queued->second = true;
    m_kUnspawnObjects.push_back(Handle<SceneObject>(obj));
    m_kUnspawnIds.push_back(obj->GetInstanceID());
    // If the parent has been destroyed, the instance is still queued but stays where it is in the
    // hierarchy.
    if (engine::Transform* parent = m_kParent.Get()) obj->transform()->SetParent(parent, true);
    obj->SetActive(false);
    return true;
}

// Afterwards at least count instances wait, if none fails to be made: with 2 waiting and a count
// of 5, 2 are taken and 3 made. They are returned only after the loop, because an instance
// returned inside it would be handed out again by the next Spawn.
void SceneObjectPool::PrePopulate(int32_t count) {
    std::vector<SceneObject*> made;
    for (int32_t i = 0; i < count; ++i) {
        SceneObject* obj = Spawn(glm::vec3(0), glm::quat(1, 0, 0, 0));
        if (!obj) continue;
        obj->SetActive(false);
        made.push_back(obj);
    }
    for (SceneObject* obj : made) UnSpawn(obj);
}

void SceneObjectPool::UnSpawnAll() {
    // A snapshot: UnSpawn does not change the list, but an owner's hooks might.
    std::vector<Handle<SceneObject>> all = m_kAllObjects;
    for (const auto& h : all) {
        SceneObject* obj = h.Get();
        if (!obj) {
            engine::Log::Error("[UnSpawnAll]error:" + m_sName);
            continue;
        }
        // Waiting instances are inactive, so this test skips them instead of having UnSpawn report
        // them as returned twice.
        if (obj->activeSelf()) UnSpawn(obj);
    }
}

void SceneObjectPool::ClearAll(bool immediately) {
    m_kUnspawnObjects.clear();
    m_kUnspawnIds.clear();
    m_kQueued.clear();
    std::vector<Handle<SceneObject>> all;
    // The list is emptied before anything is destroyed, so code that runs during destruction
    // cannot disturb the walk and sees an empty pool.
    all.swap(m_kAllObjects);
    for (const auto& h : all)
        if (SceneObject* obj = h.Get()) Kill(obj, immediately);
}

void SceneObjectPool::RecycleSceneObject(bool immediately) {
    const int32_t available = GetAvailableCount();
    // Only waiting instances are measured here, while CheckIsMaxCapcity counts those in use too.
    // With a capacity of 10, 14 waiting means the 4 oldest go; 8 waiting and 6 out passes that
    // check, yet nothing is removed.
    const int32_t excess = available - maxCapcity;
    if (available < 1 || excess <= 0) return;
    for (int32_t i = 0; i < excess; ++i) {
        Handle<SceneObject> h = PopAvailable(/*forget=*/true);
        SceneObject* obj = h.Get();
        if (!obj) continue;
        // Leaving the list as well as the queue keeps the number in use unchanged.
        auto it = std::find(m_kAllObjects.begin(), m_kAllObjects.end(), h);
        if (it != m_kAllObjects.end()) m_kAllObjects.erase(it);
        Kill(obj, immediately);
    }
    engine::Log::Info(
        fmt::format("[SceneObjectPool]回收多余{0},池内当前未使用的数量:{1}", excess, GetAvailableCount()));
}

void SceneObjectPool::ForEach(const Excute& fn, bool activeOnly) const {
    if (!fn) return;
    // Walking a copy lets the callback spawn or clear. Without activeOnly it must accept null for
    // an instance that is gone.
    std::vector<Handle<SceneObject>> all = m_kAllObjects;
    for (const auto& h : all) {
        SceneObject* obj = h.Get();
        if (activeOnly && (!obj || !obj->activeInHierarchy())) continue;
        fn(obj);
    }
}

}  // namespace YarvGame

#include "engine/script/LuaClass.h"

YARV_LUA_PUBLISH(SceneObjectPool) {
    using YarvGame::SceneObjectPool;
    engine::LuaClass<SceneObjectPool>("YarvGame.SceneObjectPool")
        .Constructor<std::string, engine::SceneObject*, int32_t, bool, engine::SceneObject*, bool, int32_t>()
        .Method("Spawn", &SceneObjectPool::Spawn)
        .Method("UnSpawn", &SceneObjectPool::UnSpawn)
        .Method("PrePopulate", &SceneObjectPool::PrePopulate)
        .Method("UnSpawnAll", &SceneObjectPool::UnSpawnAll)
        .Method("ClearAll", &SceneObjectPool::ClearAll)
        .Method("RecycleSceneObject", &SceneObjectPool::RecycleSceneObject)
        .Method("GetActiveCount", &SceneObjectPool::GetActiveCount)
        .Method("GetAvailableCount", &SceneObjectPool::GetAvailableCount)
        .Method("GetAllCount", &SceneObjectPool::GetAllCount)
        .Method("CheckIsMaxCapcity", &SceneObjectPool::CheckIsMaxCapcity)
        .Method("SetMaxCapcity", &SceneObjectPool::SetMaxCapcity)
        .Method("ForEach", &SceneObjectPool::ForEach)
        .Method("GetUnspawnObjects",
                [](SceneObjectPool& p) {
                    // Scripts get a copy, so changing it leaves the queue and its index intact.
                    return std::vector<engine::Handle<engine::SceneObject>>(p.GetUnspawnObjects().begin(),
                                                                            p.GetUnspawnObjects().end());
                })
        .Method("GetAllObjects", [](SceneObjectPool& p) { return p.GetAllObjects(); })
        .Property("Name", [](SceneObjectPool& p) { return p.Name(); })
        .Field("Prefab", &SceneObjectPool::Prefab)
        .Field("LastUseTime", &SceneObjectPool::LastUseTime)
        .Field("IsCreateFromAB", &SceneObjectPool::IsCreateFromAB)
        .Field("maxCapcity", &SceneObjectPool::maxCapcity);
}
