#pragma once
// Calls a script function held by a component, with its bound script table first when there is one.
// Nothing happens when the function is not set or its state is gone; a script error is thrown as
// engine::LuaException, for the engine's callback dispatch to log.

#include "engine/script/LuaClass.h"

namespace YarvGame::Components {

template <class... A>
void CallScript(const engine::LuaFunction& fn, const engine::LuaTable& self, A&&... args) {
    lua_State* L = fn.StateForCall();
    if (!L) return;
    engine::LuaCallScope scope(L);
    int base = lua_gettop(L);
    fn.Push(L);
    int n = 0;
    if (self.IsValid()) {
        self.Push(L);
        ++n;
    }
    (engine::LuaPushArgument(L, std::forward<A>(args)), ...);
    n += static_cast<int>(sizeof...(A));
    std::string error;
    if (!engine::LuaState::PCall(L, n, 0, &error)) {
        lua_settop(L, base);
        throw engine::LuaException(error);
    }
    lua_settop(L, base);
}

}  // namespace YarvGame::Components
