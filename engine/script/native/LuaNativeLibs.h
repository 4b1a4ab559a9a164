#pragma once
// The native Lua libraries the client's scripts use. Each opener calls the library's open function
// once and stores its table in package.loaded under the module name, as `require` would.

#include <string_view>

extern "C" {
#include <lua.h>
}

namespace engine {

// Opens one of "pb", "lpeg", "bit", "socket.core", "protobuf.c", "cjson", "cjson.safe".
// False for an unknown name.
bool OpenNativeLib(lua_State* L, std::string_view name);

}  // namespace engine
