#pragma once
// Enable, disable and destroy listeners of a scene object, native and script, and the host of the
// resumable routines started for the object (NativeExtensions::StartRoutine).

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"
#include "engine/script/LuaState.h"
#include "host/components/Listener.h"

namespace YarvGame::Components {

using OnSceneObjectEnable = Listener<engine::SceneObject*>;
using OnSceneObjectDisable = Listener<engine::SceneObject*>;
using OnSceneObjectDestroy = Listener<engine::SceneObject*>;

class YarvBehaviour : public engine::Component {
public:
    std::vector<OnSceneObjectEnable> onSceneObjectEnable;
    std::vector<OnSceneObjectDisable> onSceneObjectDisable;
    std::vector<OnSceneObjectDestroy> onSceneObjectDestroy;
    engine::LuaFunction onSceneObjectEnableLua;
    engine::LuaFunction onSceneObjectDisableLua;
    engine::LuaFunction onSceneObjectDestroyLua;
    engine::LuaTable callbackLuaTable;

    void AddEnableListener(OnSceneObjectEnable callback);
    void AddDisableListener(OnSceneObjectDisable callback);
    void AddDestroyListener(OnSceneObjectDestroy callback);
    // Remove the last equal entry.
    void RemoveEnableListener(const OnSceneObjectEnable& callback);
    void RemoveDisableListener(const OnSceneObjectDisable& callback);
    void RemoveDestroyListener(const OnSceneObjectDestroy& callback);

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    // Script references die with their state; a copy would share them, so copies are not made.
    std::unique_ptr<engine::Component> Clone() const override { return nullptr; }

private:
    void Raise(std::vector<Listener<engine::SceneObject*>>& list, const engine::LuaFunction& lua);
};

}  // namespace YarvGame::Components
