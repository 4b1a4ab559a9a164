/*
 * Passes the object's enable, disable and destroy events to listeners. The three engine callbacks
 * share one path, Raise, which calls the native listeners in the order they were added and then
 * the single script function for that event. Listeners are kept in plain lists, so one added twice
 * is called twice and needs two removals.
 */
#include "host/components/YarvBehaviour.h"

#include "host/components/ScriptCall.h"
#include "host/lua/LuaManager.h"

namespace YarvGame::Components {

namespace {

// Searches from the back and erases one match at most; an unknown callback leaves the list as it
// was.
template <class L>
void RemoveLast(std::vector<L>& list, const L& callback) {
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        if (*it == callback) {
            // A reverse iterator's base() is one past its element, hence the step. Removing A from
            // [A, B, A] stops at index 2, where base() is index 3 and std::next(it).base() is
            // index 2.
            list.erase(std::next(it).base());
            return;
        }
    }
}

}  // namespace

void YarvBehaviour::AddEnableListener(OnSceneObjectEnable callback) {
    onSceneObjectEnable.push_back(std::move(callback));
}
void YarvBehaviour::AddDisableListener(OnSceneObjectDisable callback) {
    onSceneObjectDisable.push_back(std::move(callback));
}
void YarvBehaviour::AddDestroyListener(OnSceneObjectDestroy callback) {
    onSceneObjectDestroy.push_back(std::move(callback));
}
void YarvBehaviour::RemoveEnableListener(const OnSceneObjectEnable& callback) {
    RemoveLast(onSceneObjectEnable, callback);
}
void YarvBehaviour::RemoveDisableListener(const OnSceneObjectDisable& callback) {
    RemoveLast(onSceneObjectDisable, callback);
}
void YarvBehaviour::RemoveDestroyListener(const OnSceneObjectDestroy& callback) {
    RemoveLast(onSceneObjectDestroy, callback);
}

void YarvBehaviour::Raise(std::vector<Listener<engine::SceneObject*>>& list, const engine::LuaFunction& lua) {
    engine::SceneObject* object = sceneObject();
    // A copy: listeners may change the list while they run.
    std::vector<Listener<engine::SceneObject*>> snapshot = list;
    // A listener removed during this loop is still called, and one added waits for the next event.
    for (const auto& listener : snapshot) {
        if (listener) listener(object);
    }
    // The script comes last because CallScript can throw; by then the native listeners have run.
    // Without a manager or a Lua state the script part is skipped.
    LuaFramework::LuaManager* manager = LuaFramework::LuaManager::Find();
    if (!manager || !manager->Lua() || !lua.IsValid()) return;
    CallScript(lua, callbackLuaTable, object);
}

void YarvBehaviour::OnEnable() { Raise(onSceneObjectEnable, onSceneObjectEnableLua); }
void YarvBehaviour::OnDisable() { Raise(onSceneObjectDisable, onSceneObjectDisableLua); }
void YarvBehaviour::OnDestroy() { Raise(onSceneObjectDestroy, onSceneObjectDestroyLua); }

// ---- what the scripts see ----

YARV_LUA_PUBLISH(YarvBehaviour) {
    engine::LuaClass<YarvBehaviour>("YarvBehaviour")
        .Field("onSceneObjectEnableLua", &YarvBehaviour::onSceneObjectEnableLua)
        .Field("onSceneObjectDisableLua", &YarvBehaviour::onSceneObjectDisableLua)
        .Field("onSceneObjectDestroyLua", &YarvBehaviour::onSceneObjectDestroyLua)
        .Field("callbackLuaTable", &YarvBehaviour::callbackLuaTable)
        .Method("AddEnableListener", &YarvBehaviour::AddEnableListener)
        .Method("AddDisableListener", &YarvBehaviour::AddDisableListener)
        .Method("AddDestroyListener", &YarvBehaviour::AddDestroyListener)
        .Method("RemoveEnableListener", &YarvBehaviour::RemoveEnableListener)
        .Method("RemoveDisableListener", &YarvBehaviour::RemoveDisableListener)
        .Method("RemoveDestroyListener", &YarvBehaviour::RemoveDestroyListener);
}

}  // namespace YarvGame::Components
