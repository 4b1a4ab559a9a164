/*
 * Builds, orders and evaluates keyframe curves and offers them to Lua. Evaluation finds its
 * segment by binary search, so it relies on keys_ being in time order: the constructor sorts the
 * list it takes, AddKey places single keys, and whoever fills keys through EmplaceKey must run
 * SortKeys before evaluating.
 */
#include "engine/maths/Curve.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace engine {

AnimationCurve::AnimationCurve(std::vector<Keyframe> keys) : keys_(std::move(keys)) { SortKeys(); }

void AnimationCurve::SortKeys() {
    // A strict order also with NaN times, which compare false both ways and would break the sort.
    const auto earlier = [](const Keyframe& a, const Keyframe& b) {
        return std::isnan(b.time) ? !std::isnan(a.time) : a.time < b.time;
    };
    // A stable sort keeps keys of equal time in stored order, as AddKey would; lists already in
    // order skip it.
    if (!std::is_sorted(keys_.begin(), keys_.end(), earlier)) std::stable_sort(keys_.begin(), keys_.end(), earlier);
}

AnimationCurve AnimationCurve::Linear(float t0, float v0, float t1, float v1) {
    // Equal times get slope 0 instead of a division by zero. From (0, 0) to (2, 6) the slope is 3,
    // and Evaluate(1) gives 0.75 + 3 - 0.75 = 3, on the line.
    const float slope = t1 != t0 ? (v1 - v0) / (t1 - t0) : 0.0f;
    return AnimationCurve({{t0, v0, 0.0f, slope}, {t1, v1, slope, 0.0f}});
}

AnimationCurve AnimationCurve::EaseInOut(float t0, float v0, float t1, float v1) {
    return AnimationCurve({{t0, v0, 0.0f, 0.0f}, {t1, v1, 0.0f, 0.0f}});
}

void AnimationCurve::InsertKey(const Keyframe& key) {
    auto at =
        std::upper_bound(keys_.begin(), keys_.end(), key.time, [](float t, const Keyframe& k) { return t < k.time; });
    keys_.insert(at, key);
}

float AnimationCurve::Evaluate(float time) const {
    if (keys_.empty()) return 0.0f;
    if (time <= keys_.front().time) return keys_.front().value;
    if (time >= keys_.back().time) return keys_.back().value;
    // The search passes keys at exactly this time, so with keys at 0, 1, 1 and 2, time 1 gives the
    // value of the second key at 1.
    auto next =
        std::upper_bound(keys_.begin(), keys_.end(), time, [](float t, const Keyframe& k) { return t < k.time; });
    const Keyframe& a = *(next - 1);
    const Keyframe& b = *next;
    const float span = b.time - a.time;
    if (span <= 0.0f) return b.value;
    const float s = (time - a.time) / span;
    const float s2 = s * s;
    const float s3 = s2 * s;
    const float h00 = 2 * s3 - 3 * s2 + 1;
    const float h10 = s3 - 2 * s2 + s;
    const float h01 = -2 * s3 + 3 * s2;
    const float h11 = s3 - s2;
    // Tangents are slopes per unit of time while s runs from 0 to 1, so span scales them.
    return h00 * a.value + h10 * span * a.outTangent + h01 * b.value + h11 * span * b.inTangent;
}

}  // namespace engine

// ---- what the scripts see ----

#include "engine/script/LuaClass.h"

YARV_LUA_PUBLISH(engine_AnimationCurve) {
    using engine::AnimationCurve;
    engine::LuaClass<AnimationCurve>("AnimationCurve")
        .Constructor<>()
        .Static("Linear", &AnimationCurve::Linear)
        .Static("EaseInOut", &AnimationCurve::EaseInOut)
        .Method("Evaluate", &AnimationCurve::Evaluate)
        .Method("AddKey",
                [](AnimationCurve& c, float time, float value) {
                    // Flat tangents; the weights keep their defaults in both forms.
                    c.AddKey({time, value, 0.0f, 0.0f});
                })
        .Method("AddKey", [](AnimationCurve& c, float time, float value, float inTangent, float outTangent) {
            c.AddKey({time, value, inTangent, outTangent});
        });
}
