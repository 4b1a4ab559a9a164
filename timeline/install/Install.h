#pragma once
// What the timeline runtime provides when the client is put together: the components that saved object
// trees may carry (the director, the player, the track mask and the stand-alone holder and actor).

namespace timeline {

void Install();

}  // namespace timeline
