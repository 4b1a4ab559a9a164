#pragma once
// The component on the persistent "GameManager" object that starts the facade one frame after
// the object is made, and LazyMain, which wakes two objects of its scene after a delay.

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"

namespace LuaFramework {

class Main : public engine::Component {
public:
    // Makes the "GameManager" object with a Main on it; when the object already exists the
    // facade starts at once instead.
    static void CreateGameManagerObj();

    void Start() override;
};

class LazyMain : public engine::Component {
public:
    engine::Handle<engine::SceneObject> gameManager;
    engine::Handle<engine::SceneObject> skillObj;

    void Start() override;
};

}  // namespace LuaFramework
