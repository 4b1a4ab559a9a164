#pragma once
// One pool of instances of one object template. Available instances wait, deactivated, under the pool's
// parent in a first-in first-out queue; the pool also keeps every instance it made so that clearing it
// destroys them all, in use or not.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "assets/pool/FifoQueue.h"
#include "engine/core/SceneObject.h"

namespace YarvGame {

class SceneObjectPool {
public:
    using Excute = std::function<void(engine::SceneObject*)>;

    // Throws engine::ArgumentException for a missing parent or a negative initial count: no pool is made.
    SceneObjectPool(std::string name, engine::SceneObject* prefab, int32_t initialCount, bool setActiveRecursively,
                    engine::SceneObject* parent, bool isCreateFromAB, int32_t maxCapacity);

    SceneObjectPool(const SceneObjectPool&) = delete;
    SceneObjectPool& operator=(const SceneObjectPool&) = delete;

    // Script handles of a pool read as gone once the pool is freed.
    friend std::weak_ptr<const void> ScriptLifeToken(const SceneObjectPool* pool) {
        return pool ? std::weak_ptr<const void>(pool->alive_) : std::weak_ptr<const void>();
    }

    engine::SceneObject* Spawn(const glm::vec3& position, const glm::quat& rotation);
    bool UnSpawn(engine::SceneObject* obj);
    void PrePopulate(int32_t count);
    void UnSpawnAll();
    void ClearAll(bool immediately);
    void RecycleSceneObject(bool immediately);

    int32_t GetActiveCount() const { return int32_t(m_kAllObjects.size()) - int32_t(m_kUnspawnObjects.size()); }
    int32_t GetAvailableCount() const { return int32_t(m_kUnspawnObjects.size()); }
    int32_t GetAllCount() const { return int32_t(m_kAllObjects.size()); }
    bool CheckIsMaxCapcity() const { return int32_t(m_kAllObjects.size()) > maxCapcity; }
    void SetMaxCapcity(int32_t value) { maxCapcity = value; }

    void ForEach(const Excute& fn, bool activeOnly) const;

    const std::string& Name() const { return m_sName; }
    // Read only: the pool keeps an index of the queue for its duplicate test.
    const FifoQueue<engine::Handle<engine::SceneObject>>& GetUnspawnObjects() const { return m_kUnspawnObjects; }
    std::vector<engine::Handle<engine::SceneObject>>& GetAllObjects() { return m_kAllObjects; }
    engine::Transform* Parent() const { return m_kParent.Get(); }

    engine::Handle<engine::SceneObject> Prefab;
    float LastUseTime = 0;
    bool IsCreateFromAB = false;
    int32_t maxCapcity = 10;

private:
    void SetActive(engine::SceneObject* obj, bool active) const;
    static void Kill(engine::SceneObject* obj, bool immediately);
    void PushAvailable(engine::SceneObject* obj);
    // `forget`: the instance leaves the pool for good.
    engine::Handle<engine::SceneObject> PopAvailable(bool forget = false);

    std::string m_sName;
    FifoQueue<engine::Handle<engine::SceneObject>> m_kUnspawnObjects;
    // Instance ids of the queue, in the same order, and for every instance the pool has queued whether it
    // waits there now: UnSpawn's duplicate test takes constant time instead of a walk through the queue, and
    // an entry stays while its instance is out, so spawning and returning allocate nothing.
    FifoQueue<int32_t> m_kUnspawnIds;
    std::unordered_map<int32_t, bool> m_kQueued;
    std::vector<engine::Handle<engine::SceneObject>> m_kAllObjects;
    bool m_bSetActiveRecursively = false;
    engine::Handle<engine::Transform> m_kParent;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace YarvGame
