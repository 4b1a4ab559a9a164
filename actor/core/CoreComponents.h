#pragma once
// Registers the actor's own component type under its name, with the fields actor templates author, and the
// state-to-clip mapping an actor template's asset holder carries.

#include "engine/assets/ComponentRegistry.h"

namespace YarvGame::Actor {

void RegisterCoreComponents(engine::ComponentRegistry& registry = engine::ComponentRegistry::Default());

}  // namespace YarvGame::Actor
