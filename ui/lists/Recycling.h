#pragma once
// What the pooled recycling lists share: an item object parked in the reuse queue, the pool a list binds
// (a shared template pool or its own), and the guard that lets a script called from inside a range update
// change the list only once that update is over.

#include <functional>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "assets/pool/PoolCtrl.h"
#include "assets/pool/SceneObjectPool.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"

namespace YarvGame::UI {

struct WarpReuseItemData {
    glm::vec3 originScale{1.0f};
    engine::Handle<YarvGame::PoolCtrl> ItemPoolCtrl;
};

// The pool a list spawns from, found again by name on every use so that a pool cleared elsewhere is never
// touched after it is gone.
class ListPool {
public:
    // A shared pool of the template's name when one is registered, else the list's own, named after the
    // template and the list's instance id, made under `parent`.
    void Bind(const std::string& prefabName, engine::SceneObject* prefab, int32_t listId, engine::SceneObject* parent);
    SceneObjectPool* Get() const;
    bool bound() const { return !name_.empty(); }
    bool shared() const { return shared_; }
    const std::string& name() const { return name_; }
    // Removes the list's own pool from the pool module (its objects are destroyed at the end of the frame);
    // a shared pool is left alone. Either way the list holds no pool afterwards.
    void Drop();
    // The return operation a spawned item's PoolCtrl gets.
    PoolCtrl::ReleaseFunc ReleaseFunc() const;

private:
    std::string name_;
    bool shared_ = false;
};

// Local position of an item in its content: through its rectangle when it has one, so that the
// rectangle's anchored position agrees.
void SetItemLocalPosition(engine::SceneObject* object, const glm::vec3& position);

// Calls that change a list, made while the list is walking its slots (a script called from an item-init
// call), wait until the walk is over.
class ListGuard {
public:
    class Scope {
    public:
        explicit Scope(ListGuard& guard) : guard_(guard) { ++guard_.depth_; }
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        ListGuard& guard_;
    };
    // Runs `change` now, or after the running walk.
    void Run(std::function<void()> change);
    bool busy() const { return depth_ > 0; }

private:
    int depth_ = 0;
    std::vector<std::function<void()>> pending_;
};

}  // namespace YarvGame::UI
