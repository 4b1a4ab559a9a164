/*
 * Holds the shadow texture's size, blur and strength, plus the object whose rotation gives the
 * light's direction. The setters compare, store and push to the module; a direct write to a public
 * field takes effect only at the next refresh.
 */
#pragma once
// A scene's projector-shadow settings: texture size, blur width and strength, handed to the module when
// the component is enabled or a value changes.

#include <cstdint>
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"

namespace YarvGame::Rendering {

// Each value is the side in pixels itself, so a plain cast yields the size; the height uses this
// type too.
enum class TextureWidthEnum : int32_t { _16 = 16, _32 = 32, _64 = 64, _128 = 128, _256 = 256, _512 = 512 };

class ShadowProjector : public engine::Component {
public:
    engine::Handle<engine::SceneObject> m_LightObject;
    TextureWidthEnum m_TextureWidth = TextureWidthEnum::_256;
    TextureWidthEnum m_TextureHeight = TextureWidthEnum::_256;
    float m_ShadowFactor = 0.338f;
    float m_bulerWidth = 1.0f;

    TextureWidthEnum TextureWidth() const { return m_TextureWidth; }
    void SetTextureWidth(TextureWidthEnum value);
    TextureWidthEnum TextureHeight() const { return m_TextureHeight; }
    void SetTextureHeight(TextureWidthEnum value);
    float ShadowFactor() const { return m_ShadowFactor; }
    void SetShadowFactor(float value);
    float BulerWidth() const { return m_bulerWidth; }
    void SetBulerWidth(float value);

    void OnEnable() override;
    void RefreshProperty();

    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<ShadowProjector>(*this); }
    // A cloned tree must point at its own light rather than the source's, so the handle goes
    // through the remap.
    void RemapReferences(const engine::ObjectRemap& remap) override { m_LightObject = remap(m_LightObject); }
};

}  // namespace YarvGame::Rendering
