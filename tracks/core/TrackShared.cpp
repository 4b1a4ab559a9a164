/*
 * Keeps the weights of a mixer's clips keyed by the address of their data, and builds the tables
 * through which authored records and curves are read. A mixer fills the one shared weight list
 * with Calculate, reads it and then clears it. The field tables are function-local statics, built
 * on first use and handed out by reference, so setters may keep pointing at them.
 */
#include "tracks/core/TrackShared.h"

#include <algorithm>

#include "engine/common/Exceptions.h"
#include "timeline/player/YarvBases.h"

namespace YarvTimeline {

// ---- blend weights ----

void BlendWeights::Add(const YarvDataBase* data, float weight) {
    // Data is compared by address, so two clips with equal contents are still separate entries,
    // while a second null pointer counts as a duplicate.
    if (Contains(data)) throw engine::InvalidOperationException("BlendHelper: the same clip data was added twice");
    entries_.emplace_back(data, weight);
}

bool BlendWeights::Contains(const YarvDataBase* data) const {
    return std::any_of(entries_.begin(), entries_.end(), [data](const Entry& e) { return e.first == data; });
}

float BlendWeights::Get(const YarvDataBase* data) const {
    for (const Entry& e : entries_)
        if (e.first == data) return e.second;
    return 0;
}

BlendWeights& BlendHelper::Weights() {
    static BlendWeights weights = [] {
        BlendWeights w;
        // Clearing a vector keeps its capacity, so this storage serves later frames too.
        w.entries_.reserve(4);
        return w;
    }();
    return weights;
}

float BlendHelper::Calculate(engine::Playable trackPlayable, const std::vector<engine::Playable>& clipPlayables) {
    BlendWeights& weights = Weights();
    weights.clear();
    float total = 0;
    for (size_t i = 0; i < clipPlayables.size(); ++i) {
        // Input i of the track's playable must belong to clipPlayables[i]. The sum is returned as
        // it is, not normalised: weights 0.25 and 0.5 give 0.75.
        const float w = trackPlayable.GetInputWeight(static_cast<int>(i));
        weights.Add(clipPlayables[i].GetBehaviourAs<YarvDataBase>(), w);
        total += w;
    }
    return total;
}

void BlendHelper::Clear() { Weights().clear(); }

// ---- material operation record ----

MaterialOperationData::MaterialOperationData(MaterialOperationType type)
    : opType(type), factorCurve(std::vector<engine::Keyframe>{{0.0f, 0.0f}, {1.0f, 0.0f}}) {}

float MaterialOperationData::Factor(float normalizedTime) const {
    return std::clamp(factorCurve.Evaluate(normalizedTime), 0.0f, 1.0f);
}

const engine::fields::Members<MaterialOperationData>& MaterialOperationData::Members() {
    using engine::fields::Value;
    using M = MaterialOperationData;
    static const engine::fields::Members<M> members = [] {
        engine::fields::Members<M> m;
        m["opType"] = Value(&M::opType);
        m["shaderProperty"] = Value(&M::shaderProperty);
        m["valueType"] = Value(&M::valueType);
        m["floatValue"] = Value(&M::floatValue);
        m["colorValue"] = Value(&M::colorValue);
        m["vectorValue"] = Value(&M::vectorValue);
        m["boolValue"] = Value(&M::boolValue);
        // CurveValue sets a bare curve, so this wrapper hands it the record's own member.
        m["factorCurve"] = [setter = CurveValue()](M& o, const engine::FieldValue& v) {
            return setter(o.factorCurve, v);
        };
        return m;
    }();
    return members;
}

// ---- field readers ----

engine::fields::MemberSetter<engine::AnimationCurve> CurveValue() {
    static const engine::fields::Members<engine::Keyframe> keyMembers = [] {
        using engine::fields::Value;
        engine::fields::Members<engine::Keyframe> m;
        m["time"] = Value(&engine::Keyframe::time);
        m["value"] = Value(&engine::Keyframe::value);
        m["inTangent"] = Value(&engine::Keyframe::inTangent);
        m["outTangent"] = Value(&engine::Keyframe::outTangent);
        return m;
    }();
    return [](engine::AnimationCurve& curve, const engine::FieldValue& value) {
        auto* list = std::get_if<engine::FieldList>(&value);
        if (!list) return false;
        // Keys are gathered aside and moved in only when every one has been read, so a malformed
        // key leaves the old curve untouched. An empty list is accepted and gives a curve without
        // keys.
        std::vector<engine::Keyframe> keys;
        keys.reserve(list->items.size());
        for (const auto& item : list->items)
            if (!engine::fields::ApplyRecord(keys.emplace_back(), item, keyMembers)) return false;
        curve = engine::AnimationCurve(std::move(keys));
        return true;
    };
}

const engine::fields::Members<TargetSelect>& TargetSelectMembers() {
    // Must outlive its callers, since RecordOf captures the table by reference.
    static const engine::fields::Members<TargetSelect> members = [] {
        engine::fields::Members<TargetSelect> m;
        m["target"] = engine::fields::Value(&TargetSelect::target);
        m["index"] = engine::fields::Value(&TargetSelect::index);
        return m;
    }();
    return members;
}

}  // namespace YarvTimeline
