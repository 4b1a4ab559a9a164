#pragma once
// Blinking of every graphic under an element: the alpha switches between its own value and a scaled one,
// so many times a second, for a while or for ever.

#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/ui/Graphic.h"

namespace YarvGame::Effects {

class UIBlink : public engine::Component {
public:
    // Blinks per second.
    float BlinkFrequency = 1.0f;
    // Each blink draws its frequency anew, between 0.1 and BlinkFrequency.
    bool IsRandomFrequency = false;
    float AlphaScale = 0.0f;
    bool IsInfinite = true;
    float Duration = 2.0f;
    bool AutoStart = true;

    std::vector<engine::Handle<engine::Graphic>> m_AllGraphics;
    std::vector<float> m_OrigAlphaList;
    bool m_IsPlaying = false;
    // IsInfinite as seen at the last reset: a change starts or ends the blinking.
    bool m_IsInfinie = true;
    float m_Frequency = 1.0f;
    float m_Time = 0.0f;
    float m_deltaTime = 0.0f;

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

    void PlayAnim();
    void StopPlaying();
    void InitParams();

    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<UIBlink>(*this); }

private:
    void Restore();
    float DrawFrequency() const;
};

}  // namespace YarvGame::Effects
