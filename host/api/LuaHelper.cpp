/*
 * Gives the scripts static functions to read the server clock, test the configuration variant and
 * pass on orientation settings; the class keeps no state beyond the slot for those settings.
 */
#include "host/api/LuaHelper.h"

#include <string>

#include "assets/resource/ResourceModule.h"
#include "engine/log/Log.h"
#include "engine/script/LuaClass.h"
#include "net/packet/HeartBeat.h"

namespace LuaFramework {

// The cast precedes the division, so whole numbers are divided: 1999 gives 1.
uint64_t LuaHelper::GetCurTime() { return static_cast<uint64_t>(YarvGame::Network::ServerTime::GetCurTime()) / 1000; }

bool LuaHelper::IsReviewMode() {
    std::string variant = YarvGame::ResourceModule::GetConfigVariantName();
    if (variant.empty()) return false;
    // Either text counts anywhere in the name, so "main_sp2" matches while "main" does not.
    return variant.find("review") != std::string::npos || variant.find("_sp") != std::string::npos;
}

void LuaHelper::SetScreenOrientationConfig(bool iEnable, float fCheckOffTime, float fSensitivity) {
    if (!screenOrientationConfig) {
        engine::Log::Warning("[LuaHelper] no screen orientation control in this build; its configuration is dropped");
        return;
    }
    screenOrientationConfig(iEnable, fCheckOffTime, fSensitivity);
}

}  // namespace LuaFramework

// ---- what the scripts see ----

YARV_LUA_PUBLISH(LuaFramework_LuaHelper) {
    using LuaFramework::LuaHelper;
    // Scripts find the functions by these strings, which must stay unchanged when a C++ method is
    // renamed.
    engine::LuaClass<LuaHelper>("LuaFramework.LuaHelper")
        .Static("GetCurTime", &LuaHelper::GetCurTime)
        .Static("IsReviewMode", &LuaHelper::IsReviewMode)
        .Static("SetScreenOrientationConfig", &LuaHelper::SetScreenOrientationConfig);
}
