/*
 * Exposes the component's flags to saved object trees as the enum field "mask" of the type
 * "TrackMask".
 */
#include "timeline/player/TrackMask.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/FieldSetters.h"

namespace YarvTimeline {

void TrackMask::RegisterComponent(engine::ComponentRegistry& registry) {
    engine::fields::Add<TrackMask>(registry, "TrackMask").fields["mask"] = engine::fields::Enum(&TrackMask::mask);
}

}  // namespace YarvTimeline
