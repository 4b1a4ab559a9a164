/*
 * Makes scene objects for the built-in shapes: each gets a name and a renderer, and cubes and
 * spheres also a collider.
 */
#include "engine/physics/Primitives.h"

#include "engine/physics/Physics.h"
#include "engine/render/CameraRig.h"

namespace engine {

SceneObject* Primitives::CreatePrimitive(PrimitiveType type) {
    static constexpr const char* kNames[] = {"Sphere", "Capsule", "Cylinder", "Cube", "Plane", "Quad"};
    const int index = static_cast<int>(type);
    // A value cast from outside 0 to 5 must not index kNames, so it takes the fallback name.
    auto* go = SceneObject::Create(index >= 0 && index < 6 ? kNames[index] : "Primitive");
    go->AddComponent<MeshRenderer>();
    if (type == PrimitiveType::Cube) go->AddComponent<BoxCollider>();
    if (type == PrimitiveType::Sphere) go->AddComponent<SphereCollider>();
    return go;
}

}  // namespace engine
