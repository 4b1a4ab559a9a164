#pragma once
// Scene objects: a name, a tag, a layer, an own active flag, a transform and a list of components.
//
// The world owns every scene object; code holds raw pointers only for the moment and Handle<T> for
// longer. Objects made with Create live in the scene and get lifecycle hooks; objects made with
// CreateTemplate (and their children) belong to a loaded asset: they are never woken, never found by
// the Find functions and never destroyed by a scene change; Instantiate makes live copies of them.

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine::detail {
// The component as a T, or null. Component lookups ask this of every component they pass, and a dynamic cast
// compares type names; the answer is remembered per dynamic type (per thread), so each type is cast once.
template <class T>
T* ComponentAs(Component* c) {
    if constexpr (std::is_base_of_v<Component, T> && !std::is_same_v<Component, T>) {
        if (!c) return nullptr;
        thread_local std::vector<std::pair<const std::type_info*, bool>> known;
        const std::type_info* type = &typeid(*c);
        for (const auto& [seen, is] : known)
            if (seen == type) return is ? static_cast<T*>(c) : nullptr;
        const bool is = dynamic_cast<T*>(c) != nullptr;
        known.emplace_back(type, is);
        return is ? static_cast<T*>(c) : nullptr;
    } else {
        return dynamic_cast<T*>(c);
    }
}
}  // namespace engine::detail

namespace engine {

class Transform;

class SceneObject final : public Object {
public:
    ~SceneObject() override;

    // A new active object at run time (negative id), a root unless a parent is given.
    static SceneObject* Create(std::string name, Transform* parent = nullptr);
    // A new template root, as a loaded asset's object tree (positive ids).
    static SceneObject* CreateTemplate(std::string name);

    // The first active scene object with this name, or with this path ("A/B/C": an object C whose
    // parent is B whose parent is A; a leading "/" requires A to be a root). nullptr when none.
    static SceneObject* Find(std::string_view nameOrPath);
    // As Find, inactive scene objects included when asked (the first in depth-first order either way).
    static SceneObject* Find(std::string_view nameOrPath, bool includeInactive);
    static SceneObject* FindWithTag(std::string_view tag);
    static std::vector<SceneObject*> FindObjectsWithTag(std::string_view tag);

    Transform* transform() const { return transform_; }

    const std::string& tag() const { return tag_; }
    void SetTag(std::string tag) { tag_ = std::move(tag); }
    bool CompareTag(std::string_view tag) const { return tag_ == tag; }
    int layer() const { return layer_; }
    void SetLayer(int layer) { layer_ = layer; }

    bool activeSelf() const { return activeSelf_; }
    // Active itself and all its parents, and part of the scene (templates are never active).
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool active);

    bool isTemplate() const { return isTemplate_; }
    // Set by DontDestroyOnLoad; only a root that carries it outlives a scene change.
    bool keptAcrossLoads() const { return keptAcrossLoads_; }

    // Adds a component; its Awake and OnEnable run inside this call when the object is active.
    // nullptr when the object is being destroyed.
    template <typename T, typename... Args>
    T* AddComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>, "AddComponent takes a component type");
        static_assert(!std::is_base_of_v<Transform, T>, "every object has exactly one transform");
        std::unique_ptr<T> made(new T(std::forward<Args>(args)...));
        T* raw = made.get();
        Component::CloneFn clone = nullptr;
        if constexpr (std::is_copy_constructible_v<T>) clone = &CloneAs<T>;
        return Attach(std::move(made), FrameHooksOf<T>(), clone) ? raw : nullptr;
    }
    // For components made elsewhere (a registry restoring saved objects); calls every frame hook.
    Component* AddComponent(std::unique_ptr<Component> component);

    template <typename T>
    T* GetComponent() const {
        for (auto& c : components_)
            if (auto* t = detail::ComponentAs<T>(c.get())) return t;
        return nullptr;
    }
    template <typename T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (auto* t = detail::ComponentAs<T>(c.get())) out.push_back(t);
        return out;
    }
    // This object first, then its children depth first in sibling order; inactive objects are
    // skipped unless asked for.
    template <typename T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        T* found = nullptr;
        VisitSubtree(includeInactive, [&](const SceneObject& o) {
            found = o.GetComponent<T>();
            return found == nullptr;
        });
        return found;
    }
    template <typename T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        VisitSubtree(includeInactive, [&](const SceneObject& o) {
            for (auto& c : o.components_)
                if (auto* t = detail::ComponentAs<T>(c.get())) out.push_back(t);
            return true;
        });
        return out;
    }
    // The same into a list the caller keeps (cleared first), for per-frame callers.
    template <typename T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        out.clear();
        AppendComponentsInChildren(out, includeInactive);
    }
    // The same appended to the list.
    template <typename T>
    void AppendComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        VisitSubtree(includeInactive, [&](const SceneObject& o) {
            for (auto& c : o.components_)
                if (auto* t = detail::ComponentAs<T>(c.get())) out.push_back(t);
            return true;
        });
    }
    // This object first, then its parents up to the root.
    template <typename T>
    T* GetComponentInParent() const {
        for (const SceneObject* o = this; o; o = o->parentObject())
            if (auto* t = o->GetComponent<T>()) return t;
        return nullptr;
    }

    size_t componentCount() const { return components_.size(); }
    // Index 0 is the transform.
    Component* GetComponentAt(size_t index) const {
        return index < components_.size() ? components_[index].get() : nullptr;
    }

