#pragma once
// A curve from time to value through keyframes with tangents (cubic Hermite between neighbours),
// as designers author easing. Outside the first and last key it holds their values, whatever the wrap
// modes say: the modes and the key weights are carried for the assets that set them, not evaluated.

#include <cstdint>
#include <vector>

namespace engine {

// Which of a key's tangent weights are in use.
enum class WeightedMode : int32_t { None = 0, In = 1, Out = 2, Both = 3 };

// What a curve does before its first key and after its last.
enum class WrapMode : int32_t { Default = 0, Once = 1, Clamp = 1, Loop = 2, PingPong = 4, ClampForever = 8 };

struct Keyframe {
    float time = 0.0f;
    float value = 0.0f;
    float inTangent = 0.0f;
    float outTangent = 0.0f;
    // A third of the way to the neighbouring key: the handle length of an unweighted tangent.
    float inWeight = 1.0f / 3.0f;
    float outWeight = 1.0f / 3.0f;
    WeightedMode weightedMode = WeightedMode::None;

    bool operator==(const Keyframe&) const = default;
};

class AnimationCurve {
public:
    AnimationCurve() = default;
    explicit AnimationCurve(std::vector<Keyframe> keys);

    // A straight line from (t0, v0) to (t1, v1).
    static AnimationCurve Linear(float t0, float v0, float t1, float v1);
    // Flat ends and a smooth middle from (t0, v0) to (t1, v1).
    static AnimationCurve EaseInOut(float t0, float v0, float t1, float v1);

    // 0 for a curve without keys. Allocates nothing.
    float Evaluate(float time) const;
    const std::vector<Keyframe>& keys() const { return keys_; }
    // Kept in time order; a key at the time of others goes after them. Keys added in order (as stored
    // curves are read) go straight to the end.
    void AddKey(const Keyframe& key) {
        if (keys_.empty() || !(key.time < keys_.back().time))
            keys_.push_back(key);
        else
            InsertKey(key);
    }
    // Keeps the list's storage, for a curve that is filled again.
    void ClearKeys() { keys_.clear(); }
    // For a reader that fills keys where they lie: a new default key at the end to fill each, then one
    // SortKeys puts them where AddKey one by one would have, in time n log n whatever their stored order. A
    // key without a time (NaN) goes after all others.
    Keyframe& EmplaceKey() { return keys_.emplace_back(); }
    void SortKeys();

    WrapMode preWrapMode = WrapMode::ClampForever;
    WrapMode postWrapMode = WrapMode::ClampForever;

    bool operator==(const AnimationCurve&) const = default;

private:
    void InsertKey(const Keyframe& key);

    std::vector<Keyframe> keys_;
};

}  // namespace engine
