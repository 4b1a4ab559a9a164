#include "effects/ui_glitch/YarvUIEffectBase.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "engine/assets/AssetTypes.h"
#include "engine/audio/AudioEvents.h"
#include "engine/core/SceneObject.h"
#include "engine/script/LuaClass.h"
#include "engine/time/Time.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Packer.h"
#include "engine/ui/RectTransform.h"

namespace YarvGame::UI::Effect {

namespace {

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

// A channel drawn in [0, 1] (so already clamped) to a byte, rounding to nearest, ties to even. Adding and
// taking away 2^23 rounds a float in [0, 2^23) to an integer in the current (default: nearest-even) mode,
// as nearbyint does, without its library call: the noise walk converts a few thousand channels a frame.
uint8_t ColorByte(float drawn) {
    constexpr float kRound = 8388608.0f;
    return uint8_t((drawn * 255.0f + kRound) - kRound);
}

// Red, green, blue, alpha drawn in that order, as the texture stores them.
std::array<uint8_t, 4> DrawColor(engine::RandomSource& random) {
    const uint8_t r = ColorByte(random.Closed01());
    const uint8_t g = ColorByte(random.Closed01());
    const uint8_t b = ColorByte(random.Closed01());
    const uint8_t a = ColorByte(random.Closed01());
    return {r, g, b, a};
}

// Whether the frame count, divided by the period as floats, leaves no remainder. Below 2^24 both convert
// exactly and the integer remainder is the same; above, the rounded floats decide.
bool PeriodDivides(int64_t frame, int32_t period) {
    if (frame >= 0 && frame < (int64_t(1) << 24) && period > -(1 << 24) && period < (1 << 24))
        return frame % period == 0;
    return std::fmod(float(frame), float(period)) == 0.0f;
}

}  // namespace

engine::Shader* YarvUIEffectBase::FindShader(std::string_view shaderName) const {
    UIEffectResourceData* resource = Resource.Get();
    return resource ? resource->GetShader(shaderName) : nullptr;
}

void YarvUIEffectBase::AssignShader(engine::Material* copy, std::string_view shaderName) const {
    if (!copy) return;
    if (engine::Shader* shader = FindShader(shaderName)) copy->shader = engine::Handle<engine::Shader>(shader);
}

engine::Hash128 YarvUIEffectBase::MaterialKey(engine::Material* material, uint32_t keyNumber) const {
    if (!isActiveAndEnabled() || !material || !material->shader.Get()) return {};
    return {uint32_t(material->GetInstanceID()), keyNumber, 0, 0};
}

engine::Material* YarvUIEffectBase::FetchMaterial() const {
    engine::Graphic* g = graphic();
    return g ? g->materialForRendering() : nullptr;
}

void YarvUIEffectBase::PackPositionAndRow(engine::VertexHelper& vh, engine::Graphic* graphic) {
    engine::RectTransform* rt = engine::RectTransform::Of(sceneObject());
    const engine::Rect rect = rt ? rt->rect() : engine::Rect{};
    const float row = normalizedIndex();
    engine::UIVertex v;
    for (int i = 0; i < vh.currentVertCount(); ++i) {
        vh.PopulateUIVertex(v, i);
        const float fx = Clamp01((rect.width > 0.0f ? v.position.x / rect.width : 0.0f) + 0.5f);
        const float fy = Clamp01((rect.height > 0.0f ? v.position.y / rect.height : 0.0f) + 0.5f);
        v.uv0 = {engine::Packer::ToFloat(v.uv0.x, v.uv0.y), engine::Packer::ToFloat(fx, fy, row), 0.0f, 0.0f};
        vh.SetUIVertex(v, i);
    }
}

void ScanLineJitterValues::SetJitterDirection(Direction d) {
    m_JitterDirection = d;
    SetEffectParamsDirty();
}

void ScanLineJitterValues::SetJitterIndensity(float v) {
    m_JitterIndensity = Clamp01(v);
    SetEffectParamsDirty();
}

void ScanLineJitterValues::SetJitterInterval(IntervalType t) {
    m_JitterInterval = t;
    SetEffectParamsDirty();
}

void ScanLineJitterValues::SetJitterFrequency(float v) {
    m_JitterFrequency = std::clamp(v, 0.0f, 25.0f);
    SetEffectParamsDirty();
}

float ScanLineJitterValues::Displacement() const {
    return 0.005f + m_JitterIndensity * m_JitterIndensity * m_JitterIndensity * 0.1f;
}

float ScanLineJitterValues::Threshold() const { return Clamp01(1.0f - 1.2f * m_JitterIndensity); }

float ScanLineJitterValues::CurrentFrequency() const {
    return m_JitterInterval == IntervalType::Random ? engine::Random::Range(0.0f, m_JitterFrequency)
                                                    : m_JitterFrequency;
}

void StripeNoiseValues::SetStripeLength(float v) {
    m_StripeLength = std::clamp(v, 0.0f, 0.99f);
    SetEffectParamsDirty();
}

void StripeNoiseValues::SetNoiseTextureWidth(int32_t v) {
    m_NoiseTextureWidth = std::clamp(v, 8, 20);
    SetEffectParamsDirty();
}

void StripeNoiseValues::SetNoiseTextureHeight(int32_t v) {
    m_NoiseTextureHeight = std::clamp(v, 8, 20);
    SetEffectParamsDirty();
}

void StripeNoiseValues::MakeNoiseTexture() {
    // Templates may carry any size; the texture stays within what the setters allow.
    const int32_t w = std::clamp(m_NoiseTextureWidth, 1, 20);
    const int32_t h = std::clamp(m_NoiseTextureHeight, 1, 20);
    m_NoiseTexture.value.reset();
    auto texture = std::make_unique<engine::ReadableTexture>("NoiseTex", w, h, engine::TextureFormat::ARGB32, false);
    texture->pointFiltered = true;
    texture->clamped = true;
    m_NoiseTexture.value = std::move(texture);
}

void StripeNoiseValues::RefreshNoise(int32_t period, engine::Material* material) {
    engine::ReadableTexture* texture = noiseTexture();
    if (!texture || period == 0) return;
    if (!PeriodDivides(engine::Time::frameCount(), period)) return;
    // A local copy of the source, given back after the walk: the texel writes may alias anything, so a
    // source held by reference would be stored and reloaded around every one of them.
    engine::RandomSource random = engine::Random::Source();
    const int32_t width = texture->width();
    const int32_t height = texture->height();
    const int32_t stripeLimit = engine::RandomSource::Closed01Limit(m_StripeLength);
    std::array<uint8_t, 4> color = DrawColor(random);
    // The walk counts rows from the bottom; the pixels are stored top row first.
    uint8_t* const pixels = texture->pixels().data();
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* texel = pixels + size_t(height - 1 - y) * size_t(width) * 4;
        for (int32_t x = 0; x < width; ++x, texel += 4) {
            if (random.Closed01Exceeds(stripeLimit)) color = DrawColor(random);
            std::memcpy(texel, color.data(), 4);
        }
    }
    engine::Random::Source() = random;
    texture->Apply();
    SetNoiseOn(material);
}

