/*
 * Turns values into the bytes of a particle-system record. The composite overloads break a value
 * down in a fixed order and end in the scalar ones, which take room from Grow and store their
 * bytes there; length_ marks where the next value starts. No names or type tags are stored, so the
 * order and width of these writes are the format, and a reader has to follow the same sequence.
 */
#include "effects/particles/ParticleSystemWriter.h"

#include <algorithm>
#include <bit>

#include <utf8.h>

#include "engine/common/Exceptions.h"

namespace YarvGame::Effects {

// Hands out the next `size` bytes and moves length_ past them. The pointer holds until the next
// Grow, which may move the buffer. With 250 of 256 bytes used, a request for 10 resizes to
// max(260, 512, 256) = 512.
uint8_t* ParticleSystemWriter::Grow(size_t size) {
    if (length_ + size > buffer_.size()) {
        // Doubling, from 256 bytes: the new room is zero.
        buffer_.resize(std::max({length_ + size, buffer_.size() * 2, size_t(256)}), 0);
    }
    uint8_t* p = buffer_.data() + length_;
    length_ += size;
    return p;
}

ParticleSystemWriter& ParticleSystemWriter::Write(uint32_t value) {
    uint8_t* p = Grow(4);
    // Shifting instead of copying memory gives the same bytes on any host: 0x01020304 is stored as
    // 04 03 02 01.
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(value >> (8 * i));
    return *this;
}

ParticleSystemWriter& ParticleSystemWriter::Write(int32_t value) { return Write(static_cast<uint32_t>(value)); }

ParticleSystemWriter& ParticleSystemWriter::Write(float value) { return Write(std::bit_cast<uint32_t>(value)); }

ParticleSystemWriter& ParticleSystemWriter::Write(bool value) {
    *Grow(1) = value ? 1 : 0;
    return *this;
}

ParticleSystemWriter& ParticleSystemWriter::Write(int16_t value) {
    uint8_t* p = Grow(2);
    const auto bits = static_cast<uint16_t>(value);
    p[0] = static_cast<uint8_t>(bits);
    p[1] = static_cast<uint8_t>(bits >> 8);
    return *this;
}

ParticleSystemWriter& ParticleSystemWriter::Write(glm::vec2 value) { return Write(value.x).Write(value.y); }

ParticleSystemWriter& ParticleSystemWriter::Write(glm::vec3 value) {
    return Write(value.x).Write(value.y).Write(value.z);
}

ParticleSystemWriter& ParticleSystemWriter::Write(const engine::Color& value) {
    return Write(value.r).Write(value.g).Write(value.b).Write(value.a);
}

ParticleSystemWriter& ParticleSystemWriter::Write(std::string_view text) {
    // Both checks come before the first byte is written, so a refused text leaves the record as it
    // was.
    if (!utf8::is_valid(text.begin(), text.end())) throw engine::ArgumentException("text is not UTF-8");
    if (text.size() > size_t(INT32_MAX)) throw engine::ArgumentOutOfRangeException("text too long");
    // Length 300 gives AC 02: the low seven bits (44) with the high bit set because more follows,
    // then 300 >> 7 = 2. An empty text is the single byte 0.
    for (auto n = static_cast<uint32_t>(text.size());; n >>= 7) {
        if (n < 0x80) {
            *Grow(1) = static_cast<uint8_t>(n);
            break;
        }
        *Grow(1) = static_cast<uint8_t>(n | 0x80);
    }
    std::copy(text.begin(), text.end(), Grow(text.size()));
    return *this;
}

ParticleSystemWriter& ParticleSystemWriter::Write(const engine::Keyframe& value) {
    return Write(value.time)
        .Write(value.value)
        .Write(value.inTangent)
        .Write(value.outTangent)
        .Write(value.inWeight)
        .Write(value.outWeight)
        .Write(value.weightedMode);
}

ParticleSystemWriter& ParticleSystemWriter::Write(const std::optional<engine::AnimationCurve>& value) {
    // A missing curve is one zero byte, with no modes or count after it.
    if (!value) return Write(false);
    Write(true).Write(value->preWrapMode).Write(value->postWrapMode);
    Write(static_cast<int32_t>(value->keys().size()));
    for (const auto& key : value->keys()) Write(key);
    return *this;
}

ParticleSystemWriter& ParticleSystemWriter::Write(const engine::GradientColorKey& value) {
    return Write(value.color).Write(value.time);
}

ParticleSystemWriter& ParticleSystemWriter::Write(const engine::GradientAlphaKey& value) {
    return Write(value.alpha).Write(value.time);
}

ParticleSystemWriter& ParticleSystemWriter::Write(const engine::Gradient& value) {
    Write(value.mode).Write(static_cast<int32_t>(value.colorKeys.size()));
    for (const auto& key : value.colorKeys) Write(key);
    Write(static_cast<int32_t>(value.alphaKeys.size()));
    for (const auto& key : value.alphaKeys) Write(key);
    return *this;
}

// The mode does not decide which members are written, so the field order is the same for all
// modes.
ParticleSystemWriter& ParticleSystemWriter::Write(const engine::MinMaxCurve& value) {
    return Write(value.constant())
        .Write(value.constantMin)
        .Write(value.constantMax)
        .Write(value.curveMultiplier)
        .Write(value.mode)
        .Write(value.curveMin)
        .Write(value.curveMax)
        .Write(value.curve());
}

ParticleSystemWriter& ParticleSystemWriter::Write(const engine::MinMaxGradient& value) {
    Write(value.mode).Write(value.colorMin).Write(value.colorMax).Write(value.color());
    // The order here is gradient, max, min, unlike the colours above, which go min, max, color.
    for (const auto* gradient : {&value.gradient(), &value.gradientMax, &value.gradientMin}) {
        Write(gradient->has_value());
        if (*gradient) Write(**gradient);
    }
    return *this;
}

// The member types pick the overloads, so changing one changes the width of its field in the
// record.
ParticleSystemWriter& ParticleSystemWriter::Write(const engine::Burst& value) {
    return Write(value.time)
        .Write(value.minCount())
        .Write(value.maxCount())
        .Write(value.cycleCount)
        .Write(value.repeatInterval)
        .Write(value.probability)
        .Write(value.count);
}

}  // namespace YarvGame::Effects
