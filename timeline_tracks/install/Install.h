#pragma once
// Puts the game track families in the default timeline reader, so that timelines naming them load.

namespace timeline_tracks {

void Install();

}  // namespace timeline_tracks
