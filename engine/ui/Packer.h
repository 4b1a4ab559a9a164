#pragma once
// The UI effect package's packing of two values in [0, 1] into one float, so that a vertex channel carries
// both to a shader: each value is kept to 12 bits, the first in the low bits.

#include <algorithm>
#include <cmath>

#include <glm/vec2.hpp>

namespace engine::Packer {

inline constexpr float kPrecision = 4096.0f;

inline float ToFloat(float x, float y) {
    const float qx = std::floor(std::clamp(x, 0.0f, 1.0f) * (kPrecision - 1.0f));
    const float qy = std::floor(std::clamp(y, 0.0f, 1.0f) * (kPrecision - 1.0f));
    return (qx + qy * kPrecision) / (kPrecision * kPrecision);
}

inline glm::vec2 ToVec2(float packed) {
    const float whole = std::round(packed * kPrecision * kPrecision);
    const float qy = std::floor(whole / kPrecision);
    const float qx = whole - qy * kPrecision;
    return {qx / (kPrecision - 1.0f), qy / (kPrecision - 1.0f)};
}

}  // namespace engine::Packer
