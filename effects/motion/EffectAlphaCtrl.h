#pragma once
// One alpha for a whole effect: written every frame into the "_GAlpha" of every material under it. The
// materials written are the shared ones, so every effect drawing with one of them shows the last write.

#include <memory>
#include <vector>

#include "engine/anim/Tween.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/render/Renderer.h"

namespace YarvGame::Effects {

class EffectAlphaCtrl : public engine::Component {
public:
    float m_alpha = 1.0f;
    std::vector<engine::Handle<engine::Renderer>> m_renderers;

    void Update() override;
    void OnDisable() override { m_renderers.clear(); }

    // The tween package's alpha tween of this component.
    std::shared_ptr<engine::ITween> TweenAlpha(float to, float duration);

    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<EffectAlphaCtrl>(*this); }
};

}  // namespace YarvGame::Effects
