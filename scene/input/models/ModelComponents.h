#pragma once
// The pet viewer and model drag controllers by name, so that object templates can hold them with
// their tuning.

#include "engine/assets/ComponentRegistry.h"

namespace YarvGame::Input {

void RegisterModelComponents(engine::ComponentRegistry& registry = engine::ComponentRegistry::Default());

}  // namespace YarvGame::Input
