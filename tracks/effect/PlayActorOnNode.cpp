/*
 * Spawns an actor at another actor's node when a clip is entered, and takes it away when the clip
 * is left. The mixer holds the spawned resource and a playable graph of its own, made in OnInit,
 * in which the actor's animation state runs. Entering records the scale, layer and published index
 * before or as they change; leaving uses those records to undo them and then releases the actor.
 * In between, each update copies the clip's time onto the animation, so OnInit must come before
 * the first clip and OnMixerDestroy last.
 */
#include "tracks/effect/PlayActorOnNode.h"

#include <string>

#include "actor/core/ActorCtrl.h"
#include "engine/anim/Animator.h"
#include "engine/common/Rotation.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/layers/LayerMask.h"
#include "engine/maths/Motion.h"
#include "engine/playables/ClipPlayables.h"
#include "engine/timeline/TimelineTypes.h"
#include "timeline/env/Interfaces.h"
#include "timeline/player/PlayableUtilities.h"
#include "timeline/player/TMLDebug.h"
#include "timeline/player/YarvTimelineCtrl.h"
#include "timeline/player/YarvTimelineUtils.h"
#include "tracks/core/TrackShared.h"
#include "tracks/effect/DynamicActors.h"

namespace YarvTimeline {

engine::Playable YarvPlayActorOnNodeClip::CreatePlayable(engine::PlayableGraph& graph, engine::SceneObject*) const {
    return CreateDataPlayable<YarvPlayActorOnNodeData>(graph, *this);
}

std::string YarvPlayActorOnNodeClip::GetPrefabName() const {
    // The cast gives null both for an absent template and for one of another type; either way the
    // answer is an empty name.
    const auto* data = dynamic_cast<const YarvPlayActorOnNodeData*>(templateData.get());
    return data ? data->Prefab : std::string();
}

engine::SceneObject* YarvPlayActorOnNodeMixer::spawned() const { return _res ? _res->SceneObject() : nullptr; }

void YarvPlayActorOnNodeMixer::OnInit() {
    _graph = std::make_unique<engine::PlayableGraph>();
    _graph->SetEditorName("PlayActorMixer");
    // Reported once per clip at the start; OnEnterClip later passes over such a clip without a
    // message.
    for (engine::Playable p : *allPlayables())
        if (auto* data = p.GetBehaviourAs<YarvPlayActorOnNodeData>(); data && data->Prefab.empty())
            TMLDebug::LogError(timelineCtrl, "YarvPlayActorOnNodeClip面板中Prefab字段未赋值！");
}

void YarvPlayActorOnNodeMixer::OnEnterClip(engine::Playable clip) {
    auto* data = clip.GetBehaviourAs<YarvPlayActorOnNodeData>();
    YarvTimelineCtrl* ctrl = timelineCtrl;
    // One actor at a time: a clip entered before the last one was left takes its place.
    if (_res) OnLeaveClip(engine::Playable());
    // Set after the takeover above, because OnLeaveClip clears this member.
    _curClipPlayable = clip;
    if (!data || !ctrl || data->Prefab.empty()) return;
    IActor* owner = YarvTimelineUtils::GetActor(data->TargetSelect, ctrl);
    // The place is either the selected actor's own object or one of its nodes, looked up by
    // number. If no actor is found the result is null and nothing is spawned.
    engine::SceneObject* nodeObject = !owner                 ? nullptr
                                      : data->UseActorAsNode ? owner->sceneObject()
                                                             : owner->GetRoot(data->PositionNode);
    IResLoader* loader = ctrl->resLoader();
    if (!nodeObject || !loader) return;
    engine::Transform* node = nodeObject->transform();
    // Generated without rotation (w comes first in glm's constructor); the offset in the branch
    // without FollowNode counts on that.
    _res = loader->Generate(data->Prefab, node->position(), glm::quat(1, 0, 0, 0));
    engine::SceneObject* object = spawned();
    if (!object) return;
    engine::Transform* t = object->transform();
    // Must be read before parenting, reset and ScaleFactor change it, since OnLeaveClip restores
    // this value.
    _originScale = t->localScale();
    auto* actor = object->GetComponent<YarvGame::Actor::ActorCtrl>();

    // An empty _srcLayer means the layer was left alone. The name is kept rather than the number
    // because SetActorLayer takes a name.
    _srcLayer.reset();
    if (!data->Layer.empty()) {
        _srcLayer = engine::LayerMask::LayerToName(object->layer());
        YarvGame::Actor::ActorCtrl::SetActorLayer(object, data->Layer);
    }

    // Indices of 0 and below, including the default -1, publish nothing. The index is remembered
    // only on success, so that leaving does not withdraw an entry this clip never made.
    _published =
        data->DynamicActorIdx > 0 && PublishDynamicActor(ctrl, data->DynamicActorIdx, object, "YarvPlayActorOnNode");
    if (_published) _publishedIdx = data->DynamicActorIdx;

    if (data->FollowNode) {
        t->SetParent(node, true);
        t->SetLocalPosition(data->LocalPos);
        t->SetLocalEulerAngles(data->LocalRot);
        if (data->IsResetScale) t->SetLocalScale(glm::vec3(1.0f));
    } else {
        // The offset is taken in the spawned actor's own frame (no rotation yet, its own scale).
        t->SetPosition(node->position() + (t->TransformPoint(data->LocalPos) - t->position()));
        // Built from the node's forward direction alone, so its roll is dropped. LocalRot is added
        // angle by angle: facing (0, 90, 0) with LocalRot (0, 30, 0) gives (0, 120, 0).
        const glm::vec3 facing = engine::QuatToEuler(engine::Motion::LookRotation(node->forward()));
        t->SetEulerAngles(facing + data->LocalRot);
    }
    // Multiplied per axis and applied last, so it builds on a reset scale: after a reset, a factor
    // of 2 gives 2, while an unreset 0.5 becomes 1. The offset above was computed earlier and does
    // not include it.
    t->SetLocalScale(t->localScale() * data->ScaleFactor);

    // A prop without ActorCtrl can still be animated through an animator found among its children.
    engine::Animator* animator = actor ? actor->Animator() : object->GetComponentInChildren<engine::Animator>(true);
    if (!data->AniStateName.empty() && animator && _graph) {
        _clipPlayable = PlayableUtilities::CreateAniClip(*_graph, animator, data->AniStateName);
        _output = &_graph->CreateOutput(data->AniStateName, animator);
        _output->SetSourcePlayable(_clipPlayable);
        // Only this track moves the actor's animation while it plays.
        animator->SetGraphTimeManual(true);
        _graph->Play();
    }
}

void YarvPlayActorOnNodeMixer::OnMixerUpdate(const engine::FrameData&, engine::Object*) {
    // The time is set, not advanced, so a jump backwards works too: a clip at 1.5 puts the
    // animation at 1.5. Without an animation state _clipPlayable is invalid and nothing happens.
    if (_curClipPlayable.IsValid() && _clipPlayable.IsValid()) _clipPlayable.SetTime(_curClipPlayable.GetTime());
}

void YarvPlayActorOnNodeMixer::OnLeaveClip(engine::Playable) {
    _curClipPlayable = engine::Playable();
    engine::SceneObject* object = spawned();
    // Done before the test for a missing object, so the index is given up even when the actor has
    // already gone.
    if (_published && timelineCtrl) UnpublishDynamicActor(timelineCtrl, _publishedIdx, object);
    _published = false;
    _publishedIdx = -1;
    if (!object) {
        _res = nullptr;
        return;
    }
    // Layer and scale are put back while the actor is still held; after Release it is no longer
    // this mixer's to change.
    if (_srcLayer) {
        YarvGame::Actor::ActorCtrl::SetActorLayer(object, *_srcLayer);
        _srcLayer.reset();
    }
    object->transform()->SetLocalScale(_originScale);
    _res->Release();
    _res = nullptr;
    if (_graph && _clipPlayable.IsValid()) _graph->DestroyPlayable(_clipPlayable);
    _clipPlayable = engine::Playable();
    if (_graph && _output) _graph->DestroyOutput(*_output);
    _output = nullptr;
    if (_graph) _graph->Stop();
}

void YarvPlayActorOnNodeMixer::OnMixerDestroy() {
    // This graph is the mixer's own, separate from the one passed to CreateTrackMixer, so it has
    // to be destroyed here.
    if (_graph && _graph->IsValid()) _graph->Destroy();
}

engine::Playable YarvPlayActorOnNodeTrack::CreateTrackMixer(engine::PlayableGraph& graph, engine::SceneObject*,
                                                            int inputCount) const {
    // The callback is empty because the settings are in the clips' data, and the track has none to
    // hand over.
    return CreateMixer<YarvPlayActorOnNodeMixer>(graph, inputCount, [](YarvPlayActorOnNodeMixer&) {});
}

void RegisterPlayActorTracks(engine::TimelineTypeRegistry& types) {
    using D = engine::PlayableBehaviour;
    using P = YarvPlayActorOnNodeData;
    types.AddTrack<YarvPlayActorOnNodeTrack>("YarvPlayActorOnNodeTrack");
    types.AddClip<YarvPlayActorOnNodeClip>("YarvPlayActorOnNodeClip");
    // The names are plain strings and do not follow a renamed member; a new data member needs its
    // own Field call to be known to the registry.
    types.AddBehaviour<P>("YarvPlayActorOnNodeData")
        .Field("Prefab", &P::Prefab)
        .Field("Layer", &P::Layer)
        .Field("TargetSelect", RecordOf<D>(&P::TargetSelect, TargetSelectMembers()))
        .Field("UseActorAsNode", &P::UseActorAsNode)
        .Field("PositionNode", &P::PositionNode)
        .Field("LocalPos", &P::LocalPos)
        .Field("LocalRot", &P::LocalRot)
        .Field("FollowNode", &P::FollowNode)
        .Field("IsResetScale", &P::IsResetScale)
        .Field("ScaleFactor", &P::ScaleFactor)
        .Field("AniStateName", &P::AniStateName)
        .Field("DynamicActorIdx", &P::DynamicActorIdx);
}

}  // namespace YarvTimeline
