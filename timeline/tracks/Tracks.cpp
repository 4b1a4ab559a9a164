/*
 * Enters the general track families in the registry the caller passes in, one registration call
 * per family. It holds no state of its own and creates no tracks; each family's own header
 * supplies its function, so a new family needs both its include and its call here.
 */
#include "timeline/tracks/Tracks.h"

#include "timeline/tracks/AnimatorTracks.h"
#include "timeline/tracks/AudioTrack.h"
#include "timeline/tracks/CameraFocusTrack.h"
#include "timeline/tracks/LightTracks.h"
#include "timeline/tracks/NestedTimelineTrack.h"
#include "timeline/tracks/PostProcessVolumeTrack.h"
#include "timeline/tracks/TimeScaleTracks.h"
#include "timeline/tracks/UITracks.h"
#include "timeline/tracks/VisibilityTracks.h"

namespace YarvTimeline {

void RegisterTrackTypes(engine::TimelineTypeRegistry& types) {
    RegisterTimeScaleTracks(types);
    RegisterNestedTimelineTracks(types);
    RegisterVisibilityTracks(types);
    RegisterAnimatorTracks(types);
    RegisterAudioTracks(types);
    RegisterCameraFocusTracks(types);
    RegisterLightTracks(types);
    RegisterPostProcessVolumeTracks(types);
    RegisterUITracks(types);
}

}  // namespace YarvTimeline
