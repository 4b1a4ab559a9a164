#pragma once
// Registers the look-at and bone components of actor models under their type names, with their authored
// fields.

#include "engine/assets/ComponentRegistry.h"

namespace YarvGame::Actor {

void RegisterLookAtComponents(engine::ComponentRegistry& registry = engine::ComponentRegistry::Default());

}  // namespace YarvGame::Actor
