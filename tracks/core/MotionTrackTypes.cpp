/*
 * Passes one registration call on to each motion family in turn: the four track families fill the
 * timeline type registry, while YarvPath alone goes to the component registry.
 */
#include "tracks/core/MotionTrackTypes.h"

#include "tracks/core/MovementTracks.h"
#include "tracks/core/TransformCtrl.h"
#include "tracks/core/Trajectory.h"
#include "tracks/core/TransformTween.h"
#include "tracks/core/YarvPath.h"

namespace YarvTimeline {

void RegisterMotionTrackTypes(engine::TimelineTypeRegistry& types, engine::ComponentRegistry& components) {
    RegisterMovementTracks(types);
    RegisterTransformTweenTrack(types);
    RegisterTransformCtrlTrack(types);
    RegisterTrajectoryTrack(types);
    YarvPath::RegisterComponents(components);
}

}  // namespace YarvTimeline
