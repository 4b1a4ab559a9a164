#pragma once
// A registry of named persistent objects, each carrying one component that native code reaches by
// name (the panel manager, the screen-orientation control, the shadow projector module).

#include <map>
#include <string>

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"

namespace YarvGame::SceneUtil {

class MyComponentCtrl {
public:
    // The component T (added when missing) of: with isNewObj, the active object found by `name` (a
    // name or path), else a new object of that name, put under mainObj when isSubObj; without it,
    // mainObj, or a new object when that is null. The name is registered unless it already is (the
    // first registration stays). nullptr only when the object refuses new components (being destroyed).
    template <typename T>
    static T* Attach(const std::string& name, bool isNewObj, engine::SceneObject* mainObj = nullptr,
                     bool isSubObj = true, bool dontDestroyOnLoad = false);

    static void DestoryObj(const std::string& name);
    static void DestoryAllObj();

    static std::map<std::string, engine::Handle<engine::SceneObject>>& ComponentObjDic();

private:
    static engine::SceneObject* ObjectFor(const std::string& name, bool isNewObj, engine::SceneObject* mainObj,
                                          bool isSubObj);
    static void Keep(const std::string& name, engine::SceneObject* obj, bool dontDestroyOnLoad);
};

template <typename T>
T* MyComponentCtrl::Attach(const std::string& name, bool isNewObj, engine::SceneObject* mainObj, bool isSubObj,
                           bool dontDestroyOnLoad) {
    engine::SceneObject* obj = ObjectFor(name, isNewObj, mainObj, isSubObj);
    T* component = obj->GetComponent<T>();
    if (!component) component = obj->AddComponent<T>();
    Keep(name, obj, dontDestroyOnLoad);
    return component;
}

}  // namespace YarvGame::SceneUtil
