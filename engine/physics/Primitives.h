#pragma once
// The engine's built-in shapes as scene objects: a mesh renderer and the matching collider.

#include <cstdint>

#include "engine/core/SceneObject.h"

namespace engine {

enum class PrimitiveType : int32_t { Sphere = 0, Capsule = 1, Cylinder = 2, Cube = 3, Plane = 4, Quad = 5 };

class Primitives {
public:
    // A new scene object named after the shape ("Cube"); cubes get a unit box collider, spheres a
    // sphere of radius 0.5; the other shapes a renderer only.
    static SceneObject* CreatePrimitive(PrimitiveType type);
};

}  // namespace engine
