/*
 * Builds Lua source that assigns the client flags, one global per line; GM_GAMECLIENT alone
 * depends on runtime state.
 */
#include "host/lua/LuaDefine.h"

#include "engine/log/Log.h"

namespace LuaFramework {

std::string LuaDefine::SetClientConst() {
    // Each slot is tested before its call, so an unfilled one counts as false. Either switch is
    // enough to turn the flag on.
    const bool gm = (isShowGMUI && isShowGMUI()) || (gmViewFlag && gmViewFlag());
    std::string chunk;
    chunk += "MODULE_GAMECLIENT = true\n";
    chunk += "ENABLE_MULITYLANGUAGE = true\n";
    chunk += "ENABLE_MULITYLANGUAGE_NEW = true\n";
    chunk += "USE_NEW_CHANNEL = true\n";
    chunk += "USE_NEW_REIVEW_MODE = true\n";
    chunk += gm ? "GM_GAMECLIENT = true\n" : "GM_GAMECLIENT = false\n";
    chunk += "GAMECLIENT_SDKMODE = true\n";
    chunk += "VERSION_1_0_7_OR_NEWER = true\n";
    chunk += "VERSION_1_0_8_OR_NEWER = true\n";
    chunk += "VERSION_1_1_0_OR_NEWER = true\n";
    chunk += "VERSION_1_1_1_OR_NEWER = true\n";
    engine::Log::Info("Current Version: VERSION_1_1_0_OR_NEWER");
    return chunk;
}

}  // namespace LuaFramework
