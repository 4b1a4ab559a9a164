#pragma once
// Fills the slots through which the frame, the player mirror and the client identity reach the platform SDK
// and the analytics bridge: the SDK's logout and account-switch flags, the channel numbers, player value
// changes, the performance report and the scripts' readiness; those through which the frame and the interface
// reach the device (the GPU family, the scaled resolution, resolution levels, the safe-area notice); and those
// through which the start-up controller and the scripts' service facade reach the orientation control.

namespace platform {

void Install();

}  // namespace platform
