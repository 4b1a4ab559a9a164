/*
 * Puts the effect types into a component registry and hands the click effect's create and destroy
 * functions to the hooks that the frame and the teardown hold. RegisterComponents touches nothing
 * but the registry it is given, so a caller can have the types without the hooks; Install does
 * both, on the default registry.
 */
#include "effects/install/Install.h"

#include "effects/level/EffectLevelTypes.h"
#include "effects/motion/MotionComponents.h"
#include "effects/ui/UIClickEffect.h"
#include "effects/ui/UiEffectComponents.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/particles/ParticleComponents.h"
#include "host/frame/FrameServices.h"
#include "startup/teardown/GameManagerReset.h"

namespace effects {

void RegisterComponents(engine::ComponentRegistry& registry) {
    YarvGame::RegisterEffectLevelTypes(registry);
    YarvGame::Effects::RegisterUiEffectComponents(registry);
    YarvGame::Effects::RegisterMotionComponents(registry);
    engine::RegisterParticleComponents(registry);
}

void Install() {
    RegisterComponents(engine::ComponentRegistry::Default());
    LuaFramework::FrameServices::createClickEffect.Fill(&YarvGame::Effects::UIClickEffect::Create);
    LuaFramework::GameManagerReset::uiClickEffectDestroy.Fill(&YarvGame::Effects::UIClickEffect::Destroy);
}

}  // namespace effects
