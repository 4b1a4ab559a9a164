#pragma once
// Wires the scene subsystem into the client: the facade's "SceneScheduler" manager, the game manager's
// "CameraModule" module over the built-in camera rig, and the device grade's collection mode.

namespace scene {

void Install();

}  // namespace scene
