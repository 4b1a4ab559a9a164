#pragma once
// A curve from time to value through keyframes with tangents (cubic Hermite between neighbours),
// as designers author easing. Outside the first and last key it holds their values.

#include <vector>

namespace engine {

struct Keyframe {
    float time = 0.0f;
    float value = 0.0f;
    float inTangent = 0.0f;
    float outTangent = 0.0f;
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
    // Kept in time order.
    void AddKey(Keyframe key);

private:
    std::vector<Keyframe> keys_;
};

}  // namespace engine
