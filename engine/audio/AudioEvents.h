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
// instructions, and draws are numbered: draw n is a 32-bit mix of n's low half stepped by an odd constant,
// offset by a key made from n's high half. A loop that needs many draws at once (the noise walk) reads them
// ahead of the counter, eight to a vector instruction where the machine has them, then skips past what it
// used.
class RandomSource {
public:
    explicit constexpr RandomSource(uint64_t seed = 0) { Seed(seed); }
    // Seeds are scattered over the counter, so that neighbouring seeds do not give one sequence shifted
    // by a draw.
    constexpr void Seed(uint64_t seed) {
        uint64_t z = seed + 0x9E3779B97F4A7C15ull;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        SetCount(z ^ (z >> 31));
    }

    uint32_t Next() {
        const uint32_t r = Mix(uint32_t(count_) * kStep + key_);
        if (uint32_t(++count_) == 0) key_ = BlockKey(uint32_t(count_ >> 32));
        return r;
    }
    // The draw `ahead` places after the next one, without taking it.
    uint32_t Peek(uint64_t ahead) const {
        const uint64_t n = count_ + ahead;
        const uint32_t key = (n >> 32) == (count_ >> 32) ? key_ : BlockKey(uint32_t(n >> 32));
        return Mix(uint32_t(n) * kStep + key);
    }
    // Takes `n` draws without reading them, after peeking at them.
    void Skip(uint64_t n) { SetCount(count_ + n); }
    // The number of the next draw (the counter wraps).
    uint64_t Position() const { return count_; }
    // The raw values (Closed01Raw) of the 64 x `words` draws from `ahead` places after the next one on, into
    // `raw`, and a bit for each in `bits`, set where the value is above `limit` (bit i of word w for draw
    // ahead + 64 w + i). Nothing is taken.
    void Peek64(uint64_t ahead, int32_t words, int32_t limit, uint64_t* bits, int32_t* raw) const;

    // Uniform in [0, 1], both ends included: 2^24 evenly spaced values (the largest product rounds to 1
    // exactly, none above it).
    float Closed01() { return Closed01Of(Closed01Raw()); }
    // The raw draw behind Closed01() (0 to 2^24 - 1) and the value it stands for.
    int32_t Closed01Raw() { return int32_t(Next() >> 8); }
    static float Closed01Of(int32_t raw) { return float(raw) * (1.0f / 16777215.0f); }
    // The largest raw draw whose Closed01() is not above `value`: -1 when every draw is, the top raw
    // draw when none is (also for NaN, which nothing exceeds). A raw draw above it answers Closed01() >
    // value without the float steps.
    static int32_t Closed01Limit(float value) {
        constexpr int32_t top = (1 << 24) - 1;
        if (std::isnan(value) || value >= 1.0f) return top;
        if (value < 0.0f) return -1;
        int32_t k = std::clamp(int32_t(double(value) * top), 0, top);
        while (k >= 0 && Closed01Of(k) > value) --k;
        while (k < top && Closed01Of(k + 1) <= value) ++k;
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
    static constexpr uint32_t kStep = 0x9E3779B9u;
    // A bijection of 32 bits in which every output bit depends on every input bit.
    static constexpr uint32_t Mix(uint32_t x) {
        x ^= x >> 16;
        x *= 0x85EBCA6Bu;
        x ^= x >> 13;
        x *= 0xC2B2AE35u;
        return x ^ (x >> 16);
    }
    static constexpr uint32_t BlockKey(uint32_t high) { return Mix(high * 0x27D4EB2Fu + 0x165667B1u); }
    // Peek64 for draws of one block, the first of them mixed from `first`, eight lanes at a time.
    static void Peek64Wide(uint32_t first, int32_t words, int32_t limit, uint64_t* bits, int32_t* raw);
    constexpr void SetCount(uint64_t count) {
        count_ = count;
        key_ = BlockKey(uint32_t(count >> 32));
    }

    uint64_t count_ = 0;
    uint32_t key_ = 0;  // BlockKey of count_'s high half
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
