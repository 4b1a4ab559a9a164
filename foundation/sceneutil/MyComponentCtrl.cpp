/*
 * Finds or creates the objects that Attach puts components on, and remembers them by name until
 * they are destroyed or the world is reset. Attach calls ObjectFor, fetches or adds the component,
 * then calls Keep. The registry holds handles, so an object destroyed elsewhere leaves an entry
 * that resolves to null.
 */
#include "foundation/sceneutil/MyComponentCtrl.h"

namespace YarvGame::SceneUtil {

std::map<std::string, engine::Handle<engine::SceneObject>>& MyComponentCtrl::ComponentObjDic() {
    static std::map<std::string, engine::Handle<engine::SceneObject>> dic;
    // The static initialiser registers the reset once, on first use of the registry.
    static const bool registered = [] {
        engine::World::RegisterReset("MyComponentCtrl", [] { ComponentObjDic().clear(); });
        return true;
    }();
    (void)registered;
    return dic;
}

engine::SceneObject* MyComponentCtrl::ObjectFor(const std::string& name, bool isNewObj, engine::SceneObject* mainObj,
                                                bool isSubObj) {
    // Here the name does not search for anything: it names an object only when mainObj is null,
    // and otherwise serves just as the registry key.
    if (!isNewObj) return mainObj ? mainObj : engine::SceneObject::Create(name);
    // A found object stays where it is; a new one goes under mainObj when asked.
    if (engine::SceneObject* found = engine::SceneObject::Find(name)) return found;
    engine::SceneObject* made = engine::SceneObject::Create(name);
    if (mainObj && isSubObj) made->transform()->SetParent(mainObj->transform(), true);
    return made;
}

void MyComponentCtrl::Keep(const std::string& name, engine::SceneObject* obj, bool dontDestroyOnLoad) {
    if (dontDestroyOnLoad) engine::DontDestroyOnLoad(obj);
    ComponentObjDic().emplace(name, obj);  // the first registration stays
}

void MyComponentCtrl::DestoryObj(const std::string& name) {
    auto& dic = ComponentObjDic();
    auto it = dic.find(name);
    if (it == dic.end()) return;
    // The handle is read before the erase, which destroys the entry holding it.
    engine::SceneObject* obj = it->second.Get();
    dic.erase(it);
    if (obj) engine::Destroy(obj);
}

void MyComponentCtrl::DestoryAllObj() {
    // The entries are moved into a local map so that the loop does not depend on the registry
    // while objects are destroyed. The clear follows because a moved-from map has no guaranteed
    // contents.
    auto entries = std::move(ComponentObjDic());
    ComponentObjDic().clear();
    for (auto& [name, handle] : entries)
        if (engine::SceneObject* obj = handle.Get()) engine::Destroy(obj);
}

}  // namespace YarvGame::SceneUtil
