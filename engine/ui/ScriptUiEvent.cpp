/*
 * Forwards a script's calls to a component's event. Each operation goes through Event(), which
 * checks the owner before the raw event pointer is used.
 */
#include "engine/ui/ScriptUiEvent.h"

#include <stdexcept>

#include "engine/common/Exceptions.h"
#include "engine/script/LuaClass.h"

namespace engine {

ScriptUiEvent::ScriptUiEvent(Component* owner, UiEvent<>* event) : owner_(owner), event_(event) {}

UiEvent<>& ScriptUiEvent::Event() const {
    // The handle is tested because event_ itself cannot tell that its component has gone.
    if (!owner_ || !event_) throw InvalidOperationException("event of a destroyed object");
    return *event_;
}

uint32_t ScriptUiEvent::AddListener(const LuaFunction& listener) {
    UiEvent<>& event = Event();
    // An invalid function adds nothing and yields 0, but a dead owner has already thrown above.
    if (!listener.IsValid()) return 0;
    // Captures the function by value, since the reference ends with this call.
    return event.AddListener([listener] {
        std::string error;
        if (!listener.Call({}, &error) && !error.empty()) throw LuaException(error);
    });
}

void ScriptUiEvent::RemoveListener(uint32_t id) { Event().RemoveListener(id); }
void ScriptUiEvent::RemoveAllListeners() { Event().RemoveAllListeners(); }
void ScriptUiEvent::Invoke() { Event().Invoke(); }

}  // namespace engine

YARV_LUA_PUBLISH(engine_ScriptUiEvent) {
    engine::LuaClass<engine::ScriptUiEvent>("UiEvent")
        .Method("AddListener", &engine::ScriptUiEvent::AddListener)
        .Method("RemoveListener", &engine::ScriptUiEvent::RemoveListener)
        .Method("RemoveAllListeners", &engine::ScriptUiEvent::RemoveAllListeners)
        .Method("Invoke", &engine::ScriptUiEvent::Invoke);
}
