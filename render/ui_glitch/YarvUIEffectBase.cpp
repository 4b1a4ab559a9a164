#include "render/ui_glitch/YarvUIEffectBase.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Four raw draws (engine::RandomSource::Closed01Raw: red, green, blue, alpha) as a texel of a byte a
// channel, lowest byte first as the texture stores them: each draw's value in [0, 1] times 255, rounded to
// the nearest byte and halves to the even one (the current rounding mode, which is that unless a caller
// changed it). The noise walk makes one colour a stripe, several thousand a frame.
uint32_t ColorTexel(const int32_t* raw) {
#if defined(__SSE2__)
    const __m128 drawn = _mm_mul_ps(_mm_cvtepi32_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(raw))),
                                    _mm_set1_ps(1.0f / 16777215.0f));
    const __m128i bytes = _mm_cvtps_epi32(_mm_mul_ps(drawn, _mm_set1_ps(255.0f)));
    const __m128i words = _mm_packs_epi32(bytes, bytes);
    return uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(words, words)));
#else
    uint32_t texel = 0;
    for (int i = 0; i < 4; ++i) {
        const float scaled = engine::RandomSource::Closed01Of(raw[i]) * 255.0f;
        texel |= uint32_t(std::nearbyint(scaled)) << (8 * i);
    }
    return texel;
#endif
}

// A walk's draws, read from the source 64 at a time as the walk reaches them: their raw values, and a bit
// for each draw that exceeds the stripe length. Nothing is taken from the source.
class StripeDraws {
public:
    StripeDraws(const engine::RandomSource& random, int32_t limit) : random_(random), limit_(limit) {
        // A walk of 8 x 8 at the usual lengths seldom needs more than these.
        Read(2);
    }

    // Reads the draws up to `draw`.
    void Ensure(int32_t draw) {
        if ((draw >> 6) >= ready_) Read((draw >> 6) + 1);
    }
    // The bits of the draws from `from` (read) to the end of its word, the first of them lowest.
    uint64_t BitsFrom(int32_t from) const { return bits_[size_t(from >> 6)] >> (from & 63); }
    // The first draw after the word of `from` that exceeds, or `end` when none before it does.
    int32_t NextChangeInLaterWords(int32_t from, int32_t end) {
        for (int32_t word = (from >> 6) + 1; word << 6 < end; ++word) {
            Ensure(word << 6);
            if (const uint64_t bits = bits_[size_t(word)]) return (word << 6) + int32_t(__builtin_ctzll(bits));
        }
        return end;
    }
    // The colour of the four draws from `first` on (read).
    uint32_t Color(int32_t first) const { return ColorTexel(&raw_[size_t(first)]); }

private:
    // A walk takes four draws for its first colour and at most five a texel: 2004 for 20 x 20.
    static constexpr int32_t kWords = (4 + 5 * kMaxNoiseTexels + 63) / 64;

    void Read(int32_t words) {
        random_.Peek64(uint64_t(ready_) * 64, words - ready_, limit_, &bits_[size_t(ready_)],
                       &raw_[size_t(ready_) * 64]);
        ready_ = words;
    }

    const engine::RandomSource& random_;
    const int32_t limit_;
    int32_t ready_ = 0;
    std::array<uint64_t, kWords> bits_;
    std::array<int32_t, kWords * 64> raw_;
};

// The texels a stripe covers, from `texel` on. Most stripes are short: 32 texels are stored without a loop,
// past the stripe where it is shorter (the buffer has room for that, and the next stripe stores over it).
void FillStripe(uint32_t* texel, uint32_t color, int32_t length) {
    const std::array<uint32_t, 4> four = {color, color, color, color};
    for (int32_t i = 0; i < 32; i += 4) std::memcpy(texel + i, four.data(), 16);
    for (int32_t i = 32; i < length; i += 4) std::memcpy(texel + i, four.data(), 16);
}

// The walked texels into the texture's rows, the walk's first row last. A row four texels wide or a
// multiple of it goes in whole 16-byte pieces; a library call per row would cost more than the copy.
template <int32_t Pieces>
void CopyRowsOfPieces(uint8_t* pixels, const uint32_t* walked, int32_t height) {
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* to = pixels + size_t(height - 1 - y) * Pieces * 16;
        const uint32_t* from = walked + size_t(y) * Pieces * 4;
        for (int32_t i = 0; i < Pieces; ++i) std::memcpy(to + i * 16, from + i * 4, 16);
    }
}

