#pragma once
// Placed on animated scene objects: events written into animation clips call these by name. They go
// to the event bus, or straight to the scripts' EventManager table.

#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace YarvGame::Event {

// What an animation clip's event carries.
struct AnimationEvent {
    std::string stringParameter;
    int intParameter = 0;
    float floatParameter = 0;
    engine::Handle<engine::Object> objectReferenceParameter;
    std::string functionName;
    float time = 0;
};

class AnimationEvents : public engine::Component {
public:
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<AnimationEvents>(); }
    // EventBus::Emit(eventName, this object). As the animation system's callback dispatch, an error
    // escaping the emit (a script error) is logged as an exception here.
    void OnAnimationEvent(const std::string& eventName);
    // EventManager.OnGlobalEvent / EventManager.OnOneOffEvent with the event's text, integer, float
    // and object parameters, in that order.
    void OnGlobalEvent(const AnimationEvent& animationEvent);
    void OnOneOffEvent(const AnimationEvent& animationEvent);
};

}  // namespace YarvGame::Event
