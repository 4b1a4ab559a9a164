#pragma once
// Registers the level-of-detail templates' render assets and the distance components of actor templates
// under their type names, with their authored fields.

#include "engine/assets/ComponentRegistry.h"

namespace YarvGame::Actor {

void RegisterFactoryComponents(engine::ComponentRegistry& registry = engine::ComponentRegistry::Default());

}  // namespace YarvGame::Actor
