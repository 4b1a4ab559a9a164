/*
 * Converts saved field values into animation curves and wraps that conversion as member setters.
 * CurveOf does the parsing for both setters, and its empty optional becomes their false. Each
 * setter builds its result aside and assigns it last, so a refused value leaves the member
 * unchanged.
 */
#pragma once
// Curves saved in templates: a curve is the list of its keys, each [time, value] (flat tangents) or
// [time, value, inTangent, outTangent]; a list of curves is a list of such lists.

#include <optional>
#include <vector>

#include "engine/assets/FieldSetters.h"
#include "engine/maths/Curve.h"

namespace engine::fields {

inline std::optional<AnimationCurve> CurveOf(const FieldValue& value) {
    auto* list = std::get_if<FieldList>(&value);
    if (!list) return std::nullopt;
    std::vector<Keyframe> keys;
    keys.reserve(list->items.size());
    for (const auto& item : list->items) {
        Keyframe key;
        // Keys arrive as vectors: [0, 1] is a vec2 and leaves the tangents at Keyframe's defaults,
        // while a three-number key matches neither branch and refuses the whole curve. An empty
        // list passes and gives a curve built from no keys.
        if (auto* v2 = std::get_if<glm::vec2>(&item)) {
            key.time = v2->x;
            key.value = v2->y;
        } else if (auto* v4 = std::get_if<glm::vec4>(&item)) {
            key.time = v4->x;
            key.value = v4->y;
            key.inTangent = v4->z;
            key.outTangent = v4->w;
        } else {
            return std::nullopt;
        }
        keys.push_back(key);
    }
    return AnimationCurve(std::move(keys));
}

template <class O>
MemberSetter<O> Curve(AnimationCurve O::*field) {
    return [field](O& o, const FieldValue& value) {
        std::optional<AnimationCurve> curve = CurveOf(value);
        if (!curve) return false;
        o.*field = std::move(*curve);
        return true;
    };
}

template <class O>
MemberSetter<O> CurveList(std::vector<AnimationCurve> O::*field) {
    return [field](O& o, const FieldValue& value) {
        auto* list = std::get_if<FieldList>(&value);
        if (!list) return false;
        std::vector<AnimationCurve> curves;
        curves.reserve(list->items.size());
        for (const auto& item : list->items) {
            std::optional<AnimationCurve> curve = CurveOf(item);
            // One bad curve refuses the whole list. A single curve such as [[0, 1], [1, 0]] is
            // refused here too, because its first item is a vec2, not a list of keys.
            if (!curve) return false;
            curves.push_back(std::move(*curve));
        }
        o.*field = std::move(curves);
        return true;
    };
}

}  // namespace engine::fields
