/*
 * Connects the game layer to the Lua host and the engine: it hands LuaDefine two switches and
 * registers the component and asset types.
 */
#include "foundation/install/Install.h"

#include "engine/assets/ComponentRegistry.h"
#include "foundation/client/Client.h"
#include "foundation/config/DebugConfig.h"
#include "foundation/config/assets/ConfigFacade.h"
#include "foundation/event/EventComponents.h"
#include "foundation/language/LanguageComponents.h"
#include "foundation/sceneutil/SceneUtilComponents.h"
#include "foundation/shader/ShaderComponents.h"
#include "host/lua/LuaDefine.h"

namespace foundation {

void Install() {
    LuaFramework::LuaDefine::isShowGMUI.Fill([] { return YarvGame::Client::IsShowGMUI(); });
    // The lambda looks the configuration up when it is called, not during Install, and a missing
    // one reads as false.
    LuaFramework::LuaDefine::gmViewFlag.Fill([] {
        auto* debug = YarvGame::DebugConfig::Instance();
        return debug && debug->gm_view_flag;
    });
    // The same registry that RegisterEventComponents uses by its default argument.
    YarvGame::ConfigFacade::RegisterAssetTypes(engine::ComponentRegistry::Default());
    YarvGame::Event::RegisterEventComponents();
    YarvGame::Language::RegisterLanguageComponents();
    YarvGame::SceneUtil::RegisterSceneUtilComponents();
    ShaderVariantCollector::RegisterShaderComponents();
}

}  // namespace foundation
