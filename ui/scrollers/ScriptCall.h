#pragma once
// Script callbacks of the scrollers: a set function is called with the component's Lua self table first
// when it has one; an error inside it is logged, not thrown. Nothing is built for a function not set, so a
// component without scripts costs no allocation per report.

#include <utility>
#include <vector>

#include "engine/script/LuaState.h"

namespace YarvGame::UI {

template <class... Args>
void CallWithSelf(const engine::LuaFunction& fn, const engine::LuaTable& self, Args&&... args) {
    if (!fn) return;
    std::vector<engine::LuaValue> values;
    values.reserve(sizeof...(Args) + 1);
    if (self) values.emplace_back(engine::LuaRef(self));
    (values.emplace_back(std::forward<Args>(args)), ...);
    fn.CallLogged(values);
}

}  // namespace YarvGame::UI
