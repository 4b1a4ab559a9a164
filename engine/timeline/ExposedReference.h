#pragma once
// A clip's reference to an object of the scene. Timeline files hold no objects, so a reference is a name or
// path, resolved for one graph the way a director resolves its bindings: first below the graph's resolver
// (the director's object), then as a scene object's name or path.

#include <string>

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/playables/Playable.h"

namespace engine {

template <class T>
struct ExposedReference {
    std::string exposedName;

    bool empty() const { return exposedName.empty(); }
    // The component T on the named object, or nullptr.
    T* Resolve(const PlayableGraph& graph) const {
        if (exposedName.empty()) return nullptr;
        SceneObject* found = nullptr;
        if (SceneObject* resolver = graph.GetResolver())
            if (Transform* below = resolver->transform()->Find(exposedName)) found = below->sceneObject();
        if (!found) found = SceneObject::Find(exposedName);
        return found ? found->GetComponent<T>() : nullptr;
    }
};

}  // namespace engine
