#pragma once
// Registers the interface root's components under their type names, with their authored fields, so
// that saved templates can carry them.

#include "engine/assets/ComponentRegistry.h"

namespace YarvGame {

void RegisterRootComponents(engine::ComponentRegistry& registry = engine::ComponentRegistry::Default());

}  // namespace YarvGame
