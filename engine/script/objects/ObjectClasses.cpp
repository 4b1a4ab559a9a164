/*
 * Gives Lua scripts the engine's Object, SceneObject, Component and Transform classes and finds or
 * adds components by class name. Each publish block describes one class, and the Base calls form
 * the chain Transform, Component, Object, with SceneObject directly on Object. GetComponent on
 * both objects and components ends in the same look-up, which works on published Lua classes.
 * AddComponent goes through the template registry instead, so the two take their names from
 * different sets.
 */
#include "engine/script/objects/ObjectClasses.h"

#include <typeinfo>

#include "engine/assets/ComponentRegistry.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/script/LuaClass.h"

namespace engine {

// Walks the components in index order and returns the first match, so the order of components
// decides between several candidates. A base class name matches too: asking for "engine.Component"
// accepts a Transform, because its class is published with Component as its base.
Component* ScriptObjects::GetComponent(const SceneObject& object, const std::string& className) {
    const LuaClassInfo* wanted = LuaClassRegistry::FindByName(className);
    // A name that no published class carries ends the look-up here, before any component is
    // examined.
    if (!wanted) return nullptr;
    for (size_t i = 0; i < object.componentCount(); ++i) {
        Component* c = object.GetComponentAt(i);
        // The look-up uses the component's runtime type, not the static Component type. A
        // component whose type has no class info is passed over, and the walk goes on to the next
        // one.
        const LuaClassInfo* info = LuaClassRegistry::Find(typeid(*c));
        if (info && (info == wanted || info->DerivesFrom(wanted))) return c;
    }
    return nullptr;
}

// The names here are registry names such as "PlayableDirector", the one the timeline director
// registers under, without the "engine." prefix of the published classes.
Component* ScriptObjects::AddComponent(SceneObject& object, const std::string& className) {
    const ComponentRegistry::Type* type = ComponentRegistry::Default().Find(className);
    // A registered type without a factory cannot be instantiated, so it gives the same nullptr as
    // an unknown name and the object is left unchanged.
    if (!type || !type->factory) return nullptr;
    return object.AddComponent(type->factory());
}

}  // namespace engine

// ---- what the scripts see ----

YARV_LUA_PUBLISH(engine_Object) {
    // The blocks sit outside the namespace, hence the qualified names. Every class below names
    // this one as its base, directly or through Component.
    engine::LuaClass<engine::Object>("engine.Object")
        .Property(
            "name", [](engine::Object& o) { return o.name(); },
            [](engine::Object& o, const std::string& name) { o.SetName(name); })
        .Method("GetInstanceID", [](engine::Object& o) { return o.GetInstanceID(); });
}

YARV_LUA_PUBLISH(engine_SceneObject) {
    using engine::SceneObject;
    // Statics are called without an object, while the first parameter of each property or method
    // lambda is the object itself. A property given one lambda has a getter only: activeSelf is
    // read here but changed through SetActive, which also covers the case where activeInHierarchy
    // differs because of a parent.
    engine::LuaClass<SceneObject>("engine.SceneObject")
        .Base<engine::Object>()
        .Static("Create", [](const std::string& name) { return SceneObject::Create(name); })
        .Static("Find", [](const std::string& nameOrPath) { return SceneObject::Find(nameOrPath); })
        .Static("FindWithTag", [](const std::string& tag) { return SceneObject::FindWithTag(tag); })
        .Property(
            "tag", [](SceneObject& o) { return o.tag(); },
            [](SceneObject& o, const std::string& tag) { o.SetTag(tag); })
        .Property(
            "layer", [](SceneObject& o) { return o.layer(); }, [](SceneObject& o, int layer) { o.SetLayer(layer); })
        .Property("activeSelf", [](SceneObject& o) { return o.activeSelf(); })
        .Property("activeInHierarchy", [](SceneObject& o) { return o.activeInHierarchy(); })
        .Property("transform", [](SceneObject& o) { return o.transform(); })
        .Method("SetActive", &SceneObject::SetActive)
        .Method("CompareTag", [](SceneObject& o, const std::string& tag) { return o.CompareTag(tag); })
        .Method("GetComponent",
                [](SceneObject& o, const std::string& name) { return engine::ScriptObjects::GetComponent(o, name); })
        .Method("AddComponent",
                [](SceneObject& o, const std::string& name) { return engine::ScriptObjects::AddComponent(o, name); });
}

YARV_LUA_PUBLISH(engine_Component) {
    using engine::Component;
    // enabled is the only property here with a setter; sceneObject and transform are read-only.
    engine::LuaClass<Component>("engine.Component")
        .Base<engine::Object>()
        .Property("sceneObject", [](Component& c) { return c.sceneObject(); })
        .Property("transform", [](Component& c) { return c.transform(); })
        .Property(
            "enabled", [](Component& c) { return c.enabled(); }, [](Component& c, bool on) { c.SetEnabled(on); })
        .Method("GetComponent", [](Component& c, const std::string& name) {
            // Looks among all components of the owning object, not just this one, so it can return
            // the calling component itself. The component must be attached to an object, since the
            // owner is dereferenced.
            return engine::ScriptObjects::GetComponent(*c.sceneObject(), name);
        });
}

YARV_LUA_PUBLISH(engine_Transform) {
    using engine::Transform;
    // lossyScale, parent and childCount have no setters; the parent changes through SetParent.
    // GetChild takes a signed index from the script and answers a negative one with nullptr before
    // the cast, because -1 as size_t would become the largest index.
    engine::LuaClass<Transform>("engine.Transform")
        .Base<engine::Component>()
        .Property(
            "localPosition", [](Transform& t) { return t.localPosition(); },
            [](Transform& t, glm::vec3 p) { t.SetLocalPosition(p); })
        .Property(
            "position", [](Transform& t) { return t.position(); }, [](Transform& t, glm::vec3 p) { t.SetPosition(p); })
        .Property(
            "localRotation", [](Transform& t) { return t.localRotation(); },
            [](Transform& t, glm::quat q) { t.SetLocalRotation(q); })
        .Property(
            "rotation", [](Transform& t) { return t.rotation(); }, [](Transform& t, glm::quat q) { t.SetRotation(q); })
        .Property(
            "localEulerAngles", [](Transform& t) { return t.localEulerAngles(); },
            [](Transform& t, glm::vec3 e) { t.SetLocalEulerAngles(e); })
        .Property(
            "eulerAngles", [](Transform& t) { return t.eulerAngles(); },
            [](Transform& t, glm::vec3 e) { t.SetEulerAngles(e); })
        .Property(
            "localScale", [](Transform& t) { return t.localScale(); },
            [](Transform& t, glm::vec3 s) { t.SetLocalScale(s); })
        .Property("lossyScale", [](Transform& t) { return t.lossyScale(); })
        .Property("parent", [](Transform& t) { return t.parent(); })
        .Property("childCount", [](Transform& t) { return static_cast<int>(t.childCount()); })
        .Method("SetParent",
                [](Transform& t, Transform* parent, std::optional<bool> worldPositionStays) {
                    // The optional lets a script leave the flag out: SetParent(p) acts as
                    // SetParent(p, true), and only an explicit false reaches the transform as
                    // false.
                    return t.SetParent(parent, worldPositionStays.value_or(true));
                })
        .Method("GetChild",
                [](Transform& t, int index) { return index < 0 ? nullptr : t.GetChild(static_cast<size_t>(index)); })
        .Method("Find", [](Transform& t, const std::string& path) { return t.Find(path); })
        .Method("GetSiblingIndex", &Transform::GetSiblingIndex)
        .Method("SetSiblingIndex", &Transform::SetSiblingIndex);
}
