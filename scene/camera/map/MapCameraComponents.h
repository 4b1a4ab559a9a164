#pragma once
// The map camera components by name, so that map and dungeon scenes can hold them.

#include "engine/assets/ComponentRegistry.h"

namespace YarvGame {

void RegisterMapCameraComponents(engine::ComponentRegistry& registry = engine::ComponentRegistry::Default());

}  // namespace YarvGame
