#pragma once
// Puts every track family in the default timeline reader, so that timelines naming them load, and the game's
// timeline environment and module in the frame.

namespace tracks {

void Install();

}  // namespace tracks
