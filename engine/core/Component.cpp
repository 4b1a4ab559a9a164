/*
 * Carries out a component's requests by handing them on: name and transform to its scene object,
 * enabling to the World, routines to the RoutineScheduler. The flags kept here decide whether a
 * request goes further. Without an object, the name falls back to the component's own and the
 * transform is null.
 */
#include "engine/core/Component.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"

namespace engine {

// Owner, list slots and lifecycle flags keep their defaults, so a copy starts unattached and not
// yet awake.
Component::Component(const Component& other)
    : Object(), hooks_(other.hooks_), enabled_(other.enabled_), cloneFn_(other.cloneFn_) {}

Component::~Component() = default;

Transform* Component::transform() const { return object_ ? object_->transform() : nullptr; }

const std::string& Component::name() const { return object_ ? object_->name() : Object::name(); }

void Component::SetName(std::string_view name) {
    if (object_)
        object_->SetName(name);
    else
        Object::SetName(name);
}

bool Component::isActiveAndEnabled() const { return live_; }

void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    // The flag is stored in any case; the World is told only about an awake component on an active
    // object.
    if (!object_ || IsDestroyed() || !awake_ || !object_->activeInHierarchy()) return;
    World& w = World::Get();
    if (enabled)
        w.Enable(*this);
    else
        w.Disable(*this);
}

std::unique_ptr<Component> Component::Clone() const { return cloneFn_ ? cloneFn_(*this) : nullptr; }

RoutineHandle Component::StartRoutine(Routine routine) {
    if (!routine) return {};
    if (!object_ || IsDestroyed() || object_->isTemplate() || !object_->activeInHierarchy()) {
        Log::ErrorF("a routine cannot start on {} of '{}': the component is {}", TypeName(),
                    object_ ? object_->name() : std::string(),
                    IsDestroyed() ? "destroyed" : "not on an active scene object");
        return {};  // the routine's frame goes with `routine`
    }
    // Set before the start, since the first stretch may itself call StopAllRoutines, which does
    // nothing while this is false.
    hasRoutines_ = true;
    // The first stretch runs now; count it as a hook so that a DestroyImmediate of this host from
    // inside it keeps the memory until the end of the frame.
    World& w = World::Get();
    ++w.hookDepth_;
    RoutineHandle handle = RoutineScheduler::Start(this, std::move(routine));
    --w.hookDepth_;
    return handle;
}

void Component::StopRoutine(const RoutineHandle& routine) { RoutineScheduler::Stop(routine); }

void Component::StopAllRoutines() {
    if (hasRoutines_) RoutineScheduler::StopHost(this);
}

}  // namespace engine
