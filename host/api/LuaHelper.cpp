#include "host/api/LuaHelper.h"

#include <string>

#include "assets/resource/ResourceModule.h"
#include "engine/script/LuaClass.h"
#include "net/packet/HeartBeat.h"

namespace LuaFramework {

uint64_t LuaHelper::GetCurTime() { return static_cast<uint64_t>(YarvGame::Network::ServerTime::GetCurTime()) / 1000; }

bool LuaHelper::IsReviewMode() {
    std::string variant = YarvGame::ResourceModule::GetConfigVariantName();
    if (variant.empty()) return false;
    return variant.find("review") != std::string::npos || variant.find("_sp") != std::string::npos;
}

}  // namespace LuaFramework

// ---- what the scripts see ----

YARV_LUA_PUBLISH(LuaFramework_LuaHelper) {
    using LuaFramework::LuaHelper;
    engine::LuaClass<LuaHelper>("LuaFramework.LuaHelper")
        .Static("GetCurTime", &LuaHelper::GetCurTime)
        .Static("IsReviewMode", &LuaHelper::IsReviewMode);
}
