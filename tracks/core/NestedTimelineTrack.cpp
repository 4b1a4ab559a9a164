/*
 * Plays one timeline inside another, and sends events to the controller from a track. On entry a
 * nested clip spawns its prototype, links it to the parent controller and starts its director in
 * manual mode. Each update copies the clip's time to that director and evaluates it, and leaving
 * stops, unlinks and releases the instance. CheckValid refreshes the director handle and must
 * succeed before the director is used.
 */
#include "tracks/core/NestedTimelineTrack.h"

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/timeline/TimelineTypes.h"
#include "timeline/player/TMLDebug.h"
#include "timeline/player/YarvTimelineCtrl.h"
#include "tracks/core/TrackShared.h"

namespace YarvTimeline {

// ---- nested timeline ----

engine::Playable YarvNestedTimelineClip::CreatePlayable(engine::PlayableGraph& graph, engine::SceneObject*) const {
    // The mixer reads its settings from the playable's data, so the clip's own values are copied
    // there.
    engine::Playable playable = CreateDataPlayable<YarvNestedTimelineData>(graph, *this);
    if (auto* data = playable.GetBehaviourAs<YarvNestedTimelineData>()) {
        data->timelinePrototype = timelinePrototype;
        data->inheritFromParent = inheritFromParent;
    }
    return playable;
}

// Fetches the director again on each call, because the instance can be released or destroyed
// between frames. A missing or released resource fails quietly; a missing object or director also
// logs a warning.
bool YarvNestedTimelineMixer::CheckValid(YarvNestedTimelineData& data) {
    if (!data.runtimeRes || data.runtimeRes->isReleased()) {
        data.isValid = false;
        return false;
    }
    engine::SceneObject* instance = data.runtimeRes->SceneObject();
    data.director = engine::Handle<engine::PlayableDirector>(
        instance ? instance->GetComponent<engine::PlayableDirector>() : nullptr);
    data.isValid = instance && data.director;
    if (!data.isValid) TMLDebug::LogWarning(timelineCtrl, "资源不合法或者被删除");
    return data.isValid;
}

// Expects a successful CheckValid and a set timelineCtrl, as neither is tested here.
void YarvNestedTimelineMixer::InitializeAndPlaySubTimeline(YarvNestedTimelineData& data) {
    engine::SceneObject* instance = data.runtimeRes->SceneObject();
    if (auto* child = instance->GetComponent<YarvTimelineCtrl>()) {
        // Parent and actors are set before SetActive, so code that runs on activation already
        // finds them.
        child->parent = PlayerHandle<YarvTimelineCtrl>(timelineCtrl);
        if (data.inheritFromParent) {
            child->ownerActor = timelineCtrl->ownerActor;
            child->targetActor = timelineCtrl->targetActor;
            child->actors = timelineCtrl->actors;
        }
    }
    instance->transform()->SetParent(timelineCtrl->transform());
    instance->SetActive(true);
    engine::PlayableDirector* director = data.director.Get();
    // The child never moves by itself: the parent's frames set its time.
    director->playOnAwake = false;
    director->SetTime(0);
    director->timeUpdateMode = engine::DirectorUpdateMode::Manual;
    director->Play();
}

void YarvNestedTimelineMixer::OnEnterClip(engine::Playable clip) {
    auto* data = clip.GetBehaviourAs<YarvNestedTimelineData>();
    if (!data || !timelineCtrl) return;
    // Without a loader runtimeRes is not replaced, and CheckValid decides whether there is
    // anything to play.
    if (IResLoader* loader = timelineCtrl->resLoader())
        data->runtimeRes =
            loader->Generate(data->timelinePrototype, timelineCtrl->transform()->position(), glm::quat(1, 0, 0, 0));
    if (CheckValid(*data)) InitializeAndPlaySubTimeline(*data);
}

// Setting the time alone does not apply it in manual mode, so Evaluate has to follow. At clip time
// 1.5 the child is sampled at 1.5, which keeps it in step even when the parent jumps.
void YarvNestedTimelineMixer::OnMixerUpdate(const engine::FrameData&, engine::Object*) {
    for (const engine::Playable& clip : currentPlayables) {
        auto* data = clip.GetBehaviourAs<YarvNestedTimelineData>();
        if (!data || !CheckValid(*data)) continue;
        data->director->SetTime(clip.GetTime());
        data->director->Evaluate();
    }
}

void YarvNestedTimelineMixer::OnLeaveClip(engine::Playable clip) {
    auto* data = clip.GetBehaviourAs<YarvNestedTimelineData>();
    // A resource that is already released stops here, so it is not released twice.
    if (!data || !CheckValid(*data)) return;
    data->director->Stop();
    // Back in its pool the child no longer belongs to this player, which may go away before it.
    if (engine::SceneObject* instance = data->runtimeRes->SceneObject())
        if (auto* child = instance->GetComponent<YarvTimelineCtrl>()) child->parent = {};
    // Comes last, because the steps above still use the instance.
    data->runtimeRes->Release();
}

engine::Playable YarvNestedTimelineTrack::CreateTrackMixer(engine::PlayableGraph& graph, engine::SceneObject*,
                                                           int inputCount) const {
    return CreateMixer<YarvNestedTimelineMixer>(graph, inputCount, [](YarvNestedTimelineMixer&) {});
}

// ---- track event ----

engine::Playable YarvTrackEventClip::CreatePlayable(engine::PlayableGraph& graph, engine::SceneObject*) const {
    return CreateDataPlayable<YarvTrackEventData>(graph, *this);
}

// Sends the event on every update for each active clip, not once per clip, and sends nothing while
// paused.
void YarvTrackEventMixer::OnMixerUpdate(const engine::FrameData&, engine::Object*) {
    if (IsPaused || !timelineCtrl) return;
    for (const engine::Playable& clip : currentPlayables)
        if (const auto* data = clip.GetBehaviourAs<YarvTrackEventData>())
            timelineCtrl->SendTrackEvent(data->type, data->Speed);
}

engine::Playable YarvTrackEventTrack::CreateTrackMixer(engine::PlayableGraph& graph, engine::SceneObject*,
                                                       int inputCount) const {
    return CreateMixer<YarvTrackEventMixer>(graph, inputCount, [](YarvTrackEventMixer&) {});
}

void RegisterNestedTimelineTracks(engine::TimelineTypeRegistry& types) {
    types.AddTrack<YarvNestedTimelineTrack>("YarvNestedTimelineTrack");
    types.AddClip<YarvNestedTimelineClip>("YarvNestedTimelineClip")
        .Field("timelinePrototype", &YarvNestedTimelineClip::timelinePrototype)
        .Field("inheritFromParent", &YarvNestedTimelineClip::inheritFromParent);
    // timelinePrototype is not registered on the data, as CreatePlayable fills it from the clip.
    types.AddBehaviour<YarvNestedTimelineData>("YarvNestedTimelineData")
        .Field("inheritFromParent", &YarvNestedTimelineData::inheritFromParent);
    types.AddTrack<YarvTrackEventTrack>("YarvTrackEventTrack");
    types.AddClip<YarvTrackEventClip>("YarvTrackEventClip");
    types.AddBehaviour<YarvTrackEventData>("YarvTrackEventData")
        .Field("type", &YarvTrackEventData::type)
        .Field("Speed", &YarvTrackEventData::Speed);
}

}  // namespace YarvTimeline
