#pragma once
// Registers the interface doll under its type name, with the fields a panel or scene authors.

#include "engine/assets/ComponentRegistry.h"

namespace YarvGame {

void RegisterDollComponents(engine::ComponentRegistry& registry = engine::ComponentRegistry::Default());

}  // namespace YarvGame
