#pragma once
// Registers the bubble and world-following components by name with their authored fields, so that
// templates carry them.

#include "engine/assets/ComponentRegistry.h"

namespace YarvGame::UI {

void RegisterBubbleComponents(engine::ComponentRegistry& registry = engine::ComponentRegistry::Default());

}  // namespace YarvGame::UI
