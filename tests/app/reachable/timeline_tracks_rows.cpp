// The timeline_tracks/ rows of the reachability check (Rows.h): the component that plays animator-driven
// timelines, and the track members the scripts call.

#include <gtest/gtest.h>

#include "tests/app/reachable/Rows.h"

namespace reachable {

ComponentRows TimelineTracksComponentRows() {
    return {
        // Its owner, target and actors are handed over by whoever plays it, never saved.
        {.type = "TimelineCtrlWithAnimator"},
    };
}

ScriptRows TimelineTracksScriptRows() {
    return {
        {"MultilingualAudioTrack", {"New", "CreateTrackMixer", "SetAudioStopOnDestroy", "GetSoundType"}},
        {"YarvSegmentTrack", {"New", "CreateTrackMixer"}},
        {"TimelineCtrlWithAnimator", {"PlayTimeLine", "owner", "target", "actors", "resLoader"}},
    };
}

}  // namespace reachable
