/*
 * Answers engine questions for native callers: whether this is the main thread, whether an object
 * belongs to the running game, and what lies below an object. The searches return an empty list or
 * null for a null start, so callers can pass on an unchecked lookup result.
 */
#include "foundation/sceneutil/EngineBasicExt.h"

#include <functional>
#include <typeindex>

#include "engine/core/Player.h"
#include "engine/log/Log.h"
#include "foundation/shader/TypeRegistry.h"

namespace YarvGame::SceneUtil {

bool EngineBasicExt::IsMainThread() {
    // The engine's own query, taken once.
    static const std::function<bool()> query = &engine::Player::IsMainThread;
    return query();
}

bool EngineBasicExt::IsMainPlaying(const engine::Object* uObj) {
    // The thread test comes before any call on the object, so off the main thread the object is
    // not queried at all.
    if (!uObj || !IsMainThread()) return false;
    try {
        return uObj->GetInstanceID() < 0 && !uObj->IsDestroyed() && engine::Player::isPlaying();
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("[EngineBasicExt] ") + e.what());
        return false;
    }
}

std::vector<engine::Component*> EngineBasicExt::GetComponentsInChildren(const engine::SceneObject* go,
                                                                        std::string_view typeName,
                                                                        bool includeInactive) {
    if (!go) return {};
    const ShaderVariantCollector::Type* type = ShaderVariantCollector::TypeRegistry::GetType(typeName);
    if (!type) return {};
    const std::type_index wanted = type->nativeType;
    std::vector<engine::Component*> out;
    // The dynamic type must equal the registered one exactly. A component of a class derived from
    // it is left out, unlike with a dynamic_cast.
    for (engine::Component* c : go->GetComponentsInChildren<engine::Component>(includeInactive))
        if (std::type_index(typeid(*c)) == wanted) out.push_back(c);
    return out;
}

engine::Transform* EngineBasicExt::FindTransInChild(const engine::Transform* root, std::string_view nodeName) {
    if (!root) return nullptr;
    // The index is unsigned, so it is tested before it is decremented: three children give 2, 1,
    // 0, and no children give no pass at all.
    for (size_t i = root->childCount(); i-- > 0;) {
        engine::Transform* child = root->GetChild(i);
        if (child->name() == nodeName) return child;
        if (engine::Transform* found = FindTransInChild(child, nodeName)) return found;
    }
    return nullptr;
}

engine::SceneObject* EngineBasicExt::FindGoInChild(const engine::Transform* root, std::string_view nodeName) {
    engine::Transform* found = FindTransInChild(root, nodeName);
    return found ? found->sceneObject() : nullptr;
}

}  // namespace YarvGame::SceneUtil
