/*
 * Gives a clip on a volume track its own temporary volume, and registers the track types with the
 * timeline. CreatePlayable wraps the clip's data in a playable; the mixer then makes the copy in
 * OnEnterClip, passes the clip's input weight to it in OnMixerUpdate and destroys it in
 * OnLeaveClip. These three steps meet in maps keyed by the behaviour's pointer, so an update does
 * nothing for a clip that has not entered or whose source was not found.
 */
#include "tracks/scene/VolumeTracks.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/timeline/TimelineTypes.h"
#include "timeline/player/YarvTimelineCtrl.h"
#include "timeline/player/YarvTimelineUtils.h"
#include "tracks/core/TrackShared.h"

namespace YarvTimeline {

template <class D>
engine::Playable VolumeParameterClip<D>::CreatePlayable(engine::PlayableGraph& graph, engine::SceneObject*) const {
    return CreateDataPlayable<D>(graph, *this);
}
// The template's body lives in this source file, so each data type the header's aliases use has to
// be instantiated here, or other files that use the clips fail to link.
template class VolumeParameterClip<LightSettingParameterData>;
template class VolumeParameterClip<SceneEnvironmentParameterData>;

template <class V, class D, bool onPlayerLayer>
void VolumeParameterMixer<V, D, onPlayerLayer>::OnEnterClip(engine::Playable clip) {
    auto* data = clip.GetBehaviourAs<D>();
    YarvTimelineCtrl* ctrl = timelineCtrl;
    if (!data || !ctrl) return;
    engine::SceneObject* source = nullptr;
    if (data->useExposedReference) {
        // The exposed reference can only be resolved against the clip's graph. Without a graph, or
        // when the name resolves to nothing, there is no source and the clip gets no copy.
        engine::Transform* t = clip.graph() ? data->reference().Resolve(*clip.graph()) : nullptr;
        source = t ? t->sceneObject() : nullptr;
    } else {
        source = YarvTimelineUtils::GetTarget(data->targetSelect, ctrl);
    }
    if (!source) return;
    // The filter keeps components that are a V or derive from it, so nothing else on the source is
    // duplicated.
    engine::SceneObject* copy = engine::InstantiateKeeping(
        *source, nullptr, [](const engine::Component& c) { return dynamic_cast<const V*>(&c) != nullptr; });
    if (!copy) return;
    copy->SetHideFlags(engine::HideFlags::DontSave);
    engine::SceneObject* player = ctrl->sceneObject();
    // Layer, parent and position are set before SetActive, so a volume enabled by that call
    // registers with them already in place.
    if (onPlayerLayer) copy->SetLayer(player->layer());
    copy->transform()->SetParent(player->transform(), false);
    copy->transform()->SetLocalPosition(glm::vec3(0.0f));
    // The volume registers with its manager as it becomes enabled.
    copy->SetActive(true);
    dict[data] = engine::Handle<V>(copy->GetComponent<V>());
    // A source without such a volume still gets its empty copy, so that the leave finds something to remove.
    if (!dict[data]) copyWithoutVolume_[data] = engine::Handle<engine::SceneObject>(copy);
}

template <class V, class D, bool onPlayerLayer>
void VolumeParameterMixer<V, D, onPlayerLayer>::OnMixerUpdate(const engine::FrameData&, engine::Object*) {
    // While paused, the copies keep the weights of the last update.
    if (IsPaused) return;
    const std::vector<engine::Playable>* inputs = allPlayables();
    if (!inputs) return;
    // The position in the playable list doubles as the mixer's input index: the clip at i = 2
    // takes GetInputWeight(2). Both must stay in the same order.
    for (size_t i = 0; i < inputs->size(); ++i) {
        auto* data = (*inputs)[i].template GetBehaviourAs<D>();
        auto it = data ? dict.find(data) : dict.end();
        if (it == dict.end()) continue;
        if (V* volume = it->second.Get()) volume->set_weight(MixerPlayable.GetInputWeight(static_cast<int>(i)));
    }
}

template <class V, class D, bool onPlayerLayer>
void VolumeParameterMixer<V, D, onPlayerLayer>::OnLeaveClip(engine::Playable clip) {
    auto* data = clip.GetBehaviourAs<D>();
    if (!data) return;
    // The entry goes even when the volume has already been destroyed elsewhere. The key is a raw
    // pointer, so a stale entry could otherwise be matched by a later behaviour at the same
    // address.
    if (auto it = dict.find(data); it != dict.end()) {
        if (V* volume = it->second.Get()) engine::DestroyImmediate(volume->sceneObject());
        dict.erase(it);
    }
    if (auto it = copyWithoutVolume_.find(data); it != copyWithoutVolume_.end()) {
        if (engine::SceneObject* copy = it->second.Get()) engine::DestroyImmediate(copy);
        copyWithoutVolume_.erase(it);
    }
}

// These arguments must match the base classes of the two mixers in the header exactly, since their
// virtual methods are defined only here.
template class VolumeParameterMixer<YarvGame::Rendering::LightSettingVolume, LightSettingParameterData, false>;
template class VolumeParameterMixer<YarvGame::Rendering::EnvironmentVolume, SceneEnvironmentParameterData, true>;

engine::Playable Obsolete::YarvPostProcessVolumeChangeClip::CreatePlayable(engine::PlayableGraph& graph,
                                                                           engine::SceneObject*) const {
    return CreateDataPlayable<YarvPostProcessVolumeChangeData>(graph, *this);
}

namespace {

// Stores only the name; the transform is looked up when the clip enters. A value that is not a
// string is refused and leaves the reference as it was.
engine::fields::MemberSetter<engine::ExposedReference<engine::Transform>> ReferenceValue() {
    return [](engine::ExposedReference<engine::Transform>& ref, const engine::FieldValue& v) {
        auto* name = std::get_if<std::string>(&v);
        if (!name) return false;
        ref.exposedName = *name;
        return true;
    };
}

const engine::fields::Members<FloatRange>& RangeMembers() {
    // Built on the first call and shared afterwards, so the returned reference stays valid until
    // the program ends.
    static const engine::fields::Members<FloatRange> members = [] {
        engine::fields::Members<FloatRange> m;
        m["min"] = engine::fields::Value(&FloatRange::min);
        m["max"] = engine::fields::Value(&FloatRange::max);
        return m;
    }();
    return members;
}

}  // namespace

// The strings are the names under which types and fields are looked up, independent of the C++
// names. The two reference fields go through ReferenceValue, because their data is a plain string.
void RegisterVolumeTracks(engine::TimelineTypeRegistry& types) {
    using B = engine::PlayableBehaviour;
    types.AddTrack<LightSettingParameterTrack>("LightSettingParameterTrack");
    types.AddClip<LightSettingParameterClip>("LightSettingParameterClip");
    types.AddBehaviour<LightSettingParameterData>("LightSettingParameterData")
        .Field("useExposedReference", &LightSettingParameterData::useExposedReference)
        .Field("lightSettingVolume", FieldOf<B>(&LightSettingParameterData::lightSettingVolume, ReferenceValue()))
        .Field("targetSelect", RecordOf<B>(&LightSettingParameterData::targetSelect, TargetSelectMembers()));

    types.AddTrack<SceneEnvironmentParameterTrack>("SceneEnvironmentParameterTrack");
    types.AddClip<SceneEnvironmentParameterClip>("SceneEnvironmentParameterClip");
    types.AddBehaviour<SceneEnvironmentParameterData>("SceneEnvironmentParameterData")
        .Field("useExposedReference", &SceneEnvironmentParameterData::useExposedReference)
        .Field("environmentVolume", FieldOf<B>(&SceneEnvironmentParameterData::environmentVolume, ReferenceValue()))
        .Field("targetSelect", RecordOf<B>(&SceneEnvironmentParameterData::targetSelect, TargetSelectMembers()));

    using O = Obsolete::YarvPostProcessVolumeChangeData;
    // The registered names leave out the Obsolete namespace. A priority absent from the data stays
    // at its default of 100.
    types.AddTrack<Obsolete::YarvPostProcessVolumeChangeTrack>("YarvPostProcessVolumeChangeTrack");
    types.AddClip<Obsolete::YarvPostProcessVolumeChangeClip>("YarvPostProcessVolumeChangeClip");
    types.AddBehaviour<O>("YarvPostProcessVolumeChangeData")
        .Field("fullValueDuration", RecordOf<B>(&O::fullValueDuration, RangeMembers()))
        .Field("layerName", &O::layerName)
        .Field("priority", &O::priority);
}

}  // namespace YarvTimeline
