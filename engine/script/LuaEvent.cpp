/*
 * Lets scripts subscribe to a native event through a view of it. Add, Remove and Count first check
 * that the event's owner is alive, then run stored closures, which hold only a raw pointer to the
 * event.
 */
#include "engine/script/LuaEvent.h"

#include "engine/script/LuaClass.h"

namespace engine {

const void* LuaEvent::Identity(const LuaFunction& f) {
    lua_State* L = f.StateForCall();
    if (!L || !f.IsValid()) throw LuaArgumentError("an event takes a function");
    f.Push(L);
    // The function object's address is its identity, so separate handles to one function match in
    // Remove.
    const void* id = lua_topointer(L, -1);
    lua_pop(L, 1);
    return id;
}

void LuaEvent::CheckOwner() const {
    if (!alive_ || !alive_() || !add_) throw LuaArgumentError(name_ + " is an event of a destroyed object");
}

void LuaEvent::Add(const LuaFunction& f) {
    CheckOwner();
    add_(f);
}

void LuaEvent::Remove(const LuaFunction& f) {
    CheckOwner();
    remove_(f);
}

size_t LuaEvent::Count() const {
    CheckOwner();
    return count_();
}

void LuaEvent::RefuseAssignment(const std::string& what) {
    throw LuaArgumentError(what + " is an event: scripts may only add to it (:Add) or remove from it (:Remove)");
}

YARV_LUA_PUBLISH(LuaEvent) {
    engine::LuaClass<LuaEvent>("Event")
        .Method("Add", &LuaEvent::Add)
        .Method("Remove", &LuaEvent::Remove)
        .Property("Count", &LuaEvent::Count);
}

}  // namespace engine
