#pragma once
// Components that make their object a receiver of one shared input while they are enabled, and
// re-publish that input's events as their own.

#include <functional>
#include <memory>

#include "engine/core/Component.h"
#include "engine/script/LuaState.h"
#include "scene/input/InputManager.h"

namespace YarvGame::Input {

class GestureController : public engine::Component {
public:
    // Handed to script handlers as their first argument.
    engine::LuaTable luaSelf;

    void Init(engine::LuaTable self) { luaSelf = std::move(self); }
    void OnEnable() override { Begin(); }
    void OnDisable() override { End(); }
    virtual void Begin() = 0;
    virtual void End() = 0;
    virtual bool IsBegin() = 0;

protected:
    // Through the manager "UserInput"; nothing when there is none.
    void Join(InputType type, IInputReceiver* self);
    void Leave(InputType type, IInputReceiver* self);
    bool Joined(InputType type, IInputReceiver* self);
};

class DragController : public GestureController, public IPanReceiver {
public:
    GestureEvent<PanRecognizer> OnDragEvent;
    GestureEvent<PanRecognizer> OnDragCompleteEvent;

    // Nothing of a gesture controller is authored: the handlers and the table are the original's script's.
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<DragController>(); }

    void Begin() override { Join(InputType::Pan, this); }
    void End() override { Leave(InputType::Pan, this); }
    bool IsBegin() override { return Joined(InputType::Pan, this); }
    void OnGesturePan(PanRecognizer& pan) override { OnDragEvent.Raise(pan); }
    void OnGesturePanComplete(PanRecognizer& pan) override { OnDragCompleteEvent.Raise(pan); }
};

class TapController : public GestureController, public ITapReceiver {
public:
    std::function<void(const engine::LuaTable&, TapRecognizer*)> OnTapEvent;

    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<TapController>(); }

    void Begin() override { Join(InputType::Tap, this); }
    void End() override { Leave(InputType::Tap, this); }
    bool IsBegin() override { return Joined(InputType::Tap, this); }
    void OnGestureTap(TapRecognizer& tap) override {
        if (OnTapEvent) OnTapEvent(luaSelf, &tap);
    }
};

// Start, step and end of a pinch, where the end waits until no finger is left on the screen.
class ZoomController : public GestureController, public IPinchReceiver {
public:
    using Handler = std::function<void(PinchRecognizer*)>;
    Handler OnPinchStartEvent;
    Handler OnPinchEvent;
    Handler OnPinchCompleteEvent;
    bool isPinching = false;

    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<ZoomController>(); }

    void Begin() override { Join(InputType::Pinch, this); }
    void End() override;
    bool IsBegin() override { return Joined(InputType::Pinch, this); }
    void OnPinch(PinchRecognizer& pinch) override;
    // The recognizer's own end is not the pinch's end: see Update.
    void OnPinchComplete(PinchRecognizer& pinch) override {}
    void Update() override;

private:
    // The recognizer the end event is given; a fresh one, as the gesture's has moved on.
    std::shared_ptr<PinchRecognizer> ended_;
};

}  // namespace YarvGame::Input
