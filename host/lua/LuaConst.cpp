/*
 * Builds script folder paths anew on each call from the platform's folders, without checking that
 * they exist.
 */
#include "host/lua/LuaConst.h"

#include <fmt/format.h>

#include "engine/io/Platform.h"

namespace LuaFramework {

namespace {
std::string ApplicationDataFolder() { return engine::Platform::PackagePath(); }
}  // namespace

std::string LuaConst::luaDir() { return ApplicationDataFolder() + "/LuaFramework/Script"; }
std::string LuaConst::presentationDir() { return ApplicationDataFolder() + "/LuaFramework/Presentation"; }
std::string LuaConst::bindingDir() { return ApplicationDataFolder() + "/LuaFramework/Binding/Lua"; }
// With persistent data in "/data" this gives "/data/Android/Lua", and zbsDir gives
// "/data/Android/Lua/mobdebug/".
std::string LuaConst::luaResDir() { return fmt::format("{0}/{1}/Lua", engine::Platform::PersistentDataPath(), osDir); }
std::string LuaConst::zbsDir() { return luaResDir() + "/mobdebug/"; }

}  // namespace LuaFramework
