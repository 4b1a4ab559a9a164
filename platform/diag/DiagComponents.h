#pragma once
// The diagnostic components as saved object trees name them, with their authored fields.

#include "engine/assets/ComponentRegistry.h"

namespace YarvGame::Device {

void RegisterDiagComponents(engine::ComponentRegistry& registry = engine::ComponentRegistry::Default());

}  // namespace YarvGame::Device
