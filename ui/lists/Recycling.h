#pragma once
// What the pooled recycling lists share: an item object parked in the reuse queue, the pool a list binds
// (a shared template pool or its own), and the guard that lets a script called from inside a range update
// change the list only once that update is over.

#include <functional>
#include <utility>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "assets/pool/PoolCtrl.h"
#include "assets/pool/SceneObjectPool.h"
#include "assets/resource/YarvPrefabPool.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "engine/script/LuaState.h"

namespace YarvGame::UI {

struct WarpReuseItemData {
    glm::vec3 originScale{1.0f};
    engine::Handle<YarvGame::PoolCtrl> ItemPoolCtrl;
};

// The first-in first-out queue of parked items. It empties in every range update that rebinds as many
// items as it parks, and then keeps its storage, so steady scrolling allocates nothing.
class ReuseQueue {
public:
    bool empty() const { return head_ == items_.size(); }
    size_t size() const { return items_.size() - head_; }
    const WarpReuseItemData& front() const { return items_[head_]; }
    void push_back(const WarpReuseItemData& item) { items_.push_back(item); }
    void pop_front() {
        if (++head_ == items_.size()) clear();
    }
    void clear() {
        items_.clear();
        head_ = 0;
    }

private:
    std::vector<WarpReuseItemData> items_;
    size_t head_ = 0;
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

// Parks an item object: hidden by zero scale and a far position but still active, renamed, and queued
// for reuse with the scale it had.
void ParkItem(ReuseQueue& queue, const engine::Handle<PoolCtrl>& item, const std::string& name);
// The oldest parked item with its scale back, or none; entries whose object is gone are dropped.
PoolCtrl* TakeParkedItem(ReuseQueue& queue);
// A new item from the pool at the origin, its PoolCtrl returning it there and initialised without pausing;
// none without a pool.
PoolCtrl* SpawnItem(const ListPool& pool);

// The forced clear: items of a shared template pool are released to it one by one (named `releasedName`);
// the list's own pool takes every object back and leaves the pool module. The reuse queue is emptied.
template <class Slots>
void ForceClearItems(Slots& slots, ListPool& pool, ReuseQueue& queue, const std::string& prefabName,
                     const std::string& releasedName) {
    if (YarvPrefabPool::Exist(prefabName)) {
        for (auto& slot : slots) {
            if (PoolCtrl* ctrl = slot.ItemPoolCtrl.Get()) {
                ctrl->Release();
                ctrl->sceneObject()->SetName(releasedName);
            }
            slot.ItemPoolCtrl = {};
        }
    } else {
        if (SceneObjectPool* own = pool.Get()) own->UnSpawnAll();
        for (auto& slot : slots) slot.ItemPoolCtrl = {};
        pool.Drop();
    }
    queue.clear();
}

// The argument list of one call, from the ones calls before it gave back (with the list's script table first
// when it has one), and the call that gives it back: a callback may make another list call its own.
std::vector<engine::LuaValue> TakeListArguments(const engine::LuaTable& self);
void CallWithListArguments(const engine::LuaFunction& fn, std::vector<engine::LuaValue> arguments);

// A list's script callback when set, with the list's script table first when it has one. The arguments go
// into a reused list as they are made, so a call adds no allocation of its own once warm.
template <class... Args>
void CallListLua(const engine::LuaFunction& fn, const engine::LuaTable& self, Args&&... args) {
    if (!fn) return;
    std::vector<engine::LuaValue> arguments = TakeListArguments(self);
    (arguments.emplace_back(std::forward<Args>(args)), ...);
    CallWithListArguments(fn, std::move(arguments));
}

// Calls that change a list, made while the list is walking its slots (a script called from an item-init
// call), wait until the walk is over: changing the slots under the walk would invalidate it. The script
// sees the change applied only when its callback and the rest of the walk have returned; the first change
// a list defers is logged once (a warning naming the list), so that a script relying on it at once is found.
class ListGuard {
public:
    explicit ListGuard(std::string listType) : listType_(std::move(listType)) {}
    class Scope {
    public:
        explicit Scope(ListGuard& guard) : guard_(guard) { ++guard_.depth_; }
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        ListGuard& guard_;
    };
    // Runs `change` now, or after the running walk; `list` names the list in the one warning.
    void Run(std::function<void()> change, const engine::Object* list = nullptr);
    bool busy() const { return depth_ > 0; }

private:
    std::string listType_;
    bool deferralLogged_ = false;
    int depth_ = 0;
    std::vector<std::function<void()>> pending_;
};

}  // namespace YarvGame::UI
