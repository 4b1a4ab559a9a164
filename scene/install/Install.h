#pragma once
// Fills what scene/ provides to the frame and the interface: the facade manager "UserInput" and the
// gesture package's switch behind the UI root's extras.

namespace scene {

void Install();

}  // namespace scene
