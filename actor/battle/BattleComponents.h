#pragma once
// Registers the battle interface's components (the HUD, the hand cards) under their type names, with the
// fields their templates author.

#include "engine/assets/ComponentRegistry.h"

namespace YarvGame::Battle {

void RegisterBattleComponents(engine::ComponentRegistry& registry = engine::ComponentRegistry::Default());

}  // namespace YarvGame::Battle
