#pragma once
// Registers the small widgets by name with their authored fields, so that templates carry them.

#include "engine/assets/ComponentRegistry.h"

namespace YarvGame::UI {

void RegisterWidgetComponents(engine::ComponentRegistry& registry = engine::ComponentRegistry::Default());

}  // namespace YarvGame::UI
