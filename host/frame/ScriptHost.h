#pragma once
// What the frame asks of the Lua manager. The Lua manager (registered as "LuaManager") implements
// this, so the frame can start, call and close the script program without depending on it.

#include <optional>
#include <string>
#include <vector>

#include "engine/script/LuaState.h"

namespace LuaFramework {

class IScriptHost {
public:
    virtual ~IScriptHost() = default;
    // Starts a new script state and runs the program's entry.
    virtual void InitStart() = 0;
    // Closes the running state, if any.
    virtual void Close() = 0;
    // Calls the script function at the dotted path with plain arguments; nullopt without a running
    // state or without that function, and when it raised (which is logged, never thrown).
    virtual std::optional<std::vector<engine::LuaValue>> CallFunction(const std::string& funcName,
                                                                      const std::vector<engine::LuaValue>& args) = 0;
};

}  // namespace LuaFramework
