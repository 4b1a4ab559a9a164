#include "startup/controller/StartUpFinished.h"

#include <string>

#include "engine/common/Exceptions.h"
#include "engine/script/LuaState.h"
#include "host/lua/LuaManager.h"

namespace YarvGame::StartUp {

namespace {
constexpr const char* kModule = "EventImplement.ReloginFail";
}

void StartUpFinished::Relogin_ReloginVerifyFail(int32_t flag) {
    LuaFramework::LuaManager* manager = LuaFramework::LuaManager::Find();
    engine::LuaState* lua = manager ? manager->Lua() : nullptr;
    engine::LuaValue module;
    if (lua && lua->IsOpen()) {
        try {
            module = lua->Require(kModule);
        } catch (const engine::LuaException&) {
            // A module that is missing or fails to load is the same fault to the caller.
        }
    }
    if (module.LuaType() != LUA_TTABLE) throw engine::Exception(std::string("没有找到 lua表 -> ") + kModule);
    engine::LuaTable(module.AsRef()).GetFunction("OnFail").CallLogged({engine::LuaValue(flag)});
}

}  // namespace YarvGame::StartUp
