#pragma once
// An interface component that tells press-down, short press, long press (once, or repeated while the
// press is held) and release apart. Times are scaled game time and frame time.

#include "engine/core/Component.h"
#include "engine/ui/Pointer.h"
#include "engine/ui/UiEvent.h"

namespace YarvGame::Input {

class LongPressEventTrigger : public engine::Component,
                              public engine::IPointerDownHandler,
                              public engine::IPointerUpHandler,
                              public engine::IPointerExitHandler {
public:
    float TimeInterval = 0.1f;  // seconds between repeated long presses
    float TimeDelay = 1.0f;     // seconds of holding before the long press
    bool IsRepeat = false;

    engine::UiEvent<> OnLongPress;
    engine::UiEvent<> OnPress;
    engine::UiEvent<> OnUp;
    engine::UiEvent<> OnDown;

    bool isPointDown = false;
    // Game time of the last long press; 0 while the current press has not fired one.
    float lastInvokeTime = 0.0f;
    float m_Delay = 0.0f;

    // The authored timing; the events' listeners stay with the original.
    std::unique_ptr<engine::Component> Clone() const override {
        auto copy = std::make_unique<LongPressEventTrigger>();
        copy->TimeInterval = TimeInterval;
        copy->TimeDelay = TimeDelay;
        copy->IsRepeat = IsRepeat;
        return copy;
    }

    void Start() override;
    void Update() override;
    void OnPointerDown(const engine::PointerEventData& data) override;
    void OnPointerUp(const engine::PointerEventData& data) override;
    void OnPointerExit(const engine::PointerEventData& data) override;
};

}  // namespace YarvGame::Input
