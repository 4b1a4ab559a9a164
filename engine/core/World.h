#pragma once
// The world: owner of every scene object, the per-frame lists, deferred destruction and scene changes.
// One per process (World::Get). Main thread only.
//
// Destroy marks an object; it stays usable, found and its handles valid until the end of the frame,
// when its components get OnDisable and OnDestroy and its handles read empty. DestroyImmediate does
// the same at once. Either way the memory is only released at the end of the frame (or at once when
// no frame or hook is running), so that a hook that destroys its own object may still return safely.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"

namespace engine {

class World {
public:
    static World& Get();

    // Frame phases, in this order; the Player calls them.
    void BeginFrame();  // Start for components enabled since the last frame
    void RunFixedUpdate();
    void RunUpdate();
    void RunLateUpdate();
    void EndFrame();  // deferred destroys take effect, memory of destroyed objects is released

    void BroadcastPause(bool paused);
    void BroadcastFocus(bool focused);
    void BroadcastQuit();

    // Destroys (deferred) every scene root that is not kept across scene loads.
    void ChangeScene();

    // Roots of the scene in sibling order.
    const std::vector<Transform*>& sceneRoots() const { return sceneRoots_; }
    // Scene objects and templates alive or awaiting the end of their frame.
    size_t objectCount() const { return objects_.size(); }

    // Components of type T on scene objects (active ones, unless asked), in hierarchy order.
    template <typename T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
        std::vector<T*> out;
        for (Transform* root : sceneRoots_) {
            auto found = root->sceneObject()->GetComponentsInChildren<T>(includeInactive);
            out.insert(out.end(), found.begin(), found.end());
        }
        return out;
    }
    // The same into a list the caller keeps (cleared first), for per-frame callers.
    template <typename T>
    void FindObjectsOfType(std::vector<T*>& out, bool includeInactive = false) const {
        out.clear();
        for (Transform* root : sceneRoots_) root->sceneObject()->AppendComponentsInChildren<T>(out, includeInactive);
    }
    template <typename T>
    T* FindObjectOfType(bool includeInactive = false) const {
        for (Transform* root : sceneRoots_)
            if (T* t = root->sceneObject()->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }

    // Back to an empty world: routines end, every object is destroyed (hooks run for scene objects),
    // the Player's state goes back to its first (frame systems included), every reset registered below
    // runs, newest first, and the frame clock goes back to zero. Refused inside a frame or a hook.
    static void Reset();
    // Other singletons register how to put themselves back; a second registration under the same name
    // replaces the first.
    static void RegisterReset(const std::string& name, std::function<void()> reset);

    // False, with an error naming `what`, when called off the main thread: scene objects belong to it.
    static bool CheckMainThread(const char* what);

    // For the Player: a frame is running, so memory of destroyed objects is kept until EndFrame.
    void SetInFrame(bool inFrame) { inFrame_ = inFrame; }

private:
    friend class SceneObject;
    friend class Component;
    friend class Transform;
    friend void Destroy(Object* object);
    friend void DestroyImmediate(Object* object);
    friend void DontDestroyOnLoad(Object* object);
    friend SceneObject* InstantiateObject(const SceneObject& original, Transform* parent, bool worldPositionStays);
    friend SceneObject* InstantiateKeeping(const SceneObject& original, Transform* parent,
                                           const std::function<bool(const Component&)>& keepOnRoot);

    World() = default;

    void DestroyDeferred(Object* object);
    void DestroyNow(Object* object);
    void KeepAcrossLoads(Object* object);
    SceneObject* Copy(const SceneObject& original, Transform* parent, bool worldPositionStays,
                      const std::function<bool(const Component&)>* keepOnRoot = nullptr);

    // `componentCount`: how many components it will have, its transform included.
    SceneObject* NewObject(std::string name, bool isTemplate, ObjectOrigin origin, size_t componentCount = 1);
    void RegisterComponent(Component& c, ObjectOrigin origin);
    // Works out activeInHierarchy for `object` and below, running Awake/OnEnable/OnDisable as it changes.
    void RefreshActive(SceneObject& object);
    void Wake(Component& c);
    void Enable(Component& c);
    void Disable(Component& c);
    void AddToLists(Component& c);
    void RemoveFromLists(Component& c);
    void DestroyObjectNow(SceneObject& object);
    void DestroyComponentNow(Component& c);
    void ReleaseObject(SceneObject& object);
    void FreeGraveyard();
    void CompactLists();
    std::vector<Transform*>& RootsOf(const SceneObject& object) {
        return object.isTemplate_ ? templateRoots_ : sceneRoots_;
    }
    template <typename F>
    void Guard(Component& c, const char* hook, F&& call);
    void ResetState();

    std::vector<std::unique_ptr<SceneObject>> objects_;
    std::vector<Transform*> sceneRoots_;
    std::vector<Transform*> templateRoots_;
    std::vector<Component*> lists_[Component::kLists];
    bool listsDirty_ = false;
    std::vector<Handle<Component>> startQueue_;
    std::vector<Handle<Component>> startRunning_;
    std::vector<Handle<Object>> pendingDestroy_;
    std::vector<Object*> activationStack_;
    std::vector<std::unique_ptr<Object>> graveyard_;
    int hookDepth_ = 0;
    bool inFrame_ = false;
};

// Destroys a scene object (with its children) or a component at the end of the frame.
void Destroy(Object* object);
// Destroys it now. Destroying a transform destroys its object.
void DestroyImmediate(Object* object);
// Keeps the object's root across scene changes (given a component: its object).
void DontDestroyOnLoad(Object* object);

// A deep copy of `original` and its children with all their components, named like the original with
// "(Clone)" after the root's name, active or not as the original, under `parent` (a root when
// nullptr). With worldPositionStays the copy keeps the original's world pose, else its local values.
// Copies get negative ids; each copied component's RemapReferences runs once the whole copy is built,
// then the copies' Awake/OnEnable.
SceneObject* InstantiateObject(const SceneObject& original, Transform* parent = nullptr,
                               bool worldPositionStays = false);

// The same copy with only the root's components that `keepOnRoot` accepts (its transform always stays):
// what a copy must not do, such as light the scene or draw, never wakes.
SceneObject* InstantiateKeeping(const SceneObject& original, Transform* parent,
                                const std::function<bool(const Component&)>& keepOnRoot);

inline SceneObject* Instantiate(const SceneObject* original, Transform* parent = nullptr,
                                bool worldPositionStays = false) {
    return original ? InstantiateObject(*original, parent, worldPositionStays) : nullptr;
}
// Copies the component's whole object and returns the matching component of the copy.
template <typename T>
requires std::is_base_of_v<Component, T> T* Instantiate(const T* original, Transform* parent = nullptr,
                                                        bool worldPositionStays = false) {
    if (!original || !original->sceneObject()) return nullptr;
    const SceneObject& from = *original->sceneObject();
    SceneObject* copy = InstantiateObject(from, parent, worldPositionStays);
    if (!copy) return nullptr;
    // Uncopyable components are left out, so match by position among components of the same type.
    auto originals = from.GetComponents<T>();
    auto copies = copy->GetComponents<T>();
    for (size_t i = 0; i < originals.size() && i < copies.size(); ++i)
        if (originals[i] == original) return copies[i];
    return nullptr;
}

}  // namespace engine
