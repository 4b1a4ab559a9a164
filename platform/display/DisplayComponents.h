#pragma once
// The display controllers as saved object trees name them, with their authored fields.

#include "engine/assets/ComponentRegistry.h"

namespace YarvGame::Device {

void RegisterDisplayComponents(engine::ComponentRegistry& registry = engine::ComponentRegistry::Default());

}  // namespace YarvGame::Device
