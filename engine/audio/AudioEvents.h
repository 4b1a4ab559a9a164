#pragma once
// The notices sound code listens to: the output device changed (raised by whoever stands for the platform,
// on the main thread), and a scene finished loading (the scene manager's, engine/scene/SceneEvents.h).

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "engine/scene/SceneEvents.h"

namespace engine {

class AudioSettings {
public:
    using Handler = std::function<void(bool deviceWasChanged)>;
    static int32_t SubscribeConfigurationChanged(Handler handler);
    static void UnsubscribeConfigurationChanged(int32_t token);
    static void RaiseConfigurationChanged(bool deviceWasChanged);
    static size_t SubscriberCount();
};

// The generator behind Random. Effects draw thousands of values a frame, so a draw is a few inline
// instructions: a 64-bit counter stepped by an odd constant and folded through one 64 x 64 -> 128-bit
// multiply, with no table to refill and no distribution object.
class RandomSource {
public:
    explicit constexpr RandomSource(uint64_t seed = 0) : state_(seed) {}
    void Seed(uint64_t seed) { state_ = seed; }

    uint32_t Next() {
        state_ += 0xA0761D6478BD642Full;
        const unsigned __int128 m = static_cast<unsigned __int128>(state_) * (state_ ^ 0xE7037ED1A0B428DBull);
        return uint32_t(m >> 64) ^ uint32_t(m);
    }
    // Uniform in [0, 1], both ends included: 2^24 evenly spaced values (the largest product rounds to 1
    // exactly, none above it).
    float Closed01() { return FromRaw(int32_t(Next() >> 8)); }
    // The same answer as Closed01() > value, from the same one draw, compared as integers: for a loop that
    // asks it many times of one value. `limit` is Closed01Limit(value).
    bool Closed01Exceeds(int32_t limit) { return int32_t(Next() >> 8) > limit; }
    // The largest raw draw whose Closed01() is not above `value`: -1 when every draw is, the top raw
    // draw when none is (also for NaN, which nothing exceeds).
    static int32_t Closed01Limit(float value) {
        constexpr int32_t top = (1 << 24) - 1;
        if (std::isnan(value) || value >= 1.0f) return top;
        if (value < 0.0f) return -1;
        int32_t k = std::clamp(int32_t(double(value) * top), 0, top);
        while (k >= 0 && FromRaw(k) > value) --k;
        while (k < top && FromRaw(k + 1) <= value) ++k;
        return k;
    }
    // Uniform in [min, max], both ends included (min when max <= min).
    float Range(float min, float max) {
        if (!(max > min)) return min;
        const float r = min + (max - min) * Closed01();
        return r < max ? r : max;
    }
    // Uniform in [min, max) (min when max <= min), without the bias of a plain modulo.
    int32_t Range(int32_t min, int32_t max) {
        if (max <= min) return min;
        const auto span = uint32_t(int64_t(max) - int64_t(min));
        uint64_t m = uint64_t(Next()) * span;
        if (uint32_t(m) < span) {
            const uint32_t reject = uint32_t(-span) % span;
            while (uint32_t(m) < reject) m = uint64_t(Next()) * span;
        }
        return int32_t(int64_t(min) + int64_t(m >> 32));
    }

private:
    static float FromRaw(int32_t raw) { return float(raw) * (1.0f / 16777215.0f); }

    uint64_t state_;
};

// The random source of game code, seedable for tests. Inline: effects draw from it every frame.
class Random {
public:
    static void InitState(uint32_t seed) { source_.Seed(seed); }
    // Uniform in [min, max) (min when max <= min).
    static int32_t Range(int32_t min, int32_t max) { return source_.Range(min, max); }
    // Uniform in [min, max], both ends included (min when max <= min).
    static float Range(float min, float max) { return source_.Range(min, max); }
    // The one source the calls above draw from, for a loop that draws many values in a row: its Range
    // calls continue the same sequence as the ones above.
    static RandomSource& Source() { return source_; }

private:
    static RandomSource source_;
};

}  // namespace engine
