/*
 * Switches scene objects and actor effect slots while timeline clips run, lists animations to
 * preload, and registers these types with their readable fields. Clips create playables that carry
 * data, and the mixers read that data back on entering a clip. For activation, the track hands its
 * target settings to the mixer, which records the states before switching and puts them back on
 * leaving. For effects, target and slots come with each clip, and Restore shows the slots again.
 * Both mixers keep handles to what they touched, because an object may be gone by the time it is
 * restored.
 */
#include "tracks/effect/ActivationTracks.h"

#include <fmt/format.h>

#include "actor/core/ActorCtrl.h"
#include "engine/timeline/TimelineTypes.h"
#include "render/tags/ConfigTag.h"
#include "timeline/env/Interfaces.h"
#include "timeline/player/TMLDebug.h"
#include "timeline/player/TmlDynamicAsset.h"
#include "timeline/player/YarvTimelineCtrl.h"
#include "timeline/player/YarvTimelineUtils.h"
#include "tracks/core/TrackHelpers.h"
#include "tracks/core/TrackShared.h"
#include "tracks/frame/FamilyFrame.h"

namespace YarvTimeline {

using YarvGame::Actor::ActorCtrl;

namespace {

// Null when the selected actor is of another type or there is none, so callers test the result.
ActorCtrl* ActorCtrlOf(const TargetSelect& select, YarvTimelineCtrl* ctrl) {
    return dynamic_cast<ActorCtrl*>(YarvTimelineUtils::GetActor(select, ctrl));
}

}  // namespace

// ---- scene-object activation ----

engine::Playable YarvSceneObjectActivateClip::CreatePlayable(engine::PlayableGraph& graph, engine::SceneObject*) const {
    return CreateDataPlayable<YarvSceneObjectActivateData>(graph, *this);
}

// Uses no state of the track, which lets the mixer's Lookup call it with the selected target as
// root.
engine::SceneObject* YarvSceneObjectActivateTrack::GetActor(engine::SceneObject* root, const std::string& nodePath,
                                                            const YarvTimelineCtrl* ctrl) {
    return FindNodeByPath(ctrl, "YarvSceneObjectActivateTrack", root, nodePath);
}

// The clip's data is ignored: target and path are the mixer's own. The owner is looked up in tag
// mode as well, since it records visibility for tagged objects too.
void YarvSceneObjectActivateMixer::Lookup(YarvSceneObjectActivateData*) {
    actor_ = engine::Handle<engine::SceneObject>(YarvSceneObjectActivateTrack::GetActor(
        YarvTimelineUtils::GetTarget(targetSelect, timelineCtrl), nodePath, timelineCtrl));
    actorCtrl_ = engine::Handle<ActorCtrl>(ActorCtrlOf(targetSelect, timelineCtrl));
}

void YarvSceneObjectActivateMixer::OnInit() {
    // FindTiming is read here, so CreateTrackMixer's settings have to be on the mixer before
    // OnInit. The callback captures this, which holds because the mixer owns the helper.
    _timing = std::make_unique<ClipRecordTimingHelper<YarvSceneObjectActivateData>>(
        this, FindTiming, [this](YarvSceneObjectActivateData* d) { Lookup(d); }, FindTiming, nullptr);
}

void YarvSceneObjectActivateMixer::OnFirstFrame(engine::Playable, const engine::FrameData&, engine::Object*) {
    if (_timing) _timing->OnFirstFrame();
}

void YarvSceneObjectActivateMixer::OnEnterClip(engine::Playable clip) {
    auto* data = clip.GetBehaviourAs<YarvSceneObjectActivateData>();
    if (!data) return;
    // Comes before the handles are read below, as the helper may run Lookup at this point.
    if (_timing) _timing->OnEnterClip(data);
    // Each clip starts with empty lists; OnLeaveClip pairs the two by index.
    goArray.clear();
    oriValueArray.clear();
    if (useTag) {
        for (engine::SceneObject* o : YarvGame::Runtime::Common::ConfigTagMgr::GetObjectsByTag(tagName, true))
            goArray.emplace_back(o);
    } else if (engine::SceneObject* single = actor_.Get()) {
        goArray.emplace_back(single);
    }
    // With both lists empty, the later OnLeaveClip has nothing to restore.
    if (goArray.empty()) {
        TMLDebug::LogError(timelineCtrl, "Failed to find target");
        return;
    }
    ActorCtrl* owner = actorCtrl_.Get();
    // All states are read before the first switch. Were an active object listed twice and the
    // clip's value false, reading and switching in one loop would record true, then false, and
    // leaving would end on false.
    for (const auto& o : goArray) oriValueArray.push_back(o->activeSelf());
    for (const auto& o : goArray) {
        // Paired with RemoveChildVisibleState in OnLeaveClip. With leaveAsIs that method returns
        // early, so the record stays.
        if (owner) owner->RecordChildVisible(o.Get());
        o->SetActive(data->value);
    }
}

// Gives each object its own recorded state, not the opposite of the clip's value: if A was on and
// B off, a clip that turned both on leaves A on and B off.
void YarvSceneObjectActivateMixer::OnLeaveClip(engine::Playable) {
    if (leaveAsIs) return;
    ActorCtrl* owner = actorCtrl_.Get();
    for (size_t i = 0; i < goArray.size() && i < oriValueArray.size(); ++i) {
        engine::SceneObject* o = goArray[i].Get();
        // The object may have been destroyed while the clip ran.
        if (!o) continue;
        o->SetActive(oriValueArray[i]);
        if (owner) owner->RemoveChildVisibleState(o);
    }
}

void YarvSceneObjectActivateMixer::OnMixerDestroy() {
    // Ends the lookup helper only; activation states are put back in OnLeaveClip.
    if (_timing) _timing->Destroy();
}

engine::Playable YarvSceneObjectActivateTrack::CreateTrackMixer(engine::PlayableGraph& graph, engine::SceneObject*,
                                                                int inputCount) const {
    return CreateMixer<YarvSceneObjectActivateMixer>(graph, inputCount, [&](YarvSceneObjectActivateMixer& m) {
        // The track keeps a reference to the mixer made last; another call replaces it.
        Mixer = &m;
        m.FindTiming = FindTiming;
        m.tagName = simpleTag;
        m.targetSelect = targetSelect;
        m.useTag = useTag;
        m.leaveAsIs = leaveAsIs;
        m.nodePath = replacePath;
    });
}

// ---- hide actor effects ----

engine::Playable YarvHideActorEffectClip::CreatePlayable(engine::PlayableGraph& graph, engine::SceneObject*) const {
    return CreateDataPlayable<YarvHideActorEffectData>(graph, *this);
}

// Gathers slots in a set, so clips entered before a Restore add up: slots 1 and 2 followed by 2
// and 3 leave 1, 2 and 3, each held once.
void YarvHideActorEffectMixer::OnEnterClip(engine::Playable clip) {
    const auto* data = clip.GetBehaviourAs<YarvHideActorEffectData>();
    if (!data) return;
    ActorCtrl* actor = ActorCtrlOf(data->Target, timelineCtrl);
    _actorCtrl = engine::Handle<ActorCtrl>(actor);
    if (!actor) {
        // Returns before the set is touched, so a failed lookup adds no slots.
        TMLDebug::LogError(timelineCtrl, fmt::format("[TML-HideActorEffect] 找不到要隐藏特效的目标单位：{}",
                                                     CmtTargetName(data->Target.target)));
        return;
    }
    if (!_hideTypes) _hideTypes = std::make_unique<std::set<YarvGame::Actor::SpecialEffectType>>();
    _hideTypes->insert(data->HideTypes.begin(), data->HideTypes.end());
    for (auto slot : *_hideTypes) actor->SetSpecialEffectVisible(slot, false);
    if (data->LeaveAsIs) {
        // Nothing will show them again.
        _actorCtrl = {};
        // Dropping the set as well makes the next clip start with its own slots only.
        _hideTypes.reset();
    }
}

// Sets the slots to visible rather than to a recorded earlier state, unlike the activation mixer.
// Handle and set are cleared even if the actor is gone, so a second call does nothing.
void YarvHideActorEffectMixer::Restore() {
    ActorCtrl* actor = _actorCtrl.Get();
    if (actor && _hideTypes)
        for (auto slot : *_hideTypes) actor->SetSpecialEffectVisible(slot, true);
    _actorCtrl = {};
    _hideTypes.reset();
}

engine::Playable YarvHideActorEffectTrack::CreateTrackMixer(engine::PlayableGraph& graph, engine::SceneObject*,
                                                            int inputCount) const {
    // Nothing to hand over, as target and slots arrive with the clip's data.
    return CreateMixer<YarvHideActorEffectMixer>(graph, inputCount, [](YarvHideActorEffectMixer&) {});
}

// ---- resource preload ----

void YarvResPreloadTrack::CollectDynamicAssets(YarvTimelineCtrl* tmlCtrl,
                                               std::vector<TmlDynamicAsset>& assetList) const {
    if (!tmlCtrl) return;
    tmlCtrl->resLoader();
    // Appends to the caller's list and leaves existing entries alone. Each info gives one asset,
    // named by its animation state, whatever GetActor returns.
    for (const AniPreloadInfo& info : AniInfos) {
        TmlDynamicAsset asset;
        asset.AssetType = AssetTypes::AniClip;
        asset.Name = info.AniState;
        asset.Actor = YarvTimelineUtils::GetActor(info.Target, tmlCtrl);
        assetList.push_back(std::move(asset));
    }
}

// ---- reading ----

namespace {

using Slots = std::vector<YarvGame::Actor::SpecialEffectType>;

// Slot numbers; the reader gives a list of two to four numbers as a vector.
engine::fields::MemberSetter<Slots> SlotList() {
    // A written list of 3 and 5 arrives as a vec2 and gives two slots, while a longer list or a
    // single number has its own branch. A value of another kind, or a list with one entry that is
    // not a number, returns false.
    return [](Slots& slots, const engine::FieldValue& v) {
        std::vector<float> numbers;
        if (auto* list = std::get_if<engine::FieldList>(&v)) {
            for (const auto& item : list->items) {
                auto* n = std::get_if<double>(&item);
                if (!n) return false;
                numbers.push_back(static_cast<float>(*n));
            }
        } else if (auto* v2 = std::get_if<glm::vec2>(&v)) {
            numbers = {v2->x, v2->y};
        } else if (auto* v3 = std::get_if<glm::vec3>(&v)) {
            numbers = {v3->x, v3->y, v3->z};
        } else if (auto* v4 = std::get_if<glm::vec4>(&v)) {
            numbers = {v4->x, v4->y, v4->z, v4->w};
        } else if (auto* one = std::get_if<double>(&v)) {
            numbers = {static_cast<float>(*one)};
        } else {
            return false;
        }
        Slots read;
        // The fraction is cut off: 2.7 becomes slot 2.
        for (float n : numbers)
            read.push_back(static_cast<YarvGame::Actor::SpecialEffectType>(static_cast<int32_t>(n)));
        // Assigned only after everything was read, so a rejected value leaves the old slots in
        // place.
        slots = std::move(read);
        return true;
    };
}

}  // namespace

// The strings are the names that timeline data is matched against, so renaming one here cuts off
// data that uses the old name. Members may be renamed freely as long as the strings stay.
void RegisterActivationTracks(engine::TimelineTypeRegistry& types) {
    using B = engine::PlayableBehaviour;
    using T = engine::TrackAsset;
    using A = YarvSceneObjectActivateTrack;
    using H = YarvHideActorEffectData;
    types.AddTrack<A>("YarvSceneObjectActivateTrack")
        .Field("FindTiming", &A::FindTiming)
        .Field("useTag", &A::useTag)
        .Field("targetSelect", RecordOf<T>(&A::targetSelect, TargetSelectMembers()))
        .Field("simpleTag", &A::simpleTag)
        .Field("leaveAsIs", &A::leaveAsIs)
        .Field("replacePath", &A::replacePath);
    types.AddClip<YarvSceneObjectActivateClip>("YarvSceneObjectActivateClip");
    types.AddBehaviour<YarvSceneObjectActivateData>("YarvSceneObjectActivateData")
        .Field("value", &YarvSceneObjectActivateData::value);

    types.AddTrack<YarvHideActorEffectTrack>("YarvHideActorEffectTrack");
    types.AddClip<YarvHideActorEffectClip>("YarvHideActorEffectClip");
    types.AddBehaviour<H>("YarvHideActorEffectData")
        .Field("Target", RecordOf<B>(&H::Target, TargetSelectMembers()))
        .Field("HideTypes", FieldOf<B>(&H::HideTypes, SlotList()))
        .Field("LeaveAsIs", &H::LeaveAsIs);

    // Static because the setter below uses it without a capture and runs after this function has
    // returned. It is built once, on the first call.
    static const engine::fields::Members<YarvResPreloadTrack::AniPreloadInfo> infoMembers = [] {
        using I = YarvResPreloadTrack::AniPreloadInfo;
        engine::fields::Members<I> m;
        m["AniState"] = engine::fields::Value(&I::AniState);
        m["Target"] = engine::fields::Nested(&I::Target, TargetSelectMembers());
        return m;
    }();
    types.AddTrack<YarvResPreloadTrack>("YarvResPreloadTrack")
        .Field("AniInfos",
               FieldOf<T>(&YarvResPreloadTrack::AniInfos,
                          engine::fields::MemberSetter<std::vector<YarvResPreloadTrack::AniPreloadInfo>>(
                              [](auto& list, const engine::FieldValue& v) {
                                  auto* items = std::get_if<engine::FieldList>(&v);
                                  if (!items) return false;
                                  // Read into a separate list, so one record that fails leaves the
                                  // track's AniInfos as they were.
                                  std::vector<YarvResPreloadTrack::AniPreloadInfo> read;
                                  for (const auto& item : items->items)
                                      if (!engine::fields::ApplyRecord(read.emplace_back(), item, infoMembers))
                                          return false;
                                  list = std::move(read);
                                  return true;
                              })));
}

}  // namespace YarvTimeline
