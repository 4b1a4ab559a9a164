#pragma once
// Registers the interface components under their type names, with their authored fields, so that
// saved templates can carry them.

#include "engine/assets/ComponentRegistry.h"

namespace engine {

void RegisterUiComponents(ComponentRegistry& registry = ComponentRegistry::Default());

// The scroll view's authored fields, for the views derived from it.
void AddScrollRectFields(ComponentRegistry::Type& type);

}  // namespace engine
