#include "foundation/install/Install.h"

#include "foundation/client/Client.h"
#include "foundation/config/DebugConfig.h"
#include "host/lua/LuaDefine.h"

namespace foundation {

void Install() {
    LuaFramework::LuaDefine::isShowGMUI.Fill([] { return YarvGame::Client::IsShowGMUI(); });
    LuaFramework::LuaDefine::gmViewFlag.Fill([] {
        auto* debug = YarvGame::DebugConfig::Instance();
        return debug && debug->gm_view_flag;
    });
}

}  // namespace foundation
