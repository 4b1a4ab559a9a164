/*
 * Ties a component to one of the shared inputs for as long as it is enabled, and turns the pinch
 * callbacks into start, step and complete events. The manager is looked up again on every call, so
 * a controller may outlive it. For a pinch, OnPinch opens the gesture and Update closes it, with
 * isPinching as the state between them.
 */
#include "scene/input/GestureControllers.h"

#include "engine/input/Input.h"

namespace YarvGame::Input {

void GestureController::Join(InputType type, IInputReceiver* self) {
    if (InputManager* m = InputManager::Find()) m->AddReceiver(type, self);
}

void GestureController::Leave(InputType type, IInputReceiver* self) {
    if (InputManager* m = InputManager::Find()) m->RemoveReceiver(type, self);
}

bool GestureController::Joined(InputType type, IInputReceiver* self) {
    InputManager* m = InputManager::Find();
    return m && m->HasReceiver(type, self);
}

// Raises no complete event for a pinch it cuts short; the next OnPinch then counts as a new start.
void ZoomController::End() {
    Leave(InputType::Pinch, this);
    isPinching = false;
}

void ZoomController::OnPinch(PinchRecognizer& pinch) {
    // The first step raises both start and step, in that order.
    if (!isPinching) {
        isPinching = true;
        if (OnPinchStartEvent) OnPinchStartEvent(&pinch);
    }
    if (OnPinchEvent) OnPinchEvent(&pinch);
}

void ZoomController::Update() {
    // Lifting one of two fingers leaves a count of 1, so the pinch stays open and can go on
    // without a second start event.
    if (!isPinching || engine::Input::touchCount() != 0) return;
    // Lowered before the handler runs, so that the handler already reads false and the event comes
    // once per pinch.
    isPinching = false;
    // Held in a member so that the pointer given to the handler stays valid after the call, until
    // the next completed pinch replaces it.
    ended_ = std::make_shared<PinchRecognizer>();
    if (OnPinchCompleteEvent) OnPinchCompleteEvent(ended_.get());
}

}  // namespace YarvGame::Input

// ---- what the scripts see ----

#include "engine/script/LuaClass.h"

YARV_LUA_PUBLISH(YarvGame_Input_GestureControllers) {
    using namespace YarvGame::Input;
    engine::LuaClass<GestureController>("GestureController")
        .Method("Init", &GestureController::Init)
        .Method("Begin", &GestureController::Begin)
        .Method("End", &GestureController::End)
        .Method("IsBegin", &GestureController::IsBegin);
    engine::LuaClass<DragController>("DragController").Base<GestureController>();
    engine::LuaClass<TapController>("TapController")
        .Base<GestureController>()
        .Field("OnTapEvent", &TapController::OnTapEvent);
    engine::LuaClass<ZoomController>("ZoomController")
        .Base<GestureController>()
        .Field("OnPinchStartEvent", &ZoomController::OnPinchStartEvent)
        .Field("OnPinchEvent", &ZoomController::OnPinchEvent)
        .Field("OnPinchCompleteEvent", &ZoomController::OnPinchCompleteEvent)
        .Field("isPinching", &ZoomController::isPinching);
}
