#pragma once
// Writes the values of a particle-system record, little-endian and unaligned, into a buffer that grows as it
// fills. Every `Write` returns the writer, so calls chain.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <type_traits>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/common/Color.h"
#include "engine/maths/Curve.h"
#include "engine/maths/Gradient.h"
#include "engine/particles/ParticleTypes.h"

namespace YarvGame::Effects {

class ParticleSystemWriter {
public:
    ParticleSystemWriter& Write(int32_t value);
    ParticleSystemWriter& Write(float value);
    ParticleSystemWriter& Write(bool value);
    ParticleSystemWriter& Write(uint32_t value);
    ParticleSystemWriter& Write(int16_t value);
    ParticleSystemWriter& Write(glm::vec2 value);
    ParticleSystemWriter& Write(glm::vec3 value);
    ParticleSystemWriter& Write(const engine::Color& value);
    // UTF-8 text after its byte length in 7-bit groups, low group first; text that is not UTF-8 is refused
    // (ArgumentException).
    ParticleSystemWriter& Write(std::string_view text);
    ParticleSystemWriter& Write(const char* text) { return Write(std::string_view(text)); }
    ParticleSystemWriter& Write(const engine::Keyframe& value);
    // A present flag, then the wrap modes, the key count and the keys.
    ParticleSystemWriter& Write(const std::optional<engine::AnimationCurve>& value);
    ParticleSystemWriter& Write(const engine::Gradient& value);
    ParticleSystemWriter& Write(const engine::GradientColorKey& value);
    ParticleSystemWriter& Write(const engine::GradientAlphaKey& value);
    ParticleSystemWriter& Write(const engine::MinMaxCurve& value);
    // The three gradients `gradient`, `gradientMax`, `gradientMin` are each present when they exist.
    ParticleSystemWriter& Write(const engine::MinMaxGradient& value);
    ParticleSystemWriter& Write(const engine::Burst& value);
    template <typename E>
    requires std::is_enum_v<E> ParticleSystemWriter& Write(E value) { return Write(static_cast<int32_t>(value)); }

    // The whole buffer: at least Length() bytes, zero after the last one written.
    const std::vector<uint8_t>& GetAllBytes() const { return buffer_; }
    // Bytes written.
    size_t Length() const { return length_; }

private:
    uint8_t* Grow(size_t size);

    std::vector<uint8_t> buffer_;
    size_t length_ = 0;
};

}  // namespace YarvGame::Effects
