#pragma once

#include "engine/core/SceneObject.h"

namespace ShaderVariantCollector {

struct SceneObjectUtils {
    // The object's component T, or a new one; isNew says which. nullptr for a null object.
    template <typename T>
    static T* RequireComponent(engine::SceneObject* object, bool& isNew) {
        isNew = false;
        if (!object) return nullptr;
        if (T* existing = object->GetComponent<T>()) return existing;
        isNew = true;
        return object->AddComponent<T>();
    }
};

}  // namespace ShaderVariantCollector
