#pragma once
// What the timeline runtime provides when the client is put together: the components that saved object
// trees may carry (the director, the player, the track mask, the trail pause and the stand-alone holder and
// actor, the markers' receiver and segment play), the marker and segment types timelines may name, and the
// timeline pool's clearing at logout. The track families are tracks/'s.

namespace timeline {

void Install();

}  // namespace timeline
