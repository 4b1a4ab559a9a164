/*
 * Gathers the registration of the movement, tween, transform-control and trajectory tracks into
 * one call. Paths go into the component registry instead, because they are components on scene
 * objects, not timeline types.
 */
#include "timeline/tracks/MotionTrackTypes.h"

#include "timeline/tracks/MovementTracks.h"
#include "timeline/tracks/TransformCtrl.h"
#include "timeline/tracks/Trajectory.h"
#include "timeline/tracks/TransformTween.h"
#include "timeline/tracks/YarvPath.h"

namespace YarvTimeline {

void RegisterMotionTrackTypes(engine::TimelineTypeRegistry& types, engine::ComponentRegistry& components) {
    RegisterMovementTracks(types);
    RegisterTransformTweenTrack(types);
    RegisterTransformCtrlTrack(types);
    RegisterTrajectoryTrack(types);
    YarvPath::RegisterComponents(components);
}

}  // namespace YarvTimeline