private:
    friend class World;
    friend class Transform;
    friend class Component;

    SceneObject(std::string name, bool isTemplate);

    template <typename T>
    static std::unique_ptr<Component> CloneAs(const Component& original) {
        return std::unique_ptr<Component>(new T(static_cast<const T&>(original)));
    }
    template <typename T>
    static constexpr uint8_t FrameHooksOf() {
        uint8_t hooks = 0;
        if constexpr (!std::is_same_v<decltype(&T::FixedUpdate), void (Component::*)()>)
            hooks |= Component::kFixedUpdate;
        if constexpr (!std::is_same_v<decltype(&T::Update), void (Component::*)()>) hooks |= Component::kUpdate;
        if constexpr (!std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>) hooks |= Component::kLateUpdate;
        // The activation hooks may be overridden out of reach (private or protected); those are called.
        if constexpr (requires { &T::Awake; }) {
            if constexpr (!std::is_same_v<decltype(&T::Awake), void (Component::*)()>) hooks |= Component::kAwake;
        } else {
            hooks |= Component::kAwake;
        }
        if constexpr (requires { &T::OnEnable; }) {
            if constexpr (!std::is_same_v<decltype(&T::OnEnable), void (Component::*)()>) hooks |= Component::kOnEnable;
        } else {
            hooks |= Component::kOnEnable;
        }
        if constexpr (requires { &T::OnDisable; }) {
            if constexpr (!std::is_same_v<decltype(&T::OnDisable), void (Component::*)()>)
                hooks |= Component::kOnDisable;
        } else {
            hooks |= Component::kOnDisable;
        }
        return hooks;
    }

    bool Attach(std::unique_ptr<Component> component, uint8_t hooks, Component::CloneFn clone);
    inline SceneObject* parentObject() const;
    // Calls visit(object) depth first from this object until it returns false.
    template <typename F>
    bool VisitSubtree(bool includeInactive, F&& visit) const;

    // What an activation walk reads first, together right after the object's own state.
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool isTemplate_ = false;
    bool building_ = false;  // an Instantiate copy still being put together: no hooks yet
    bool dying_ = false;     // being destroyed: no new components or children
    bool keptAcrossLoads_ = false;
    Transform* transform_ = nullptr;
    std::vector<std::unique_ptr<Component>> components_;
    size_t ownerIndex_ = 0;  // place in the world's object list
    int layer_ = 0;
    std::string tag_ = "Untagged";
};

}  // namespace engine

#include "engine/core/Transform.h"

namespace engine {

inline SceneObject* SceneObject::parentObject() const {
    Transform* p = transform_->parent();
    return p ? p->sceneObject() : nullptr;
}

template <typename F>
bool SceneObject::VisitSubtree(bool includeInactive, F&& visit) const {
    // Template trees are never active in a scene; for them only their own flags count.
    if (!includeInactive && !(isTemplate_ ? activeSelf_ : activeInHierarchy_)) return true;
    if (!visit(*this)) return false;
    for (size_t i = 0; i < transform_->childCount(); ++i)
        if (!transform_->GetChild(i)->sceneObject()->VisitSubtree(includeInactive, visit)) return false;
    return true;
}

}  // namespace engine
