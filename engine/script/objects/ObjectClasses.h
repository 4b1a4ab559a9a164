#pragma once
// The engine's objects as the scripts hold them: a scene object's name, tag, layer, active flags,
// transform, look-ups and components; a transform's local and world placement, parent, children and
// path look-up; a component's object and enabled flag. Components are named by their published class.

#include <string>

#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"

namespace engine {

class ScriptObjects {
public:
    // The first component of the object whose published class is `className` or derives from it.
    static Component* GetComponent(const SceneObject& object, const std::string& className);
    // A new component of the type the template registry knows under `className`; nullptr when unknown.
    static Component* AddComponent(SceneObject& object, const std::string& className);
};

}  // namespace engine
