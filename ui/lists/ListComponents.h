#pragma once
// Registers the recycling lists by name with their authored fields, so that templates carry them.

#include "engine/assets/ComponentRegistry.h"

namespace YarvGame::UI {

void RegisterListComponents(engine::ComponentRegistry& registry = engine::ComponentRegistry::Default());

}  // namespace YarvGame::UI
