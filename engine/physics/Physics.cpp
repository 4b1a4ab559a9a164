#include "engine/physics/Physics.h"

#include <string>

#include "engine/core/SceneObject.h"
#include "engine/log/Log.h"
#include "engine/script/LuaClass.h"

namespace engine {

namespace {

template <class F>
void Deliver(SceneObject* object, F&& call) {
    if (!object || !object->activeInHierarchy()) return;
    Handle<SceneObject> keep(object);
    // Receivers may add or destroy components meanwhile: walk by index and re-check the object.
    for (size_t i = 0; keep && i < object->componentCount(); ++i) {
        Component* c = object->GetComponentAt(i);
        auto* receiver = dynamic_cast<IContactReceiver*>(c);
        if (!receiver || !c->isActiveAndEnabled()) continue;
        try {
            call(*receiver);
        } catch (const std::exception& e) {
            Log::Exception(std::string(e.what()));
        }
    }
}

}  // namespace

void Physics::ReportTrigger(SceneObject* object, ContactPhase phase, Collider* other) {
    Deliver(object, [&](IContactReceiver& r) {
        switch (phase) {
            case ContactPhase::Enter: r.OnTriggerEnter(other); break;
            case ContactPhase::Stay: r.OnTriggerStay(other); break;
            case ContactPhase::Exit: r.OnTriggerExit(other); break;
        }
    });
}

void Physics::ReportTrigger2D(SceneObject* object, ContactPhase phase, Collider2D* other) {
    Deliver(object, [&](IContactReceiver& r) {
        switch (phase) {
            case ContactPhase::Enter: r.OnTriggerEnter2D(other); break;
            case ContactPhase::Stay: r.OnTriggerStay2D(other); break;
            case ContactPhase::Exit: r.OnTriggerExit2D(other); break;
        }
    });
}

void Physics::ReportCollision(SceneObject* object, ContactPhase phase, const Collision& collision) {
    Deliver(object, [&](IContactReceiver& r) {
        switch (phase) {
            case ContactPhase::Enter: r.OnCollisionEnter(collision); break;
            case ContactPhase::Stay: r.OnCollisionStay(collision); break;
            case ContactPhase::Exit: r.OnCollisionExit(collision); break;
        }
    });
}

void Physics::ReportCollision2D(SceneObject* object, ContactPhase phase, const Collision2D& collision) {
    Deliver(object, [&](IContactReceiver& r) {
        switch (phase) {
            case ContactPhase::Enter: r.OnCollisionEnter2D(collision); break;
            case ContactPhase::Stay: r.OnCollisionStay2D(collision); break;
            case ContactPhase::Exit: r.OnCollisionExit2D(collision); break;
        }
    });
}

}  // namespace engine

// ---- what the scripts see ----

YARV_LUA_PUBLISH(engine_Collider) {
    engine::LuaClass<engine::Collider>("Collider").Field("isTrigger", &engine::Collider::isTrigger);
}
YARV_LUA_PUBLISH(engine_Collider2D) {
    engine::LuaClass<engine::Collider2D>("Collider2D").Field("isTrigger", &engine::Collider2D::isTrigger);
}
YARV_LUA_PUBLISH(engine_Collision) {
    using engine::Collision;
    engine::LuaClass<Collision>("Collision")
        .Field("collider", &Collision::collider)
        .Field("gameObject", &Collision::gameObject)
        .Field("relativeVelocity", &Collision::relativeVelocity)
        .Field("impulse", &Collision::impulse);
}
YARV_LUA_PUBLISH(engine_Collision2D) {
    using engine::Collision2D;
    engine::LuaClass<Collision2D>("Collision2D")
        .Field("collider", &Collision2D::collider)
        .Field("gameObject", &Collision2D::gameObject)
        .Field("relativeVelocity", &Collision2D::relativeVelocity);
}
