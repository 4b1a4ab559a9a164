#pragma once
// What the frame asks of the Lua manager. The Lua manager (registered as "LuaManager") implements
// this, so the frame can start, call and close the script program without depending on it.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

namespace LuaFramework {

// One plain argument passed to a script function.
using ScriptArg = std::variant<std::monostate, bool, int64_t, double, std::string>;

class IScriptHost {
public:
    virtual ~IScriptHost() = default;
    // Starts a new script state and runs the program's entry.
    virtual void InitStart() = 0;
    // Closes the running state, if any.
    virtual void Close() = 0;
    // Calls the script function `module.func` with the arguments; nothing happens without a
    // running state or without that function, and script errors stay inside.
    virtual void CallMethod(std::string_view module, std::string_view func, std::initializer_list<ScriptArg> args) = 0;
};

}  // namespace LuaFramework
