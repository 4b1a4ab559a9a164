#pragma once
// A callback list entry that can be compared: native listeners by identity (copies are equal), those
// made from script functions by the function. Scripts pass functions where a Listener is expected.

#include <functional>
#include <memory>

#include "engine/script/LuaClass.h"

namespace YarvGame::Components {

template <class... A>
class Listener {
public:
    Listener() = default;
    Listener(std::nullptr_t) {}
    template <class F,
              class = std::enable_if_t<std::is_invocable_v<F&, A...> && !std::is_same_v<std::decay_t<F>, Listener>>>
    Listener(F f) : fn_(std::make_shared<std::function<void(A...)>>(std::move(f))) {}
    explicit Listener(engine::LuaFunction fn) : lua_(std::move(fn)) {}

    explicit operator bool() const { return fn_ || lua_.IsValid(); }
    bool operator==(const Listener& other) const {
        if (lua_.IsValid() || other.lua_.IsValid()) return lua_ == other.lua_;
        return fn_ == other.fn_;
    }

    // A script function's error is thrown as engine::LuaException.
    void operator()(A... args) const {
        if (fn_) {
            (*fn_)(args...);
            return;
        }
        lua_State* L = lua_.StateForCall();
        if (!L) return;
        engine::LuaCallScope scope(L);
        int base = lua_gettop(L);
        lua_.Push(L);
        (engine::LuaPushArgument(L, args), ...);
        std::string error;
        if (!engine::LuaState::PCall(L, static_cast<int>(sizeof...(A)), 0, &error)) {
            lua_settop(L, base);
            throw engine::LuaException(error);
        }
        lua_settop(L, base);
    }

private:
    std::shared_ptr<std::function<void(A...)>> fn_;
    engine::LuaFunction lua_;
};

}  // namespace YarvGame::Components

template <class... A>
struct engine::LuaStack<YarvGame::Components::Listener<A...>> {
    using Listener = YarvGame::Components::Listener<A...>;
    static constexpr bool kObject = false;
    static void Push(lua_State* L, const Listener&) { lua_pushnil(L); }
    static bool Check(lua_State* L, int i) { return lua_isfunction(L, i) || lua_isnoneornil(L, i); }
    static Listener Get(lua_State* L, int i) {
        if (!lua_isfunction(L, i)) return nullptr;
        return Listener(engine::LuaFunction(engine::LuaRef::At(L, i)));
    }
};
