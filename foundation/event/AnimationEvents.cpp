/*
 * Passes animation clip events on by two routes: OnAnimationEvent goes through EventBus::Emit and
 * so reaches native handlers too, while the other two call the scripts' EventManager directly with
 * the values Args packs.
 */
#include "foundation/event/AnimationEvents.h"

#include "engine/core/SceneObject.h"
#include "engine/log/Log.h"
#include "engine/script/LuaClass.h"
#include "foundation/event/EventBus.h"
#include "host/lua/Util.h"

namespace YarvGame::Event {

namespace {

std::vector<engine::LuaValue> Args(const AnimationEvent& e) {
    return {engine::LuaValue(e.stringParameter), engine::LuaValue(e.intParameter), engine::LuaValue(e.floatParameter),
            engine::LuaObject(e.objectReferenceParameter.Get())};
}

}  // namespace

void AnimationEvents::OnAnimationEvent(const std::string& eventName) {
    try {
        // Run already logs what a native handler throws, so what arrives here comes from the
        // script side of Emit, and then no native handler has run.
        EventBus::Emit(eventName, sceneObject());
    } catch (const std::exception& e) {
        engine::Log::Exception(std::string("LuaException: ") + e.what());
    }
}

void AnimationEvents::OnGlobalEvent(const AnimationEvent& animationEvent) {
    LuaFramework::Util::CallMethod("EventManager", "OnGlobalEvent", Args(animationEvent));
}

void AnimationEvents::OnOneOffEvent(const AnimationEvent& animationEvent) {
    LuaFramework::Util::CallMethod("EventManager", "OnOneOffEvent", Args(animationEvent));
}

}  // namespace YarvGame::Event