void CopyRows(uint8_t* pixels, const uint32_t* walked, int32_t width, int32_t height) {
    static_assert(kMaxNoiseSide <= 20, "rows of whole pieces go up to five of them");
    switch (width % 4 ? 0 : width / 4) {
        case 1: return CopyRowsOfPieces<1>(pixels, walked, height);
        case 2: return CopyRowsOfPieces<2>(pixels, walked, height);
        case 3: return CopyRowsOfPieces<3>(pixels, walked, height);
        case 4: return CopyRowsOfPieces<4>(pixels, walked, height);
        case 5: return CopyRowsOfPieces<5>(pixels, walked, height);
        default:
            for (int32_t y = 0; y < height; ++y) {
                std::memcpy(pixels + size_t(height - 1 - y) * size_t(width) * 4, walked + size_t(y) * size_t(width),
                            size_t(width) * 4);
            }
    }
}

// Whether the frame count, divided by the period as floats, leaves no remainder. Below 2^24 both convert
// exactly and the integer remainder is the same; above, the rounded floats decide.
bool PeriodDivides(int64_t frame, int32_t period) {
    if (frame >= 0 && frame < (int64_t(1) << 24) && period > -(1 << 24) && period < (1 << 24))
        return frame % period == 0;
    return std::fmod(float(frame), float(period)) == 0.0f;
}

}  // namespace

uint8_t NoiseChannelByte(int32_t raw) {
    const int32_t four[4] = {std::clamp(raw, 0, (1 << 24) - 1), 0, 0, 0};
    return uint8_t(ColorTexel(four));
}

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
    if (PeriodDivides(engine::Time::frameCount(), period)) DrawNoise(material);
}

void StripeNoiseValues::DrawNoise(engine::Material* material) {
    engine::ReadableTexture* texture = noiseTexture();
    const int32_t width = texture->width();
    const int32_t height = texture->height();
    if (width > kMaxNoiseSide || height > kMaxNoiseSide) return;
    const int32_t texels = width * height;
    engine::RandomSource& random = engine::Random::Source();
    // Texel by texel, the walk keeps its colour while a draw stays within the stripe length and takes
    // four more draws for a new one past it. Here it goes a run of one colour at a time: the next draw
    // past the length is found among draws made ahead, so the walk takes the same draws in the same order,
    // and the unforeseeable branch comes once a stripe instead of once a texel.
    if (!(limitLength_ == m_StripeLength)) {
        limitLength_ = m_StripeLength;
        limit_ = engine::RandomSource::Closed01Limit(m_StripeLength);
    }
    StripeDraws draws(random, limit_);
    // The texels in walk order, with room for the stores past a stripe's end.
    std::array<uint32_t, kMaxNoiseTexels + 32> walked;
    uint32_t color = draws.Color(0);
    int32_t t = 0;
    int32_t next = 4;  // the next draw the walk tests
    // The comparison bits from `next` to the end of its word, kept in hand from stripe to stripe: the
    // walk waits on a shift instead of a load, and reads the bits again only past the word's last stripe.
    uint64_t window = 0;
    for (;;) {
        const int32_t left = texels - t;
        if (!window) window = draws.BitsFrom(next);
        int32_t change;
        if (window) {
            change = next + int32_t(__builtin_ctzll(window));
        } else {
            change = draws.NextChangeInLaterWords(next, next + left);
        }
        const int32_t run = change - next;
        FillStripe(&walked[size_t(t)], color, std::min(run, left));
        if (run >= left) {
            next += left;
            break;
        }
        t += run;
        draws.Ensure(change + 5);
        color = draws.Color(change + 1);
        walked[size_t(t++)] = color;
        next = change + 5;
        // A stripe found in the window is shorter than 64; after one found in a later word the window is
        // empty, stays so, and is read again.
        window = (window >> (run & 63)) >> 5;
        if (t == texels) break;
    }
    random.Skip(uint64_t(next));
    // The walk counts rows from the bottom; the pixels are stored top row first.
    uint8_t* const pixels = texture->pixels().data();
    CopyRows(pixels, walked.data(), width, height);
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
