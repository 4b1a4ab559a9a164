#include "ui/lists/Recycling.h"

#include "assets/resource/ResourceModule.h"
#include "assets/resource/YarvPrefabPool.h"
#include "engine/core/Transform.h"
#include "engine/ui/RectTransform.h"

namespace YarvGame::UI {

void ListPool::Bind(const std::string& prefabName, engine::SceneObject* prefab, int32_t listId,
                    engine::SceneObject* parent) {
    if (bound() && Get()) return;
    if (YarvPrefabPool::Get(prefabName)) {
        name_ = prefabName;
        shared_ = true;
        return;
    }
    shared_ = false;
    name_ = prefabName + std::to_string(listId);
    if (PoolModule* module = ResourceModule::poolModule.Get())
        module->CreatePool(name_, prefab, 4, false, parent, 10);
}

SceneObjectPool* ListPool::Get() const {
    if (name_.empty()) return nullptr;
    if (shared_) return YarvPrefabPool::Get(name_);
    PoolModule* module = ResourceModule::poolModule.Get();
    return module ? module->GetPoolByName(name_) : nullptr;
}

void ListPool::Drop() {
    if (!shared_ && !name_.empty())
        if (PoolModule* module = ResourceModule::poolModule.Get()) module->Clear(false, name_);
    name_.clear();
    shared_ = false;
}

PoolCtrl::ReleaseFunc ListPool::ReleaseFunc() const {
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
        t->SetLocalPosition({t->localPosition().x, t->localPosition().y, position.z});
    } else {
        t->SetLocalPosition(position);
    }
}

ListGuard::Scope::~Scope() {
    if (--guard_.depth_ > 0) return;
    while (!guard_.pending_.empty() && guard_.depth_ == 0) {
        auto change = std::move(guard_.pending_.front());
        guard_.pending_.erase(guard_.pending_.begin());
        change();
    }
}

void ListGuard::Run(std::function<void()> change) {
    if (depth_ > 0)
        pending_.push_back(std::move(change));
    else
        change();
}

}  // namespace YarvGame::UI
