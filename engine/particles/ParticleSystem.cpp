#include "engine/particles/ParticleSystem.h"

namespace engine {

std::unique_ptr<Component> ParticleSystem::Clone() const { return std::make_unique<ParticleSystem>(*this); }

}  // namespace engine
