#pragma once
// Components and their lifecycle.
//
// Order of the hooks (all on the main thread; an exception thrown by a hook is logged and the frame
// goes on):
//   Awake        inside AddComponent (or Instantiate), once, if the object is active in its hierarchy;
//                otherwise when the object first becomes active. Never for template objects.
//   OnEnable     right after Awake, and whenever the component or its object becomes enabled/active.
//   Start        once, at the start of the first frame after the component was enabled (not inside the
//                frame it was added in), before any of its fixed steps and Updates.
//   FixedUpdate  zero or more times per frame, on scaled time, before Update.
//   Update       every frame while enabled and active in the hierarchy.
//   (routines)   resumed after all Updates.
//   LateUpdate   every frame after the routines.
//   (end of frame) deferred Destroy takes effect.
//   OnDisable    when disabled, deactivated, or before OnDestroy.
//   OnDestroy    once, when destroyed, only if Awake ran.
//   OnApplicationPause / OnApplicationFocus / OnApplicationQuit
//                broadcast by the Player to every awake component on an active object.
//
// Components that override none of the per-frame hooks cost nothing per frame: AddComponent<T> sees at
// compile time which of Update, LateUpdate and FixedUpdate T overrides. Override hooks as public members.
// Likewise Awake, OnEnable and OnDisable are only called where T overrides them, so that (de)activating a
// tree of plain components does not call empty hooks; one overridden out of AddComponent's sight is called.
//
// Copies (Instantiate) are made with Clone(); for a copy-constructible component the default Clone uses
// its copy constructor, which copies the component's own fields but not its identity or owner; then
// RemapReferences lets the copy point its references at the copied tree.

#include <cstdint>
#include <memory>

#include "engine/core/Object.h"
#include "engine/routine/Routine.h"

namespace engine {

class SceneObject;
class Transform;
class World;

class Component : public Object {
public:
    ~Component() override;

    SceneObject* sceneObject() const { return object_; }
    Transform* transform() const;
    const std::string& name() const override;
    void SetName(std::string_view name) override;

    // Whether this component wants its hooks; an inactive object keeps its components' flags.
    bool enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    // Enabled, on an object active in its hierarchy, and awake.
    bool isActiveAndEnabled() const;

    // Lifecycle hooks; see the order above.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationPause(bool paused) {}
    virtual void OnApplicationFocus(bool focused) {}
    virtual void OnApplicationQuit() {}

    // A copy of this component for Instantiate, not yet attached to anything; nullptr when the component
    // cannot be copied (it is then left out of the copy, with a warning).
    virtual std::unique_ptr<Component> Clone() const;
    // Called on each copy Instantiate made, before any Awake of the copy, so that references into the
    // original's own tree (a child, a sibling component) can be pointed at the copy's: field = remap(field).
    virtual void RemapReferences(const ObjectRemap& remap) {}

    // Routines hosted by this component: they run until they finish, are stopped, or the component is
    // destroyed or its object deactivated. Starting one on a component that is destroyed, inactive or
    // part of a template is refused with an error and gives an empty handle.
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(const RoutineHandle& routine);
    void StopAllRoutines();

protected:
    Component() = default;
    // Copies the enabled flag and the copy recipe, not the identity, owner or lifecycle state.
    Component(const Component& other);

private:
    friend class SceneObject;
    friend class World;

    // The hooks a component's type overrides; the others are empty and are not called. The first three name
    // the per-frame lists.
    enum Hook : uint8_t {
        kFixedUpdate = 1,
        kUpdate = 2,
        kLateUpdate = 4,
        kAllFrameHooks = 7,
        kAwake = 8,
        kOnEnable = 16,
        kOnDisable = 32,
        kAllHooks = 63,
    };
    static constexpr int kLists = 3;

    using CloneFn = std::unique_ptr<Component> (*)(const Component&);

    // What an activation walk reads and writes sits together, right after the object's own state, so that
    // flipping a component touches as little memory as can be.
    SceneObject* object_ = nullptr;
    uint8_t hooks_ = kAllHooks;
    bool enabled_ = true;
    bool awake_ = false;
    bool live_ = false;  // OnEnable ran and OnDisable has not
    bool started_ = false;
    bool startQueued_ = false;
    bool hasRoutines_ = false;
    bool dying_ = false;  // its OnDisable/OnDestroy are running
    int32_t listSlot_[kLists] = {-1, -1, -1};
    CloneFn cloneFn_ = nullptr;
};

}  // namespace engine
