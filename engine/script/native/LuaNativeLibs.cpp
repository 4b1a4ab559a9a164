/*
 * Looks up a library's open function by exact module name in a fixed table, then runs it and
 * records the result among the loaded modules.
 */
#include "engine/script/native/LuaNativeLibs.h"

#include <string>

extern "C" {
#include <lauxlib.h>
#include <lualib.h>

int luaopen_lpeg(lua_State* L);
int luaopen_socket_core(lua_State* L);
int luaopen_cjson(lua_State* L);
int luaopen_cjson_safe(lua_State* L);
}

#include "engine/script/native/LuaPb.h"

namespace engine {

namespace {

// Calls the opener with the module name as its one argument, as require does. The registry's
// _LOADED table is package.loaded, and the final settop restores the stack whether or not that
// table exists.
void OpenInto(lua_State* L, lua_CFunction open, const char* module) {
    int top = lua_gettop(L);
    lua_pushcfunction(L, open);
    lua_pushstring(L, module);
    lua_call(L, 1, 1);
    lua_getfield(L, LUA_REGISTRYINDEX, "_LOADED");
    if (lua_istable(L, -1)) {
        lua_pushvalue(L, -2);
        lua_setfield(L, -2, module);
    }
    lua_settop(L, top);
}

}  // namespace

bool OpenNativeLib(lua_State* L, std::string_view name) {
    struct Lib {
        const char* name;
        lua_CFunction open;
    };
    static const Lib libs[] = {
        {"pb", luaopen_pb},
        {"lpeg", luaopen_lpeg},
        {"bit", luaopen_bit},
        {"socket.core", luaopen_socket_core},
        {"protobuf.c", luaopen_protobuf_c},
        {"cjson", luaopen_cjson},
        {"cjson.safe", luaopen_cjson_safe},
    };
    for (const Lib& lib : libs) {
        if (name == lib.name) {
            OpenInto(L, lib.open, lib.name);
            return true;
        }
    }
    return false;
}

}  // namespace engine
