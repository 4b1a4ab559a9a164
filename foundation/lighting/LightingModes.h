#pragma once
// The ambient source and reflection resolution of authored light settings. Environment volumes and the
// timeline's light-setting clips store the same numbers, so both read them through these two enumerations.

#include <cstdint>

namespace YarvGame::Lighting {

enum class AmbientMode : int32_t { Skybox = 0, Gradient = 1, Color = 3 };

// The entry named 1024 holds 1204: stored volumes and timelines carry that number, so it is applied as read.
enum class ReflectionResolution : int32_t {
    _16 = 16,
    _32 = 32,
    _64 = 64,
    _128 = 128,
    _256 = 256,
    _512 = 512,
    _1024 = 1204,
    _2048 = 2048,
};

}  // namespace YarvGame::Lighting
