#pragma once
// The particle system and its renderer as saved object trees name them.

#include "engine/assets/ComponentRegistry.h"

namespace engine {

void RegisterParticleComponents(ComponentRegistry& registry = ComponentRegistry::Default());

}  // namespace engine
