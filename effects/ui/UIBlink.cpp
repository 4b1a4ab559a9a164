/*
 * Switches the alpha of the graphics below an element between its captured value and a scaled one.
 * PlayAnim captures the alphas, Update toggles them on a timer, and Restore writes them back
 * before a reset. InitParams also clears the playing flag, so it has to run before PlayAnim, not
 * after.
 */
#include "effects/ui/UIBlink.h"

#include "engine/audio/AudioEvents.h"
#include "engine/core/SceneObject.h"
#include "engine/time/Time.h"

namespace YarvGame::Effects {

float UIBlink::DrawFrequency() const {
    return IsRandomFrequency ? engine::Random::Range(0.1f, BlinkFrequency) : BlinkFrequency;
}

void UIBlink::InitParams() {
    m_IsInfinie = IsInfinite;
    m_Frequency = DrawFrequency();
    m_Time = 0.0f;
    m_deltaTime = 0.0f;
    m_IsPlaying = false;
}

void UIBlink::PlayAnim() {
    m_AllGraphics.clear();
    m_OrigAlphaList.clear();
    for (engine::Graphic* g : sceneObject()->GetComponentsInChildren<engine::Graphic>(true)) {
        m_AllGraphics.emplace_back(g);
        m_OrigAlphaList.push_back(g->color.a);
    }
    m_IsPlaying = true;
}

void UIBlink::Restore() {
    for (size_t i = 0; i < m_AllGraphics.size() && i < m_OrigAlphaList.size(); ++i)
        if (engine::Graphic* g = m_AllGraphics[i].Get()) g->color.a = m_OrigAlphaList[i];
}

void UIBlink::StopPlaying() {
    Restore();
    InitParams();
}

void UIBlink::OnEnable() {
    InitParams();
    if (AutoStart) PlayAnim();
}

void UIBlink::OnDisable() { StopPlaying(); }

void UIBlink::Update() {
    // Switching to finite only stops the blinking and resets it; a timed run starts with the next
    // PlayAnim.
    if (IsInfinite != m_IsInfinie) {
        Restore();
        InitParams();
        if (IsInfinite) PlayAnim();
    }
    if (!m_IsPlaying) return;
    const float dt = engine::Time::deltaTime();
    if (!IsInfinite) {
        m_Time += dt;
        if (m_Time > Duration) {
            Restore();
            InitParams();
            return;
        }
    }
    m_deltaTime += dt;
    // A blink is two switches, so each waits half a period: at 2 blinks per second the threshold
    // is 0.25 s. The surplus is carried over, and a frame makes at most one switch.
    const float threshold = 1.0f / (2.0f * m_Frequency);
    if (m_deltaTime < threshold) return;
    m_deltaTime -= threshold;
    m_Frequency = DrawFrequency();
    for (size_t i = 0; i < m_AllGraphics.size() && i < m_OrigAlphaList.size(); ++i) {
        engine::Graphic* g = m_AllGraphics[i].Get();
        if (!g) continue;
        const float orig = m_OrigAlphaList[i];
        g->color.a = g->color.a == orig ? orig * AlphaScale : orig;
    }
}

}  // namespace YarvGame::Effects
