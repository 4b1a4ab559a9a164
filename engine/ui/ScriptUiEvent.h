#pragma once
// What the scripts hold of a component's parameterless event: the component by handle and the event,
// so that a script keeping it past the component's end gets an error instead of a dangling event.

#include <cstdint>

#include "engine/core/Component.h"
#include "engine/script/LuaState.h"
#include "engine/ui/UiEvent.h"

namespace engine {

class ScriptUiEvent {
public:
    // Out of line, so that whoever hands an event to the scripts links its publication.
    ScriptUiEvent(Component* owner, UiEvent<>* event);

    // A script error in the listener is thrown (LuaException) to whoever raised the event.
    uint32_t AddListener(const LuaFunction& listener);
    void RemoveListener(uint32_t id);
    void RemoveAllListeners();
    void Invoke();

private:
    // The event while its component lives; InvalidOperationException once it is gone.
    UiEvent<>& Event() const;
    Handle<Component> owner_;
    UiEvent<>* event_;
};

}  // namespace engine
