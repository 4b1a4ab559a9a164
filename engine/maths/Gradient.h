#pragma once
// A colour gradient: colour keys and alpha keys, each at a time from 0 to 1, blended or held between keys.
// A new gradient runs from opaque white to opaque white.

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/common/Color.h"

namespace engine {

enum class GradientMode : int32_t { Blend = 0, Fixed = 1 };

struct GradientColorKey {
    Color color;
    float time = 0.0f;

    bool operator==(const GradientColorKey&) const = default;
};

struct GradientAlphaKey {
    float alpha = 1.0f;
    float time = 0.0f;

    bool operator==(const GradientAlphaKey&) const = default;
};

struct Gradient {
    Gradient() { Reset(); }

    GradientMode mode = GradientMode::Blend;
    std::vector<GradientColorKey> colorKeys;
    std::vector<GradientAlphaKey> alphaKeys;

    void SetKeys(std::vector<GradientColorKey> colors, std::vector<GradientAlphaKey> alphas) {
        colorKeys = std::move(colors);
        alphaKeys = std::move(alphas);
    }
    // Back to the keys of a new gradient, in the lists it already has.
    void Reset() {
        mode = GradientMode::Blend;
        colorKeys.assign({{Color(1.0f), 0.0f}, {Color(1.0f), 1.0f}});
        alphaKeys.assign({{1.0f, 0.0f}, {1.0f, 1.0f}});
    }

    bool operator==(const Gradient&) const = default;
};

}  // namespace engine
