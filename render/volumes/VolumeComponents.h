#pragma once
// The volume kinds for saved scene trees: their flags, weight, priority and parameter blocks as nested
// records (asset references are not saved values and stay empty).

#include "engine/assets/ComponentRegistry.h"

namespace YarvGame::Rendering {

void RegisterVolumeComponents(engine::ComponentRegistry& registry = engine::ComponentRegistry::Default());

}  // namespace YarvGame::Rendering
