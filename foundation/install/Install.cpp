#include "foundation/install/Install.h"

#include "engine/assets/ComponentRegistry.h"
#include "foundation/client/Client.h"
#include "foundation/config/DebugConfig.h"
#include "foundation/config/assets/ConfigFacade.h"
#include "host/lua/LuaDefine.h"

namespace foundation {

void Install() {
    LuaFramework::LuaDefine::isShowGMUI.Fill([] { return YarvGame::Client::IsShowGMUI(); });
    LuaFramework::LuaDefine::gmViewFlag.Fill([] {
        auto* debug = YarvGame::DebugConfig::Instance();
        return debug && debug->gm_view_flag;
    });
    YarvGame::ConfigFacade::RegisterAssetTypes(engine::ComponentRegistry::Default());
}

}  // namespace foundation
