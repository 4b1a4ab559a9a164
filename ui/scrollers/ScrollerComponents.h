#pragma once
// Registers the scrollers' components by name with their authored fields, so that templates carry them.

#include "engine/assets/ComponentRegistry.h"

namespace YarvGame::UI {

void RegisterScrollerComponents(engine::ComponentRegistry& registry = engine::ComponentRegistry::Default());

}  // namespace YarvGame::UI
