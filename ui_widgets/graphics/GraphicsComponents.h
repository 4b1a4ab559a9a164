#pragma once
// Registers the code-built graphics and mesh modifiers by name with their authored fields, so that
// templates carry them.

#include "engine/assets/ComponentRegistry.h"

namespace YarvGame::UI {

void RegisterGraphicsComponents(engine::ComponentRegistry& registry = engine::ComponentRegistry::Default());

}  // namespace YarvGame::UI
