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

// The largest noise texture side: what the setters allow, what an enable makes of any template value, and
// what the walk's fixed buffers are sized for.
constexpr int32_t kMaxNoiseSide = 20;
constexpr int32_t kMaxNoiseTexels = kMaxNoiseSide * kMaxNoiseSide;

// A channel drawn in [0, 1] (so already clamped) to a byte, rounding to nearest, ties to even. Adding and
// taking away 2^23 rounds a float in [0, 2^23) to an integer in the current (default: nearest-even) mode,
// as nearbyint does, without its library call: the noise walk converts a few thousand channels a frame.
uint8_t ColorByte(float drawn) {
    constexpr float kRound = 8388608.0f;
    return uint8_t((drawn * 255.0f + kRound) - kRound);
}

// The byte each raw draw becomes through ColorByte, without its float steps. ColorByte grows with the
// draw and steps up once every 65793 raw values (2^24 - 1 = 255 x 65793), so a block of 2^16 raw values
// holds at most one step: the block's first byte and where, if anywhere, the next one starts in it. Built
// from ColorByte itself, so both give the same bytes.
class ChannelBytes {
public:
    ChannelBytes() {
        auto byteOf = [](int32_t raw) { return ColorByte(engine::RandomSource::Closed01Of(raw)); };
        for (int32_t block = 0; block < kBlocks; ++block) {
            const int32_t first = block << 16;
            first_[size_t(block)] = byteOf(first);
            int32_t lo = first, hi = first + 0x10000;  // the first raw value past the block's first byte
            while (lo < hi) {
                const int32_t mid = lo + (hi - lo) / 2;
                if (byteOf(mid) > first_[size_t(block)])
                    hi = mid;
                else
                    lo = mid + 1;
            }
            step_[size_t(block)] = lo;  // past the block when it has no step
        }
    }
    uint8_t operator()(int32_t raw) const {
        const auto block = size_t(raw >> 16);
        // raw >= step, without a branch: whether a draw lies past its block's step is a coin toss.
        return uint8_t(first_[block] + (uint32_t(step_[block] - 1 - raw) >> 31));
    }

private:
    static constexpr int32_t kBlocks = 256;
    std::array<uint8_t, kBlocks> first_{};
    std::array<int32_t, kBlocks> step_{};
};

const ChannelBytes& Channels() {
    static const ChannelBytes table;
    return table;
}

// A walk's draws, read from the source 64 at a time as the walk reaches them: their raw values, and a bit
// for each draw that exceeds the stripe length. Nothing is taken from the source.
class StripeDraws {
public:
    StripeDraws(const engine::RandomSource& random, int32_t limit) : random_(random), limit_(limit) {}

    // The first draw from `from` on that exceeds, or `end` when none before it does.
    int32_t NextChange(int32_t from, int32_t end) {
        int32_t word = from >> 6;
        uint64_t bits = Bits(word) >> (from & 63);
        while (!bits) {
            if (++word << 6 >= end) return end;
            bits = Bits(word);
            from = word << 6;
        }
        return std::min(from + int32_t(__builtin_ctzll(bits)), end);
    }
    // The colour of the four draws from `first` on: red, green, blue, alpha, as the texture stores them.
    uint32_t Color(int32_t first, const ChannelBytes& channel) {
        Bits((first + 3) >> 6);
        const std::array<uint8_t, 4> bytes = {channel(raw_[size_t(first)]), channel(raw_[size_t(first + 1)]),
                                              channel(raw_[size_t(first + 2)]), channel(raw_[size_t(first + 3)])};
        uint32_t texel;
        std::memcpy(&texel, bytes.data(), 4);
        return texel;
    }

private:
    // A walk takes four draws for its first colour and at most five a texel: 2004 for 20 x 20.
    static constexpr int32_t kWords = (4 + 5 * kMaxNoiseTexels + 63) / 64;

