#pragma once
// Wires the audio subsystem into the client: the start-up command's "AudioMgr" and "GMEManager" managers,
// the update panel's video, and the render texture videos play into among the built-in resources.

namespace audio {

void Install();

}  // namespace audio
