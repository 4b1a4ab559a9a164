#pragma once
// What several track families share: the weights of a mixer's clips by their data (BlendHelper), the
// colour categories that mark tracks in the authoring tool, the material operation record the material
// and decal tracks keep in their clips, and the readers of authored fields that more than one family
// carries (selectors, curves).

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <glm/vec4.hpp>

#include "engine/assets/AssetTypes.h"
#include "engine/assets/FieldSetters.h"
#include "engine/common/Color.h"
#include "engine/core/Object.h"
#include "engine/maths/Curve.h"
#include "engine/playables/Playable.h"
#include "engine/timeline/TimelineTypes.h"
#include "timeline/player/TargetSelect.h"

namespace YarvTimeline {

class YarvDataBase;

// Clip data to weight, kept as a flat list so that a steady frame's Calculate and Clear reuse its storage.
class BlendWeights {
public:
    using Entry = std::pair<const YarvDataBase*, float>;
    // Throws InvalidOperationException when the data is already present.
    void Add(const YarvDataBase* data, float weight);
    // 0 for data that is not present.
    float Get(const YarvDataBase* data) const;
    bool Contains(const YarvDataBase* data) const;
    size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    void clear() { entries_.clear(); }
    std::vector<Entry>::const_iterator begin() const { return entries_.begin(); }
    std::vector<Entry>::const_iterator end() const { return entries_.end(); }

private:
    friend class BlendHelper;
    std::vector<Entry> entries_;
};

// One process-wide map, used on the main thread by one mixer at a time: Calculate, read Weights, Clear.
class BlendHelper {
public:
    static BlendWeights& Weights();
    // Adds each clip's data with its input weight on trackPlayable and returns their sum. The map is
    // emptied first, so a caller that threw before its Clear cannot leave entries behind for the next one.
    // Throws InvalidOperationException when the same data appears twice.
    static float Calculate(engine::Playable trackPlayable, const std::vector<engine::Playable>& clipPlayables);
    static void Clear();
};

// Track colour attributes of the authoring tool.
struct TrackColorAttribute {
    float r = 0, g = 0, b = 0;
    TrackColorAttribute(float red, float green, float blue) : r(red), g(green), b(blue) {}
};
struct BattleOnlyTrackColor : TrackColorAttribute {
    BattleOnlyTrackColor() : TrackColorAttribute(1, 0, 0) {}
};
struct StandardTrackColor : TrackColorAttribute {
    StandardTrackColor() : TrackColorAttribute(0, 1, 0) {}
};
struct ObsoleteTrackColor : TrackColorAttribute {
    ObsoleteTrackColor() : TrackColorAttribute(1, 0, 1) {}
};
struct StoryOnlyTrackColor : TrackColorAttribute {
    StoryOnlyTrackColor() : TrackColorAttribute(0, 0, 1) {}
};

enum class MaterialOperationType : int32_t { SetValue = 0, ControlKeyword = 1 };
enum class MatValueType : int32_t { FLOAT = 0, COLOR = 1, Vector4 = 2, Texture = 3 };

struct MaterialOperationData {
    MaterialOperationData() : MaterialOperationData(MaterialOperationType::SetValue) {}
    explicit MaterialOperationData(MaterialOperationType type);

    MaterialOperationType opType = MaterialOperationType::SetValue;
    std::string shaderProperty;
    MatValueType valueType = MatValueType::FLOAT;
    float floatValue = 0;
    engine::Color colorValue{0, 0, 0, 0};
    glm::vec4 vectorValue{0.0f};
    engine::Handle<engine::Texture> textureValue;
    bool boolValue = false;
    // How far (clamped to 0..1) the property moves from the material's own value toward the record's,
    // over the clip's normalised time; the default changes nothing.
    engine::AnimationCurve factorCurve;

    // The factor at a normalised time of the clip, clamped to 0..1.
    float Factor(float normalizedTime) const;
    // The fields of the record as clips store it ("opType", "shaderProperty", ..., "factorCurve").
    static const engine::fields::Members<MaterialOperationData>& Members();
};

// ---- readers of authored fields ----

// A curve stored as a list of keys {time, value, inTangent, outTangent}.
engine::fields::MemberSetter<engine::AnimationCurve> CurveValue();
const engine::fields::Members<TargetSelect>& TargetSelectMembers();

// A field of the concrete type T read with a setter of the member's own type.
template <class B, class T, class F>
engine::fields::MemberSetter<B> FieldOf(F T::*member, engine::fields::MemberSetter<F> setter) {
    return [member, setter = std::move(setter)](B& b, const engine::FieldValue& v) {
        auto* t = dynamic_cast<T*>(&b);
        return t && setter(t->*member, v);
    };
}
template <class B, class T, class R>
engine::fields::MemberSetter<B> RecordOf(R T::*member, const engine::fields::Members<R>& members) {
    return FieldOf<B>(member, engine::fields::MemberSetter<R>([&members](R& r, const engine::FieldValue& v) {
                          return engine::fields::ApplyRecord(r, v, members);
                      }));
}

// The playable of a clip of data D: a copy of the clip's template when it is a D, else a default D.
template <class D>
engine::Playable CreateDataPlayable(engine::PlayableGraph& graph, const engine::ClipAsset& clip) {
    std::unique_ptr<engine::PlayableBehaviour> data;
    if (dynamic_cast<const D*>(clip.templateData.get())) data = clip.templateData->Clone();
    if (!data) data = std::make_unique<D>();
    return graph.CreatePlayable(std::move(data), 0);
}

}  // namespace YarvTimeline
