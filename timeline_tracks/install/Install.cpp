#include "timeline_tracks/install/Install.h"

#include "engine/timeline/TimelineTypes.h"
#include "timeline_tracks/frame/VirtualCamTrack.h"

namespace timeline_tracks {

void Install() { YarvTimeline::RegisterFrameTracks(engine::TimelineTypeRegistry::Default()); }

}  // namespace timeline_tracks
