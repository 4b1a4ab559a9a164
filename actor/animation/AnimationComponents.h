#pragma once
// Registers the actor models' animation components under their type names, with their authored fields.

#include "engine/assets/ComponentRegistry.h"

namespace YarvGame::Actor {

void RegisterAnimationComponents(engine::ComponentRegistry& registry = engine::ComponentRegistry::Default());

}  // namespace YarvGame::Actor
