/*
 * Creates scene objects, finds them in the scene and attaches components to them. New objects come
 * from the world, which owns them, and creating or attaching off the main thread is refused. The
 * lookups share one depth-first walk over the world's roots, which a visitor ends by returning
 * false. Both ways of adding a component end in Attach, which takes ownership and then runs the
 * first hooks if the object is active. Changes of activity go to World::RefreshActive once the new
 * flag or parent is in place.
 */
#include "engine/core/SceneObject.h"

#include "engine/core/World.h"
#include "engine/log/Log.h"

namespace engine {
namespace {

// Splits "A/B/C" into its parts; empty parts (a doubled or trailing "/") are kept, so they never match.
std::vector<std::string_view> splitPath(std::string_view path) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (true) {
        size_t slash = path.find('/', start);
        // "A//C" gives "A", "" and "C". The views point into the caller's string, so they must not
        // outlive it.
        parts.push_back(path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return parts;
}

// Depth first over the (active) scene objects, until visit returns false.
template <typename F>
bool visitActive(SceneObject& object, F& visit, bool includeInactive) {
    // True means "carry on": an inactive object hides its whole subtree, but its siblings are
    // still visited.
    if (!includeInactive && !object.activeInHierarchy()) return true;
    if (!visit(object)) return false;
    Transform* t = object.transform();
    for (size_t i = 0; i < t->childCount(); ++i)
        if (!visitActive(*t->GetChild(i)->sceneObject(), visit, includeInactive)) return false;
    return true;
}

template <typename F>
void visitActiveScene(F visit, bool includeInactive = false) {
    const auto& roots = World::Get().sceneRoots();
    for (size_t i = 0; i < roots.size(); ++i)
        if (!visitActive(*roots[i]->sceneObject(), visit, includeInactive)) return;
}

}  // namespace

SceneObject::SceneObject(std::string name, bool isTemplate) : Object(std::move(name)), isTemplate_(isTemplate) {}

SceneObject::~SceneObject() = default;

SceneObject* SceneObject::Create(std::string name, Transform* parent) {
    if (!World::CheckMainThread("SceneObject::Create")) return nullptr;
    World& w = World::Get();
    if (parent && (parent->IsDestroyed() || parent->sceneObject()->dying_)) {
        Log::ErrorF("cannot create '{}' under '{}': that object is being destroyed", name,
                    parent->sceneObject()->name());
        return nullptr;
    }
    // A child of a template is itself a template, with a positive id, so an asset's tree never
    // mixes the two kinds.
    bool isTemplate = parent && parent->sceneObject()->isTemplate_;
    SceneObject* o = w.NewObject(std::move(name), isTemplate, isTemplate ? ObjectOrigin::Asset : ObjectOrigin::RunTime);
    // The parent has to be set before RefreshActive, since being active depends on the whole chain
    // above.
    if (parent) o->transform_->SetParent(parent, false);
    w.RefreshActive(*o);
    return o;
}

SceneObject* SceneObject::CreateTemplate(std::string name) {
    if (!World::CheckMainThread("SceneObject::CreateTemplate")) return nullptr;
    return World::Get().NewObject(std::move(name), true, ObjectOrigin::Asset);
}

SceneObject* SceneObject::Find(std::string_view nameOrPath) { return Find(nameOrPath, false); }

SceneObject* SceneObject::Find(std::string_view nameOrPath, bool includeInactive) {
    if (nameOrPath.empty()) return nullptr;
    SceneObject* found = nullptr;
    if (nameOrPath.find('/') == std::string_view::npos) {
        visitActiveScene(
            [&](SceneObject& o) {
                if (o.name() == nameOrPath) found = &o;
                return found == nullptr;
            },
            includeInactive);
        return found;
    }
    // A name that itself contains "/" can't be found, because any slash makes the text a path.
    bool anchored = nameOrPath.front() == '/';
    auto parts = splitPath(anchored ? nameOrPath.substr(1) : nameOrPath);
    visitActiveScene(
        [&](SceneObject& o) {
            if (o.name() != parts.back()) return true;
            const Transform* t = o.transform();
            // Walks upwards from the last part. For "A/B/C" the object is C, i = 1 checks its
            // parent against B and i = 0 the next one against A. With a single part, as in "/A",
            // the loop doesn't run and t stays on the object.
            for (size_t i = parts.size() - 1; i-- > 0;) {
                t = t->parent();
                if (!t || t->sceneObject()->name() != parts[i]) return true;
            }
            // Here t matches the first part; a leading "/" also needs it to be a root, otherwise
            // the search goes on.
            if (anchored && t->parent()) return true;
            found = &o;
            return false;
        },
        includeInactive);
    return found;
}

SceneObject* SceneObject::FindWithTag(std::string_view tag) {
    SceneObject* found = nullptr;
    visitActiveScene([&](SceneObject& o) {
        if (o.tag_ == tag) found = &o;
        return found == nullptr;
    });
    return found;
}

std::vector<SceneObject*> SceneObject::FindObjectsWithTag(std::string_view tag) {
    std::vector<SceneObject*> found;
    visitActiveScene([&](SceneObject& o) {
        if (o.tag_ == tag) found.push_back(&o);
        return true;
    });
    return found;
}

void SceneObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    // An object on its way out keeps the new flag but starts no activation walk.
    if (IsDestroyed() || dying_) return;
    World::Get().RefreshActive(*this);
}

Component* SceneObject::AddComponent(std::unique_ptr<Component> component) {
    if (!component) return nullptr;
    if (dynamic_cast<Transform*>(component.get())) {
        Log::ErrorF("'{}' already has its transform", name());
        return nullptr;
    }
    Component* raw = component.get();
    // The concrete type isn't known here, so no hook can be ruled out. On refusal Attach has
    // already freed the component, so raw must not be returned.
    return Attach(std::move(component), Component::kAllHooks, raw->cloneFn_) ? raw : nullptr;
}

bool SceneObject::Attach(std::unique_ptr<Component> component, uint8_t hooks, Component::CloneFn clone) {
    if (!World::CheckMainThread("AddComponent")) return false;
    if (IsDestroyed() || dying_) {
        Log::ErrorF("cannot add {} to '{}': the object is being destroyed", component->TypeName(), name());
        return false;
    }
    World& w = World::Get();
    Component& c = *component;
    c.object_ = this;
    c.hooks_ = hooks;
    c.cloneFn_ = clone;
    w.RegisterComponent(c, isTemplate_ ? ObjectOrigin::Asset : ObjectOrigin::RunTime);
    // Listed before Awake runs, so that a GetComponent from inside the hook finds it. Moving the
    // pointer leaves the component in place, and c stays valid.
    components_.push_back(std::move(component));
    if (activeInHierarchy_) {
        w.Wake(c);
        // Awake may destroy or disable the component or deactivate the object, so all three are
        // checked again before OnEnable.
        if (!c.IsDestroyed() && c.enabled_ && activeInHierarchy_) w.Enable(c);
    }
    return true;
}

}  // namespace engine
