#pragma once
// Wires the scene subsystem into the client: the facade's "SceneScheduler" and "UserInput" managers, the game
// manager's "CameraModule" module over the built-in camera rig, the device grade's collection mode, and the
// gesture package's switch behind the UI root's extras.

namespace scene {

void Install();

}  // namespace scene
