#pragma once
// Registers the runtime-atlas components by name with their authored fields, so that templates carry them.

#include "engine/assets/ComponentRegistry.h"

namespace YarvGame::UIWidgets {

void RegisterAtlasComponents(engine::ComponentRegistry& registry = engine::ComponentRegistry::Default());
// Puts the atlas material among the built-in resources unless a packed one is already there.
void ProvideAtlasMaterial();

}  // namespace YarvGame::UIWidgets