void StripeNoiseValues::SetNoiseOn(engine::Material* material) const {
    if (material && noiseTexture()) material->SetTexture("_NoiseTex", engine::Handle<engine::Texture>(noiseTexture()));
}

void ScanMosaicValues::SetScanFactor(float v) {
    m_ScanFactor = Clamp01(v);
    SetEffectParamsDirty();
}
void ScanMosaicValues::SetFadeOutTo(FadeOutDirction d) {
    m_FadeOutTo = d;
    SetEffectParamsDirty();
}
void ScanMosaicValues::SetFadeOut(float v) {
    m_FadeOut = Clamp01(v);
    SetEffectParamsDirty();
}
void ScanMosaicValues::SetMosaic_U(float v) {
    m_Mosaic_U = std::clamp(v, 0.0f, 10.0f);
    SetEffectParamsDirty();
}
void ScanMosaicValues::SetMosaic_V(float v) {
    m_Mosaic_V = std::clamp(v, 0.0f, 10.0f);
    SetEffectParamsDirty();
}
void ScanMosaicValues::SetMosaicDensity(float v) {
    m_MosaicDensity = std::clamp(v, 0.0f, 20.0f);
    SetEffectParamsDirty();
}
void ScanMosaicValues::SetMosaicMaskSpeed(float v) {
    m_MosaicMaskSpeed = std::clamp(v, 0.0f, 10.0f);
    SetEffectParamsDirty();
}

void ScanMosaicValues::WriteScanMosaic(engine::ParameterTexture& tex, const engine::IParameterTexture& row,
                                       int32_t first) const {
    tex.SetData(row, first, m_ScanFactor);
    tex.SetData(row, first + 1, m_FadeOut);
    tex.SetData(row, first + 2, m_Mosaic_U / 10.0f);
    tex.SetData(row, first + 3, m_Mosaic_V / 10.0f);
    tex.SetData(row, first + 4, m_MosaicDensity / 20.0f);
    tex.SetData(row, first + 5, m_MosaicMaskSpeed / 10.0f);
}

void ScanMosaicValues::WriteFadeOutGeometry(engine::ParameterTexture& tex, const engine::IParameterTexture& row,
                                            int32_t first) {
    struct Geometry {
        float xSign, xOffset, ySign, yOffset, scale;
    };
    // Indexed by the direction; Center and anything unknown fade towards every edge.
    static constexpr Geometry kTable[] = {
        {1, -1, 1, -1, 2},  // Center
        {1, 0, 1, 0, 1},    // LeftBottom
        {1, 0, 0, 0, 1},    // Left
        {1, 0, -1, 1, 1},   // LeftTop
        {0, 0, -1, 1, 1},   // Top
        {-1, 1, -1, 1, 1},  // RightTop
        {-1, 1, 0, 0, 1},   // Right
        {-1, 1, 1, 0, 1},   // RightBottom
        {0, 0, 1, 0, 1},    // Bottom
    };
    const auto index = int32_t(m_FadeOutTo);
    const Geometry& g = kTable[index >= 1 && index <= 8 ? index : 0];
    m_XSign = g.xSign;
    m_XOffset = g.xOffset;
    m_YSign = g.ySign;
    m_YOffset = g.yOffset;
    m_Scale = g.scale;
    tex.SetData(row, first, (m_XSign + 1.0f) * 0.5f);
    tex.SetData(row, first + 1, (m_XOffset + 1.0f) * 0.5f);
    tex.SetData(row, first + 2, (m_YSign + 1.0f) * 0.5f);
    tex.SetData(row, first + 3, (m_YOffset + 1.0f) * 0.5f);
    tex.SetData(row, first + 4, m_Scale * 0.5f);
}

YARV_LUA_PUBLISH(YarvGame_UI_Effect_YarvUIEffectBase) {
    engine::LuaClass<YarvUIEffectBase>("YarvGame.UI.Effect.YarvUIEffectBase")
        .Base<engine::Component>()
        .Field("Resource", &YarvUIEffectBase::Resource);
}

}  // namespace YarvGame::UI::Effect
