#pragma once
// Registers the text widgets by name with their authored fields, so that templates carry them.

#include "engine/assets/ComponentRegistry.h"

namespace YarvGame::UIWidgets {

void RegisterTextComponents(engine::ComponentRegistry& registry = engine::ComponentRegistry::Default());

}  // namespace YarvGame::UIWidgets
