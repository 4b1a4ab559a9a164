#pragma once
// Wires the audio subsystem into the client: the start-up command's "AudioMgr" manager.

namespace audio {

void Install();

}  // namespace audio
