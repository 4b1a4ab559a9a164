/*
 * Gathers the registration functions of the track families behind one call, so that whoever fills
 * the type registry need not know the separate headers.
 */
#include "tracks/core/Tracks.h"

#include "tracks/core/AnimatorTracks.h"
#include "tracks/core/AudioTrack.h"
#include "tracks/core/CameraFocusTrack.h"
#include "tracks/core/LightTracks.h"
#include "tracks/core/NestedTimelineTrack.h"
#include "tracks/core/PostProcessVolumeTrack.h"
#include "tracks/core/TimeScaleTracks.h"
#include "tracks/core/UITracks.h"
#include "tracks/core/VisibilityTracks.h"

namespace YarvTimeline {

// A family added to this list needs both its include above and a call here; each call receives the
// same registry.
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
