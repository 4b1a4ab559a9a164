#pragma once
// The camera helper components by name, so that scenes and the camera rig can hold them.

#include "engine/assets/ComponentRegistry.h"

namespace YarvGame {

void RegisterCameraHelperComponents(engine::ComponentRegistry& registry = engine::ComponentRegistry::Default());

}  // namespace YarvGame
