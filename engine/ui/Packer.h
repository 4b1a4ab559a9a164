#pragma once
// The UI effect package's packing of values in [0, 1] into one float, so that a vertex channel carries
// several to a shader: two values of 12 bits each (the first in the low bits) or three of 8 bits each.
// The results are whole numbers below 2^24, which a float holds exactly.

#include <algorithm>
#include <cmath>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace engine::Packer {

inline constexpr float kPrecision = 4096.0f;

inline float ToFloat(float x, float y) {
    const float qx = std::floor(std::clamp(x, 0.0f, 1.0f) * (kPrecision - 1.0f));
    const float qy = std::floor(std::clamp(y, 0.0f, 1.0f) * (kPrecision - 1.0f));
    return qy * kPrecision + qx;
}

inline float ToFloat(float x, float y, float z) {
    const float qx = std::floor(std::clamp(x, 0.0f, 1.0f) * 255.0f);
    const float qy = std::floor(std::clamp(y, 0.0f, 1.0f) * 255.0f);
    const float qz = std::floor(std::clamp(z, 0.0f, 1.0f) * 255.0f);
    return qz * 65536.0f + qy * 256.0f + qx;
}

inline glm::vec2 ToVec2(float packed) {
    const float whole = std::round(packed);
    const float qy = std::floor(whole / kPrecision);
    const float qx = whole - qy * kPrecision;
    return {qx / (kPrecision - 1.0f), qy / (kPrecision - 1.0f)};
}

inline glm::vec3 ToVec3(float packed) {
    const float whole = std::round(packed);
    const float qz = std::floor(whole / 65536.0f);
    const float qy = std::floor((whole - qz * 65536.0f) / 256.0f);
    const float qx = whole - qz * 65536.0f - qy * 256.0f;
    return glm::vec3(qx, qy, qz) / 255.0f;
}

}  // namespace engine::Packer
