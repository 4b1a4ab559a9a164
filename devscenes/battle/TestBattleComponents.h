#pragma once
// Registers the local battle harness under its type name, with the fields its developer scenes author.

#include "engine/assets/ComponentRegistry.h"

namespace YarvGame::Battle {

void RegisterTestBattleComponents(engine::ComponentRegistry& registry = engine::ComponentRegistry::Default());

}  // namespace YarvGame::Battle
