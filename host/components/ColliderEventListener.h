#pragma once
// Trigger and collision contacts of the object, to native callbacks and script functions. For each
// event the native callback runs first, then the script function: function(_self, contact) when a
// table is bound, else function(contact). The contact is the other collider for triggers and the
// collision record for collisions.

#include <functional>

#include "engine/core/Component.h"
#include "engine/physics/Physics.h"
#include "engine/script/LuaState.h"

namespace YarvGame::Components {

class ColliderEventListener : public engine::Component, public engine::IContactReceiver {
public:
    engine::LuaTable _self;

    std::function<void(engine::Collider2D*)> onTriggerEnter2D;
    engine::LuaFunction onTriggerEnter2DLua;
    std::function<void(engine::Collider*)> onTriggerEnter;
    engine::LuaFunction onTriggerEnterLua;
    std::function<void(engine::Collider2D*)> onTriggerExit2D;
    engine::LuaFunction onTriggerExit2DLua;
    std::function<void(engine::Collider*)> onTriggerExit;
    engine::LuaFunction onTriggerExitLua;
    std::function<void(engine::Collider2D*)> onTriggerStay2D;
    engine::LuaFunction onTriggerStay2DLua;
    std::function<void(engine::Collider*)> onTriggerStay;
    engine::LuaFunction onTriggerStayLua;
    std::function<void(const engine::Collision2D&)> onCollisionEnter2D;
    engine::LuaFunction onCollisionEnter2DLua;
    std::function<void(const engine::Collision&)> onCollisionEnter;
    engine::LuaFunction onCollisionEnterLua;
    std::function<void(const engine::Collision2D&)> onCollisionExit2D;
    engine::LuaFunction onCollisionExit2DLua;
    std::function<void(const engine::Collision&)> onCollisionExit;
    engine::LuaFunction onCollisionExitLua;
    std::function<void(const engine::Collision2D&)> onCollisionStay2D;
    engine::LuaFunction onCollisionStay2DLua;
    std::function<void(const engine::Collision&)> onCollisionStay;
    // Spelled with two o's: the scripts set it under this name.
    engine::LuaFunction oonCollisionStayLua;

    void BindLuaTable(engine::LuaTable luaTable) { _self = std::move(luaTable); }

    void OnTriggerEnter2D(engine::Collider2D* other) override;
    void OnTriggerEnter(engine::Collider* other) override;
    void OnTriggerExit2D(engine::Collider2D* other) override;
    void OnTriggerExit(engine::Collider* other) override;
    void OnTriggerStay2D(engine::Collider2D* other) override;
    void OnTriggerStay(engine::Collider* other) override;
    void OnCollisionEnter2D(const engine::Collision2D& collision) override;
    void OnCollisionEnter(const engine::Collision& collision) override;
    void OnCollisionExit2D(const engine::Collision2D& collision) override;
    void OnCollisionExit(const engine::Collision& collision) override;
    void OnCollisionStay2D(const engine::Collision2D& collision) override;
    void OnCollisionStay(const engine::Collision& collision) override;

    std::unique_ptr<engine::Component> Clone() const override { return nullptr; }
};

}  // namespace YarvGame::Components