    uint64_t Bits(int32_t word) {
        while (ready_ <= word) {
            bits_[size_t(ready_)] = random_.Peek64(uint64_t(ready_) * 64, limit_, &raw_[size_t(ready_) * 64]);
            ++ready_;
        }
        return bits_[size_t(word)];
    }

    const engine::RandomSource& random_;
    const int32_t limit_;
    int32_t ready_ = 0;
    std::array<uint64_t, kWords> bits_;
    std::array<int32_t, kWords * 64> raw_;
};

// Whether the frame count, divided by the period as floats, leaves no remainder. Below 2^24 both convert
// exactly and the integer remainder is the same; above, the rounded floats decide.
bool PeriodDivides(int64_t frame, int32_t period) {
    if (frame >= 0 && frame < (int64_t(1) << 24) && period > -(1 << 24) && period < (1 << 24))
        return frame % period == 0;
    return std::fmod(float(frame), float(period)) == 0.0f;
}

}  // namespace

uint8_t NoiseChannelByte(int32_t raw) { return Channels()(std::clamp(raw, 0, (1 << 24) - 1)); }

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
    m_NoiseTextureWidth = std::clamp(v, 8, kMaxNoiseSide);
    SetEffectParamsDirty();
}

void StripeNoiseValues::SetNoiseTextureHeight(int32_t v) {
    m_NoiseTextureHeight = std::clamp(v, 8, kMaxNoiseSide);
    SetEffectParamsDirty();
}

void StripeNoiseValues::MakeNoiseTexture() {
    // Templates may carry any size; the texture stays within what the setters allow.
    const int32_t w = std::clamp(m_NoiseTextureWidth, 1, kMaxNoiseSide);
    const int32_t h = std::clamp(m_NoiseTextureHeight, 1, kMaxNoiseSide);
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
    const int32_t width = texture->width();
    const int32_t height = texture->height();
    if (width > kMaxNoiseSide || height > kMaxNoiseSide) return;
    const int32_t texels = width * height;
    engine::RandomSource& random = engine::Random::Source();
    const ChannelBytes& channel = Channels();
    // Texel by texel, the walk keeps its colour while a draw stays within the stripe length and takes
    // four more draws for a new one past it. Here it goes a run of one colour at a time: the next draw
    // past the length is found among draws made ahead, so the walk takes the same draws in the same order,
    // and the unforeseeable branch comes once a stripe instead of once a texel.
    StripeDraws draws(random, engine::RandomSource::Closed01Limit(m_StripeLength));
    // The texels in walk order, with room for the whole four-texel stores that fill a run.
    std::array<uint32_t, kMaxNoiseTexels + 16> walked;
    uint32_t color = draws.Color(0, channel);
    int32_t next = 4;  // the next draw the walk tests
    for (int32_t t = 0; t < texels;) {
        const int32_t left = texels - t;
        const int32_t change = draws.NextChange(next, next + left);
        const int32_t run = std::min(change - next, left);
        // Most stripes are short: sixteen texels go without a loop, past the run where it is shorter.
        const std::array<uint32_t, 4> four = {color, color, color, color};
        for (int32_t i = 0; i < 16; i += 4) std::memcpy(&walked[size_t(t + i)], four.data(), 16);
        for (int32_t i = 16; i < run; i += 4) std::memcpy(&walked[size_t(t + i)], four.data(), 16);
        t += run;
        if (run == left) {
            next += run;
            break;
        }
        color = draws.Color(change + 1, channel);
        walked[size_t(t++)] = color;
        next = change + 5;
    }
    random.Skip(uint64_t(next));
    // The walk counts rows from the bottom; the pixels are stored top row first.
    uint8_t* const pixels = texture->pixels().data();
    for (int32_t y = 0; y < height; ++y) {
        std::memcpy(pixels + size_t(height - 1 - y) * size_t(width) * 4, &walked[size_t(y * width)], size_t(width) * 4);
    }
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
