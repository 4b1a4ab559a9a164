/*
 * Pushes one alpha value into the materials of an effect's renderers. Scripts and TweenAlpha only
 * change m_alpha; Update carries it to the materials, so a change shows once Update has next run.
 */
#include "effects/motion/EffectAlphaCtrl.h"

#include "engine/core/Player.h"
#include "engine/core/SceneObject.h"
#include "engine/script/LuaClass.h"

namespace YarvGame::Effects {

void EffectAlphaCtrl::Update() {
    // The list is rebuilt on each update, so renderers added to or removed from the effect are
    // followed without any notification.
    m_renderers.clear();
    for (engine::Renderer* r : sceneObject()->GetComponentsInChildren<engine::Renderer>(false))
        m_renderers.emplace_back(r);
    // Outside play the renderers' own copies are written, so that edits do not reach the shared assets.
    const bool playing = engine::Player::isPlaying();
    for (const auto& handle : m_renderers) {
        engine::Renderer* renderer = handle.Get();
        if (!renderer) continue;
        const std::vector<engine::Handle<engine::Material>>& materials =
            playing ? renderer->sharedMaterials : renderer->materials();
        for (const auto& m : materials) {
            engine::Material* material = m.Get();
            // Materials without the property are passed over, so an effect may mix shaders that
            // know this alpha with others.
            if (material && material->HasProperty("_GAlpha")) material->SetFloat("_GAlpha", m_alpha);
        }
    }
}

std::shared_ptr<engine::ITween> EffectAlphaCtrl::TweenAlpha(float to, float duration) {
    // The setter goes through a handle, so a tween step that comes after the component is gone
    // writes nothing.
    engine::Handle<EffectAlphaCtrl> self(this);
    return engine::Tweens::FloatTo(
        *this, [this] { return m_alpha; },
        [self](float v) {
            if (EffectAlphaCtrl* me = self.Get()) me->m_alpha = v;
        },
        to, duration);
}

}  // namespace YarvGame::Effects

YARV_LUA_PUBLISH(YarvGame_Effects_EffectAlphaCtrl) {
    using YarvGame::Effects::EffectAlphaCtrl;
    engine::LuaClass<EffectAlphaCtrl>("EffectAlphaCtrl")
        .Base<engine::Component>()
        .Field("m_alpha", &EffectAlphaCtrl::m_alpha);
}
