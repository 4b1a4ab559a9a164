/*
 * Moves item objects between pools, lists and the reuse queue, and runs the lists' script
 * callbacks. A list binds a ListPool, spawns through SpawnItem, and hands objects back through the
 * release function that SpawnItem installs. Parked items skip the pool: ParkItem hides and queues
 * them, and TakeParkedItem restores them. ListGuard counts nested walks and holds changes back
 * until the outermost one ends.
 */
#include "ui/lists/Recycling.h"

#include <mutex>
#include <unordered_set>

#include "assets/resource/ResourceModule.h"
#include "assets/resource/YarvPrefabPool.h"
#include "engine/core/Transform.h"
#include "engine/log/Log.h"
#include "engine/ui/RectTransform.h"
#include "host/components/NativeExtensions.h"

namespace YarvGame::UI {

void ListPool::Bind(const std::string& prefabName, engine::SceneObject* prefab, int32_t listId,
                    engine::SceneObject* parent) {
    // A bound name whose pool has since gone falls through and is bound afresh.
    if (bound() && Get()) return;
    if (YarvPrefabPool::Get(prefabName)) {
        name_ = prefabName;
        shared_ = true;
        return;
    }
    shared_ = false;
    // The id keeps two lists of one template apart: "Item" with list 42 gives "Item42".
    name_ = prefabName + std::to_string(listId);
    if (PoolModule* module = ResourceModule::poolModule.Get()) module->CreatePool(name_, prefab, 4, false, parent, 10);
}

SceneObjectPool* ListPool::Get() const {
    if (name_.empty()) return nullptr;
    if (shared_) return YarvPrefabPool::Get(name_);
    PoolModule* module = ResourceModule::poolModule.Get();
    return module ? module->GetPoolByName(name_) : nullptr;
}

// Only an own pool is cleared, but the name is forgotten in both cases, so Get returns null until
// the next Bind.
void ListPool::Drop() {
    if (!shared_ && !name_.empty())
        if (PoolModule* module = ResourceModule::poolModule.Get()) module->Clear(false, name_);
    name_.clear();
    shared_ = false;
}

namespace {
// Names of the shared template pools, kept for the process (there are as many as templates): a return
// operation that holds one pointer is small enough for std::function to keep in place, where a copy of the
// list's pool would cost a heap block for every object a list spawns.
const std::string* InternSharedName(const std::string& name) {
    static std::mutex mutex;
    static std::unordered_set<std::string> names;
    std::lock_guard lock(mutex);
    // A repeated name yields the element already there. Set elements keep their address when the
    // table grows, so the pointer stays valid.
    return &*names.insert(name).first;
}
}  // namespace

PoolCtrl::ReleaseFunc ListPool::ReleaseFunc() const {
    if (shared_) {
        const std::string* name = InternSharedName(name_);
        return [name](engine::SceneObject* object) {
            SceneObjectPool* pool = YarvPrefabPool::Get(*name);
            return pool ? pool->UnSpawn(object) : false;
        };
    }
    // The copy keeps the name even after the list drops its pool or is destroyed. A release that
    // finds no pool returns false.
    ListPool self = *this;
    return [self](engine::SceneObject* object) {
        SceneObjectPool* pool = self.Get();
        return pool ? pool->UnSpawn(object) : false;
    };
}

void SetItemLocalPosition(engine::SceneObject* object, const glm::vec3& position) {
    engine::Transform* t = object->transform();
    if (engine::RectTransform* rect = engine::RectTransform::Of(object)) {
        rect->SetLocalPosition2D({position.x, position.y});
        // Only z is new here; x and y are read back so that what the rectangle has just set
        // survives.
        t->SetLocalPosition({t->localPosition().x, t->localPosition().y, position.z});
    } else {
        t->SetLocalPosition(position);
    }
}

void ParkItem(ReuseQueue& queue, const engine::Handle<PoolCtrl>& item, const std::string& name) {
    engine::SceneObject* object = item->sceneObject();
    // The scale must be saved before the next line zeroes it, or the item would come back
    // invisible.
    queue.push_back({object->transform()->localScale(), item});
    object->transform()->SetLocalScale(glm::vec3(0.0f));
    SetItemLocalPosition(object, {0.0f, -10000.0f, 0.0f});
    object->SetName(name);
}

PoolCtrl* TakeParkedItem(ReuseQueue& queue) {
    while (!queue.empty() && !queue.front().ItemPoolCtrl.Get()) queue.pop_front();
    if (queue.empty()) return nullptr;
    // Copied, not referenced: popping the last entry clears the storage under the reference.
    WarpReuseItemData parked = queue.front();
    queue.pop_front();
    parked.ItemPoolCtrl->transform()->SetLocalScale(parked.originScale);
    return parked.ItemPoolCtrl.Get();
}

PoolCtrl* SpawnItem(const ListPool& pool) {
    SceneObjectPool* source = pool.Get();
    if (!source) return nullptr;
    engine::SceneObject* object = source->Spawn(glm::vec3(0.0f), glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    if (!object) return nullptr;
    PoolCtrl* ctrl = Components::NativeExtensions::GetComponentEx<PoolCtrl>(object);
    ctrl->SetReleaseFunc(pool.ReleaseFunc());
    ctrl->Initialize(false);
    return ctrl;
}

namespace {

// The argument lists no call holds: the lists' callbacks run on the main thread, one list per call in
// progress.
std::vector<std::vector<engine::LuaValue>>& SpareArguments() {
    static std::vector<std::vector<engine::LuaValue>> spare;
    return spare;
}

}  // namespace

std::vector<engine::LuaValue> TakeListArguments(const engine::LuaTable& self) {
    std::vector<engine::LuaValue> arguments;
    if (auto& spare = SpareArguments(); !spare.empty()) {
        // The list is moved out of the spare ones, so a nested call cannot take the one in use.
        arguments = std::move(spare.back());
        spare.pop_back();
    }
    if (self) arguments.emplace_back(engine::LuaRef(self));
    return arguments;
}

void CallWithListArguments(const engine::LuaFunction& fn, std::vector<engine::LuaValue> arguments) {
    fn.CallLogged(arguments);
    // Clearing drops the values but keeps the capacity for the next call.
    arguments.clear();
    SpareArguments().push_back(std::move(arguments));
}

ListGuard::Scope::~Scope() {
    if (--guard_.depth_ > 0) return;
    while (!guard_.pending_.empty() && guard_.depth_ == 0) {
        auto change = std::move(guard_.pending_.front());
        // The change leaves the queue before it runs, because it may open a scope or queue further
        // changes itself. Changes run in the order they were made.
        guard_.pending_.erase(guard_.pending_.begin());
        change();
    }
}

void ListGuard::Run(std::function<void()> change, const engine::Object* list) {
    if (depth_ == 0) return change();
    if (!deferralLogged_) {
        deferralLogged_ = true;
        engine::Log::Warning("[" + listType_ + "]" + (list ? list->name() : std::string()) +
                             ": a change made during the item update waits until the update is over");
    }
    pending_.push_back(std::move(change));
}

}  // namespace YarvGame::UI
