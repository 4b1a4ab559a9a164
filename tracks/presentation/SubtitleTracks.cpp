/*
 * Turns entering and leaving a subtitle clip into calls on the scripts' GL_Subtitle module. The
 * mixer finds the clip's data through the shared base class, so single subtitles and groups follow
 * the same path. A single subtitle also spawns an interface object at entry and gives it back at
 * leave, while a group only passes its id and template names.
 */
#include "tracks/presentation/SubtitleTracks.h"

#include <utility>

#include "engine/core/SceneObject.h"
#include "engine/script/LuaClass.h"
#include "engine/timeline/TimelineTypes.h"
#include "timeline/env/Interfaces.h"
#include "tracks/core/TrackShared.h"
#include "tracks/frame/FamilyFrame.h"
#include "tracks/presentation/UIInstance.h"

namespace YarvTimeline {

namespace {

constexpr const char* kModule = "GL_Subtitle";

// A native value the scripts receive as their own kind (a vector, an array table).
template <class V>
engine::LuaValue Pushed(V value) {
    // The value is moved into the closure, so it is still there when the call pushes it onto the
    // Lua stack, whatever becomes of the caller's argument.
    return engine::LuaValue::FromPusher([value = std::move(value)](lua_State* L) { engine::LuaPush(L, value); });
}

}  // namespace

// ---- single subtitle ----

void YarvSubtitleData::OnEnter() {
    engine::SceneObject* instance = SpawnUnderEffectRoot(timelineCtrl, prefab, {&res, &oriParent});
    if (!instance) return;
    CallScript(kModule, "OnEnter",
               {engine::LuaObject(instance), stringId, Pushed(offsetPos), isRollPlay, subtitleSpeed});
}

void YarvSubtitleData::OnLeave() {
    engine::SceneObject* instance = LiveUI(res);
    // An instance already gone means neither a script call nor a give-back.
    if (!instance) return;
    // The scripts are told first, while the instance is still in place; GiveBackUI then gets the
    // same res and oriParent that the spawn was given.
    CallScript(kModule, "OnLeave", {engine::LuaObject(instance), stringId});
    GiveBackUI({&res, &oriParent});
}

engine::Playable YarvSubtitleClip::CreatePlayable(engine::PlayableGraph& graph, engine::SceneObject*) const {
    return CreateDataPlayable<YarvSubtitleData>(graph, *this);
}

std::string YarvSubtitleClip::GetPrefabName() const {
    const auto* data = dynamic_cast<const YarvSubtitleData*>(templateData.get());
    return data ? data->prefab : std::string();
}

// ---- group ----

void YarvSubtitleBatchData::OnEnter() { CallScript(kModule, "OnGroupEnter", {ConfigId, Pushed(Prefabs)}); }

void YarvSubtitleBatchData::OnLeave() { CallScript(kModule, "OnGroupLeave", {ConfigId}); }

engine::Playable YarvSubtitleBatchClip::CreatePlayable(engine::PlayableGraph& graph, engine::SceneObject*) const {
    return CreateDataPlayable<YarvSubtitleBatchData>(graph, *this);
}

// ---- mixer and track ----

void YarvSubtitleMixer::OnEnterClip(engine::Playable clip) {
    auto* data = clip.GetBehaviourAs<YarvSubtitleDataBase>();
    if (!data) return;
    _curPlayable = clip;
    _curData = data;
    // Both fields are set before this call, so curData() already answers while the scripts run.
    data->OnEnter();
}

void YarvSubtitleMixer::OnLeaveClip(engine::Playable clip) {
    // The call goes to the leaving clip's own data rather than to _curData.
    if (auto* data = clip.GetBehaviourAs<YarvSubtitleDataBase>()) data->OnLeave();
    _curData = nullptr;
    _curPlayable = engine::Playable::Null();
}

void YarvSubtitleMixer::OnMixerUpdate(const engine::FrameData&, engine::Object*) {
    // The base OnUpdate is empty and neither subtitle kind overrides it, so this has no effect for
    // them.
    if (_curData) _curData->OnUpdate(_curPlayable);
}

engine::Playable YarvSubtitleTrack::CreateTrackMixer(engine::PlayableGraph& graph, engine::SceneObject*,
                                                     int inputCount) const {
    return CreateMixer<YarvSubtitleMixer>(graph, inputCount, [](YarvSubtitleMixer&) {});
}

void RegisterSubtitleTracks(engine::TimelineTypeRegistry& types) {
    using S = YarvSubtitleData;
    using G = YarvSubtitleBatchData;
    types.AddTrack<YarvSubtitleTrack>("YarvSubtitleTrack");
    types.AddClip<YarvSubtitleClip>("YarvSubtitleClip");
    types.AddClip<YarvSubtitleBatchClip>("YarvSubtitleBatchClip");
    // res and oriParent are left out: they belong to one run of a clip, not to its stored data.
    types.AddBehaviour<S>("YarvSubtitleData")
        .Field("stringId", &S::stringId)
        .Field("prefab", &S::prefab)
        .Field("offsetPos", &S::offsetPos)
        .Field("isRollPlay", &S::isRollPlay)
        .Field("subtitleSpeed", &S::subtitleSpeed);
    types.AddBehaviour<G>("YarvSubtitleBatchData")
        .Field("ConfigId", &G::ConfigId)
        .Field("Prefabs", FieldOf<engine::PlayableBehaviour>(&G::Prefabs, TextList()));
}

}  // namespace YarvTimeline
