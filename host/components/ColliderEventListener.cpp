/*
 * Passes physics contacts on to the callbacks set for them. Each override hands its own native
 * callback, its own script function and the shared _self table to Fire, which makes the calls. The
 * callbacks are read when the contact arrives, so they can be set or replaced between contacts,
 * and an unset one is skipped. The block at the end publishes the same fields to the scripts,
 * together with the method that binds the table.
 */
#include "host/components/ColliderEventListener.h"

#include "engine/script/LuaClass.h"
#include "host/components/ScriptCall.h"

namespace YarvGame::Components {

namespace {

template <class Native, class Contact>
void Fire(const Native& native, const engine::LuaFunction& lua, const engine::LuaTable& self, Contact&& contact) {
    // Calling an empty std::function throws std::bad_function_call, hence the test. The contact is
    // passed as an lvalue here and forwarded only in the script call, the last use. An exception
    // from the native callback leaves Fire before the script function runs.
    if (native) native(contact);
    if (lua.IsValid()) CallScript(lua, self, std::forward<Contact>(contact));
}

}  // namespace

// The 2D and 3D events have separate fields: a Collider2D entering reaches onTriggerEnter2D and
// onTriggerEnter2DLua, not onTriggerEnter.
void ColliderEventListener::OnTriggerEnter2D(engine::Collider2D* other) {
    Fire(onTriggerEnter2D, onTriggerEnter2DLua, _self, other);
}
void ColliderEventListener::OnTriggerEnter(engine::Collider* other) {
    Fire(onTriggerEnter, onTriggerEnterLua, _self, other);
}
void ColliderEventListener::OnTriggerExit2D(engine::Collider2D* other) {
    Fire(onTriggerExit2D, onTriggerExit2DLua, _self, other);
}
void ColliderEventListener::OnTriggerExit(engine::Collider* other) {
    Fire(onTriggerExit, onTriggerExitLua, _self, other);
}
void ColliderEventListener::OnTriggerStay2D(engine::Collider2D* other) {
    Fire(onTriggerStay2D, onTriggerStay2DLua, _self, other);
}
void ColliderEventListener::OnTriggerStay(engine::Collider* other) {
    Fire(onTriggerStay, onTriggerStayLua, _self, other);
}
// The collision record travels by const reference, so Fire makes no copy of it and the native
// callback cannot change what the script function receives.
void ColliderEventListener::OnCollisionEnter2D(const engine::Collision2D& c) {
    Fire(onCollisionEnter2D, onCollisionEnter2DLua, _self, c);
}
void ColliderEventListener::OnCollisionEnter(const engine::Collision& c) {
    Fire(onCollisionEnter, onCollisionEnterLua, _self, c);
}
void ColliderEventListener::OnCollisionExit2D(const engine::Collision2D& c) {
    Fire(onCollisionExit2D, onCollisionExit2DLua, _self, c);
}
void ColliderEventListener::OnCollisionExit(const engine::Collision& c) {
    Fire(onCollisionExit, onCollisionExitLua, _self, c);
}
void ColliderEventListener::OnCollisionStay2D(const engine::Collision2D& c) {
    Fire(onCollisionStay2D, onCollisionStay2DLua, _self, c);
}
void ColliderEventListener::OnCollisionStay(const engine::Collision& c) {
    Fire(onCollisionStay, oonCollisionStayLua, _self, c);
}

// ---- what the scripts see ----

YARV_LUA_PUBLISH(ColliderEventListener) {
    using C = ColliderEventListener;
    // The quoted names are what scripts write, so changing one breaks the scripts that use it even
    // though the native code still compiles.
    engine::LuaClass<C>("ColliderEventListener")
        .Method("BindLuaTable", &C::BindLuaTable)
        .Field("onTriggerEnter2D", &C::onTriggerEnter2D)
        .Field("onTriggerEnter2DLua", &C::onTriggerEnter2DLua)
        .Field("onTriggerEnter", &C::onTriggerEnter)
        .Field("onTriggerEnterLua", &C::onTriggerEnterLua)
        .Field("onTriggerExit2D", &C::onTriggerExit2D)
        .Field("onTriggerExit2DLua", &C::onTriggerExit2DLua)
        .Field("onTriggerExit", &C::onTriggerExit)
        .Field("onTriggerExitLua", &C::onTriggerExitLua)
        .Field("onTriggerStay2D", &C::onTriggerStay2D)
        .Field("onTriggerStay2DLua", &C::onTriggerStay2DLua)
        .Field("onTriggerStay", &C::onTriggerStay)
        .Field("onTriggerStayLua", &C::onTriggerStayLua)
        .Field("onCollisionEnter2D", &C::onCollisionEnter2D)
        .Field("onCollisionEnter2DLua", &C::onCollisionEnter2DLua)
        .Field("onCollisionEnter", &C::onCollisionEnter)
        .Field("onCollisionEnterLua", &C::onCollisionEnterLua)
        .Field("onCollisionExit2D", &C::onCollisionExit2D)
        .Field("onCollisionExit2DLua", &C::onCollisionExit2DLua)
        .Field("onCollisionExit", &C::onCollisionExit)
        .Field("onCollisionExitLua", &C::onCollisionExitLua)
        .Field("onCollisionStay2D", &C::onCollisionStay2D)
        .Field("onCollisionStay2DLua", &C::onCollisionStay2DLua)
        .Field("onCollisionStay", &C::onCollisionStay)
        .Field("oonCollisionStayLua", &C::oonCollisionStayLua);
}

}  // namespace YarvGame::Components
