#pragma once
// A colour gradient: colour keys and alpha keys, each at a time from 0 to 1, blended or held between keys.
// A new gradient runs from opaque white to opaque white.

#include <cstdint>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>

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
        // Key by key: record readers reset every gradient a record leaves out, and assigning a list would
        // build it first.
        colorKeys.resize(2);
        colorKeys[0] = {Color(1.0f), 0.0f};
        colorKeys[1] = {Color(1.0f), 1.0f};
        alphaKeys.resize(2);
        alphaKeys[0] = {1.0f, 0.0f};
        alphaKeys[1] = {1.0f, 1.0f};
    }

    // The colour at `time` (clamped to 0..1): colour and alpha keys each blended linearly between the keys
    // around it (held at the earlier key in Fixed mode) and held past the first and last keys.
    Color Evaluate(float time) const {
        const glm::vec3 rgb = Sample(colorKeys, time, [](const GradientColorKey& k) { return glm::vec3(k.color); });
        const float a = Sample(alphaKeys, time, [](const GradientAlphaKey& k) { return k.alpha; });
        return Color(rgb, a);
    }

    bool operator==(const Gradient&) const = default;

private:
    template <typename Key, typename Value>
    auto Sample(const std::vector<Key>& keys, float time, Value value) const -> decltype(value(keys.front())) {
        using V = decltype(value(keys.front()));
        if (keys.empty()) return V(1.0f);
        const float t = time < 0.0f ? 0.0f : (time > 1.0f ? 1.0f : time);
        if (t <= keys.front().time) return value(keys.front());
        for (size_t i = 1; i < keys.size(); ++i) {
            const Key& a = keys[i - 1];
            const Key& b = keys[i];
            if (t > b.time) continue;
            if (mode == GradientMode::Fixed) return value(b);
            const float span = b.time - a.time;
            const float f = span > 0.0f ? (t - a.time) / span : 1.0f;
            return value(a) + (value(b) - value(a)) * f;
        }
        return value(keys.back());
    }
};

}  // namespace engine
