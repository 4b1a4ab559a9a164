#include "effects/install/Install.h"

#include "effects/motion/MotionComponents.h"
#include "effects/ui_glitch/UIGlitchEffects.h"
#include "effects/ui/UIClickEffect.h"
#include "effects/ui/UiEffectComponents.h"
#include "engine/assets/ComponentRegistry.h"
#include "host/frame/FrameServices.h"
#include "host/teardown/GameManagerReset.h"

namespace effects {

void Install() {
    YarvGame::Effects::RegisterUiEffectComponents(engine::ComponentRegistry::Default());
    YarvGame::Effects::RegisterMotionComponents(engine::ComponentRegistry::Default());
    YarvGame::UI::Effect::RegisterGlitchComponents(engine::ComponentRegistry::Default());
    LuaFramework::FrameServices::createClickEffect.Fill(&YarvGame::Effects::UIClickEffect::Create);
    LuaFramework::GameManagerReset::uiClickEffectDestroy.Fill(&YarvGame::Effects::UIClickEffect::Destroy);
}

}  // namespace effects
