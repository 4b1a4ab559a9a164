/*
 * Works as stateless helpers that build on one another. Starting a routine first gets or adds the
 * YarvBehaviour that will run it, and reparenting ends in the same local reset that callers can
 * use alone. A null transform is ignored, while a bad vector axis throws.
 */
#include "host/components/NativeExtensions.h"
#include "engine/common/Exceptions.h"

#include <stdexcept>

#include <glm/gtc/quaternion.hpp>

#include "engine/common/Exceptions.h"

namespace YarvGame::Components {

engine::RoutineHandle NativeExtensions::StartRoutine(engine::SceneObject* object, engine::Routine routine) {
    if (!object || !object->activeInHierarchy()) return {};
    YarvBehaviour* host = GetComponentEx<YarvBehaviour>(object);
    if (!host) return {};
    return host->StartRoutine(std::move(routine));
}

engine::Component* NativeExtensions::GetComponentEx(engine::SceneObject* object,
                                                    const ShaderVariantCollector::Type* type) {
    return ShaderVariantCollector::GetOrAddComponent(object, type);
}

void NativeExtensions::SetParentEx(engine::Transform* transform, engine::Transform* parent, bool withoutLocalPos) {
    if (!transform) return;
    transform->SetParent(parent, false);
    ResetLocalTransfornInfo(transform, withoutLocalPos);
}

void NativeExtensions::ResetLocalTransfornInfo(engine::Transform* transform, bool withoutLocalPos) {
    if (!transform) return;
    transform->SetLocalScale(glm::vec3(1.0f));
    // The glm constructor takes w first, so this is the identity rotation.
    transform->SetLocalRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    if (!withoutLocalPos) transform->SetLocalPosition(glm::vec3(0.0f));
}

// The vector is a copy, so the caller's own stays unchanged: (1, 2) with value 5 and axis 1
// returns (1, 5).
glm::vec2 NativeExtensions::Assign(glm::vec2 vector, float value, int axis) {
    if (axis < 0 || axis > 1) throw engine::ArgumentOutOfRangeException("Invalid Vector2 index!");
    vector[axis] = value;
    return vector;
}

glm::vec3 NativeExtensions::Assign(glm::vec3 vector, float value, int axis) {
    // Checked here because glm's operator[] at most asserts the range.
    if (axis < 0 || axis > 2) throw engine::ArgumentOutOfRangeException("Invalid Vector3 index!");
    vector[axis] = value;
    return vector;
}

}  // namespace YarvGame::Components
