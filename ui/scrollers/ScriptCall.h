#pragma once
// Script callbacks of the scrollers: a set function is called with the component's Lua self table first
// when it has one; an error inside it is logged, not thrown.

#include <vector>

#include "engine/script/LuaState.h"

namespace YarvGame::UI {

inline void CallWithSelf(const engine::LuaFunction& fn, const engine::LuaTable& self,
                         std::vector<engine::LuaValue> args) {
    if (!fn) return;
    if (self) args.insert(args.begin(), engine::LuaValue(engine::LuaRef(self)));
    fn.CallLogged(args);
}

}  // namespace YarvGame::UI
