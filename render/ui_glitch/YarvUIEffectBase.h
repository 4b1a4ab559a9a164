#pragma once
// The interface's glitch effects: components on image and raw-image elements of panel templates that
// draw their element through an effect shader named in a UIEffectResourceData asset. This header holds
// their common base and the value groups several of them share.

#include <cstdint>
#include <limits>
#include <memory>
#include <string_view>

#include "effects/level/UIEffectResourceData.h"
#include "engine/core/Object.h"
#include "engine/image/ReadableTexture.h"
#include "engine/ui/MaterialEffect.h"

namespace engine {
class Graphic;
class Material;
class VertexHelper;
}  // namespace engine

namespace YarvGame::UI::Effect {

enum class Direction : int32_t { Horizontal = 0, Vertical = 1 };
enum class IntervalType : int32_t { Infinite = 0, Periodic = 1, Random = 2 };
enum class EffectScope : int32_t { Image = 0, RawImage = 1, Area = 2 };
enum class FadeOutDirction : int32_t {
    Center = 0,
    LeftBottom = 1,
    Left = 2,
    LeftTop = 3,
    Top = 4,
    RightTop = 5,
    Right = 6,
    RightBottom = 7,
    Bottom = 8,
};

// A working value that a copied component starts afresh with instead of sharing the original's.
template <class T>
struct NotCopied {
    T value{};
    NotCopied() = default;
    NotCopied(const NotCopied&) {}
    NotCopied& operator=(const NotCopied&) {
        value = T{};
        return *this;
    }
};

class YarvUIEffectBase : public engine::BaseMaterialEffect {
public:
    engine::Handle<UIEffectResourceData> Resource;

    // The shader of that name in `Resource`; none without the asset or the name.
    engine::Shader* FindShader(std::string_view shaderName) const;
    // Gives the copy the named shader when there is one; otherwise it keeps its base material's.
    void AssignShader(engine::Material* copy, std::string_view shaderName) const;
    // The key (the material's id, `keyNumber`, 0, 0) while active with a material that has a shader.
    engine::Hash128 MaterialKey(engine::Material* material, uint32_t keyNumber) const;

protected:
    // First coordinates become (pack12(u, v), pack8(fx, fy, row), 0, 0) on every vertex.
    void PackPositionAndRow(engine::VertexHelper& vh, engine::Graphic* graphic);
    // The graphic's rendering material when it has a graphic.
    engine::Material* FetchMaterial() const;
};

// Scan-line jitter: its direction, strength and frequency (in the classes' own property names).
class ScanLineJitterValues {
public:
    virtual ~ScanLineJitterValues() = default;
    virtual void SetEffectParamsDirty() = 0;

    Direction JitterDirection() const { return m_JitterDirection; }
    void SetJitterDirection(Direction d);
    float JitterIndensity() const { return m_JitterIndensity; }
    void SetJitterIndensity(float v);

    Direction m_JitterDirection = Direction::Horizontal;
    IntervalType m_JitterInterval = IntervalType::Random;
    float m_JitterFrequency = 0.0f;
    float m_JitterIndensity = 0.0f;

protected:
    void SetJitterInterval(IntervalType t);
    void SetJitterFrequency(float v);
    float Displacement() const;
    float Threshold() const;
    // A fresh draw in [0, frequency] with interval Random, else the frequency.
    float CurrentFrequency() const;
};

// The byte a noise channel's raw draw (engine::RandomSource::Closed01Raw) becomes: its value in [0, 1]
// scaled to 255 and rounded half to even, as 32-bit floats compute it.
uint8_t NoiseChannelByte(int32_t raw);

// The digital-stripe noise texture and its values.
class StripeNoiseValues {
public:
    virtual ~StripeNoiseValues() = default;
    virtual void SetEffectParamsDirty() = 0;

    float StripeLength() const { return m_StripeLength; }
    void SetStripeLength(float v);
    int32_t NoiseTextureWidth() const { return m_NoiseTextureWidth; }
    void SetNoiseTextureWidth(int32_t v);
    int32_t NoiseTextureHeight() const { return m_NoiseTextureHeight; }
    void SetNoiseTextureHeight(int32_t v);

    float m_StripeLength = 0.89f;
    int32_t m_NoiseTextureWidth = 8;
    int32_t m_NoiseTextureHeight = 8;
    NotCopied<std::unique_ptr<engine::ReadableTexture>> m_NoiseTexture;

    engine::ReadableTexture* noiseTexture() const { return m_NoiseTexture.value.get(); }

protected:
    // A new texture of the current size; the one of an earlier enable goes.
    void MakeNoiseTexture();
    // On frames that the period divides, draws the stripes anew and gives the texture to the material.
    void RefreshNoise(int32_t period, engine::Material* material);
    void SetNoiseOn(engine::Material* material) const;

private:
    // The refresh itself, apart from the test most frames stop at.
    void DrawNoise(engine::Material* material);

    // The raw-draw limit of the stripe length last drawn with, kept while the length stays the same.
    float limitLength_ = std::numeric_limits<float>::quiet_NaN();
    int32_t limit_ = 0;
};

// The scan, the mosaic and the directional fade-out of the scan-and-mosaic effects.
class ScanMosaicValues {
public:
    virtual ~ScanMosaicValues() = default;
    virtual void SetEffectParamsDirty() = 0;

    float ScanFactor() const { return m_ScanFactor; }
    void SetScanFactor(float v);
    FadeOutDirction FadeOutTo() const { return m_FadeOutTo; }
    void SetFadeOutTo(FadeOutDirction d);
    float FadeOut() const { return m_FadeOut; }
    void SetFadeOut(float v);
    float Mosaic_U() const { return m_Mosaic_U; }
    void SetMosaic_U(float v);
    float Mosaic_V() const { return m_Mosaic_V; }
    void SetMosaic_V(float v);
    float MosaicDensity() const { return m_MosaicDensity; }
    void SetMosaicDensity(float v);
    float MosaicMaskSpeed() const { return m_MosaicMaskSpeed; }
    void SetMosaicMaskSpeed(float v);

    float m_ScanFactor = 0.0f;
    FadeOutDirction m_FadeOutTo = FadeOutDirction::Center;
    float m_FadeOut = 1.0f;
    float m_Mosaic_U = 0.2f;
    float m_Mosaic_V = 0.4f;
    float m_MosaicDensity = 10.0f;
    float m_MosaicMaskSpeed = 1.0f;
    float m_XSign = 1.0f;
    float m_XOffset = -1.0f;
    float m_YSign = 1.0f;
    float m_YOffset = -1.0f;
    float m_Scale = 2.0f;

protected:
    // Channels first .. first + 5: scan, fade, mosaic U, V, density, mask speed.
    void WriteScanMosaic(engine::ParameterTexture& tex, const engine::IParameterTexture& row, int32_t first) const;
    // Recomputes the fade-out geometry from FadeOutTo and writes it to channels first .. first + 4.
    void WriteFadeOutGeometry(engine::ParameterTexture& tex, const engine::IParameterTexture& row, int32_t first);
};

}  // namespace YarvGame::UI::Effect
