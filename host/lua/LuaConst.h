#pragma once
// Settings of the script host's development folders; read by the binding layer only.

#include <string>

namespace LuaFramework {

class LuaConst {
public:
    static std::string luaDir();           // application data folder + "/LuaFramework/Script"
    static std::string presentationDir();  // application data folder + "/LuaFramework/Presentation"
    static std::string bindingDir();       // the binding layer's own script folder
    static inline const std::string osDir = "Android";
    static std::string luaResDir();  // "{persistent data}/{osDir}/Lua"
    static std::string zbsDir();     // luaResDir() + "/mobdebug/"
    static inline bool openLuaSocket = true;
    static inline bool openLuaDebugger = false;
};

// The native library name of the protobuf codec.
class PBCDLL {
public:
    static constexpr const char* PBC_DLL = "pbc";
};

}  // namespace LuaFramework
