/*
 * Keeps a trail from expiring by swapping its lifetime for infinity, and puts the stored lifetime
 * back on resume. Both calls reach the renderer through one handle that is filled on demand, and
 * the pausing flag decides whether a call has anything to do.
 */
#include "timeline/player/TrailPause.h"

#include <limits>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/FieldSetters.h"
#include "engine/core/SceneObject.h"
#include "engine/script/LuaClass.h"

namespace YarvTimeline {

void TrailPause::Awake() { Trail(); }

engine::TrailRenderer* TrailPause::Trail() {
    if (!trailRenderer && sceneObject())
        trailRenderer = engine::Handle<engine::TrailRenderer>(sceneObject()->GetComponent<engine::TrailRenderer>());
    return trailRenderer.Get();
}

void TrailPause::Pause() {
    engine::TrailRenderer* trail = Trail();
    if (pausing || !trail) return;
    // With a time of 0.5 the first pause stores 0.5; a second one returns above, so infinity does
    // not replace it.
    originalTime = trail->time;
    trail->time = std::numeric_limits<float>::infinity();
    pausing = true;
}

void TrailPause::Resume() {
    if (!pausing) return;
    // The flag below is lowered even when the trail is gone.
    if (engine::TrailRenderer* trail = Trail()) trail->time = originalTime;
    pausing = false;
}

void TrailPause::RegisterComponent(engine::ComponentRegistry& registry) {
    engine::fields::Add<TrailPause>(registry, "TrailPause");
}

YARV_LUA_PUBLISH(TrailPause) {
    engine::LuaClass<TrailPause>("YarvTimeline.TrailPause")
        .Base<engine::Component>()
        .Method("Pause", &TrailPause::Pause)
        .Method("Resume", &TrailPause::Resume)
        .Field("originalTime", &TrailPause::originalTime)
        .Field("pausing", &TrailPause::pausing);
}

}  // namespace YarvTimeline
