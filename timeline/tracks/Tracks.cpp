#include "timeline/tracks/Tracks.h"

#include "timeline/tracks/NestedTimelineTrack.h"
#include "timeline/tracks/TimeScaleTracks.h"

namespace YarvTimeline {

void RegisterTrackTypes(engine::TimelineTypeRegistry& types) {
    RegisterTimeScaleTracks(types);
    RegisterNestedTimelineTracks(types);
}

}  // namespace YarvTimeline
