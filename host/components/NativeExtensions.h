#pragma once
// Helpers for native code and designer-built objects: get-or-add component, routines hosted for an
// object, transform resets, vector component set.

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/routine/Routine.h"
#include "foundation/shader/TypeRegistry.h"
#include "host/components/YarvBehaviour.h"

namespace YarvGame::Components {

class NativeExtensions {
public:
    // nullptr for a null object; otherwise its component of that type, added when missing.
    template <class T>
    static T* GetComponentEx(engine::SceneObject* object) {
        if (!object) return nullptr;
        if (T* found = object->GetComponent<T>()) return found;
        return object->AddComponent<T>();
    }

    // The same with the type as the type registry knows it. engine::ArgumentNullException for a null type,
    // engine::ArgumentException for a type that is no component type.
    static engine::Component* GetComponentEx(engine::SceneObject* object, const ShaderVariantCollector::Type* type);

    // An empty handle when the object is null or it or a parent is inactive (nothing is added then);
    // otherwise the routine runs on the object's YarvBehaviour and stops when the object is
    // deactivated or destroyed.
    static engine::RoutineHandle StartRoutine(engine::SceneObject* object, engine::Routine routine);

    // Makes `parent` the parent without keeping the world placement, then resets the local values.
    static void SetParentEx(engine::Transform* transform, engine::Transform* parent, bool withoutLocalPos = false);
    // Local scale (1, 1, 1), local rotation angles (0, 0, 0) and, unless withoutLocalPos, position (0, 0, 0).
    static void ResetLocalTransfornInfo(engine::Transform* transform, bool withoutLocalPos = false);

    // The vector with component `axis` (0 x, 1 y[, 2 z]) replaced; another axis throws
    // engine::ArgumentOutOfRangeException "Invalid Vector2 index!" / "Invalid Vector3 index!".
    static glm::vec2 Assign(glm::vec2 vector, float value, int axis);
    static glm::vec3 Assign(glm::vec3 vector, float value, int axis);
};

}  // namespace YarvGame::Components
