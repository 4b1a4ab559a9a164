#pragma once
// The adventure map's level-of-detail components and the camera mixer by name, so that scenes can
// hold them with their tuning.

#include "engine/assets/ComponentRegistry.h"

namespace YarvGame {

void RegisterLodAndMixerComponents(engine::ComponentRegistry& registry = engine::ComponentRegistry::Default());

}  // namespace YarvGame
