/*
 * Passes a scene's shadow settings to the shared module, on enabling and after each real change
 * through a setter. All values travel together in one SetProperty call, which marks the module's
 * texture for rebuilding; the setters therefore ignore a value equal to the current one.
 */
#include "render/projector/ShadowProjector.h"

#include "engine/core/Transform.h"
#include "engine/log/Log.h"
#include "render/projector/ShadowProjectorModule.h"

namespace YarvGame::Rendering {

void ShadowProjector::SetTextureWidth(TextureWidthEnum value) {
    if (value == m_TextureWidth) return;
    m_TextureWidth = value;
    RefreshProperty();
}

void ShadowProjector::SetTextureHeight(TextureWidthEnum value) {
    if (value == m_TextureHeight) return;
    m_TextureHeight = value;
    RefreshProperty();
}

void ShadowProjector::SetShadowFactor(float value) {
    if (value == m_ShadowFactor) return;
    m_ShadowFactor = value;
    RefreshProperty();
}

void ShadowProjector::SetBulerWidth(float value) {
    if (value == m_bulerWidth) return;
    m_bulerWidth = value;
    RefreshProperty();
}

void ShadowProjector::OnEnable() { RefreshProperty(); }

void ShadowProjector::RefreshProperty() {
    const engine::Transform* parent = transform() ? transform()->parent() : nullptr;
    engine::SceneObject* light = m_LightObject.Get();
    engine::Log::InfoF("[ShadowProjector]OnEnable:{},{}", parent ? parent->name() : std::string("root"),
                       light ? light->name() : std::string("not set lightObject"));
    // Without a light object the component's own object serves as the light, and its rotation aims
    // the shadow.
    ShadowProjectorModule::SetProperty(light ? light : sceneObject(), static_cast<int32_t>(m_TextureWidth),
                                       static_cast<int32_t>(m_TextureHeight), m_bulerWidth, m_ShadowFactor, this);
}

}  // namespace YarvGame::Rendering
