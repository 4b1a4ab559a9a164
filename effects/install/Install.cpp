#include "effects/install/Install.h"

#include "effects/particles/player/ParticleSystemPlayer.h"
#include "effects/particles/player/ParticleSystemSerializationTester.h"
#include "engine/assets/ComponentRegistry.h"

namespace effects {

void Install() {
    engine::ComponentRegistry& registry = engine::ComponentRegistry::Default();
    YarvGame::Effects::ParticleSystemPlayer::RegisterComponent(registry);
    YarvGame::Effects::ParticleSystemSerializationTester::RegisterComponent(registry);
}

}  // namespace effects
