/*
 * Holds five kinds of track that change something about a selected actor or object for a while and
 * then put it back: a node's local position, an object's parent, an actor's place and visibility,
 * its scale, and the weight of its head look. The mixers share one pattern, recording the original
 * value before the first write and restoring it at the end. The node and parent tracks do this per
 * clip, in the enter and leave calls. The other three record once for the track, blend or scale
 * from that value on update and restore it when the mixer is destroyed.
 */
#include "tracks/effect/PlacementTracks.h"

#include "actor/animation/lookat/FastIKLook.h"
#include "engine/common/Rotation.h"
#include "engine/maths/FloatCompare.h"
#include "engine/timeline/TimelineTypes.h"
#include "timeline/env/Interfaces.h"
#include "timeline/player/TMLDebug.h"
#include "timeline/player/YarvTimelineCtrl.h"
#include "timeline/player/YarvTimelineUtils.h"
#include "tracks/core/TrackShared.h"

namespace YarvTimeline {

// ---- actor node position ----

engine::Playable ActorNodePosClip::CreatePlayable(engine::PlayableGraph& graph, engine::SceneObject*) const {
    return CreateDataPlayable<ActorNodePosData>(graph, *this);
}

void ActorNodePosMixer::OnEnterClip(engine::Playable clip) {
    const auto* data = clip.GetBehaviourAs<ActorNodePosData>();
    if (!data) return;
    IActor* actor = YarvTimelineUtils::GetActor(data->Target, timelineCtrl);
    engine::SceneObject* node = actor ? actor->GetRoot(data->Node) : nullptr;
    // Stored even when null, so that a clip whose node is not found does not leave the previous
    // clip's node to be changed by OnLeaveClip.
    _node = engine::Handle<engine::SceneObject>(node);
    if (!node) return;
    // Must be read before the next line overwrites it, as this is the value OnLeaveClip writes
    // back. Both are local positions, so the node still follows its parent during the clip.
    _prevPos = node->transform()->localPosition();
    node->transform()->SetLocalPosition(data->Pos);
}

void ActorNodePosMixer::OnLeaveClip(engine::Playable) {
    // Uses the remembered node and does not select again, so the node restored is the one that was
    // changed even if the selection would now find another.
    if (engine::SceneObject* node = _node.Get()) node->transform()->SetLocalPosition(_prevPos);
}

engine::Playable ActorNodePosTrack::CreateTrackMixer(engine::PlayableGraph& graph, engine::SceneObject*,
                                                     int inputCount) const {
    return CreateMixer<ActorNodePosMixer>(graph, inputCount, [](ActorNodePosMixer&) {});
}

// ---- change parent node ----

engine::Playable YarvChangeParentNodeClip::CreatePlayable(engine::PlayableGraph& graph, engine::SceneObject*) const {
    engine::Playable playable = CreateDataPlayable<YarvChangeParentNodeData>(graph, *this);
    // An exposed reference can be resolved only against the graph, which the mixer's clip
    // callbacks are not given. The result is therefore kept in the data for OnEnterClip.
    if (auto* data = playable.GetBehaviourAs<YarvChangeParentNodeData>())
        data->resolvedParent = engine::Handle<engine::Transform>(data->parent.Resolve(graph));
    return playable;
}

void YarvChangeParentNodeMixer::OnEnterClip(engine::Playable clip) {
    const auto* data = clip.GetBehaviourAs<YarvChangeParentNodeData>();
    engine::SceneObject* object = data ? YarvTimelineUtils::GetTarget(data->targetSelect, timelineCtrl) : nullptr;
    if (!object) return;
    engine::Transform* t = object->transform();
    // The pose is recorded in world space, so it can be restored whatever happens to either parent
    // during the clip.
    originalPosition = t->position();
    originalRotation = t->rotation();
    originalParent = engine::Handle<engine::Transform>(t->parent());
    // Set before the parent is checked. Without a new parent the object is not moved at entry, but
    // OnLeaveClip still puts it back to the pose it had here.
    recorded_ = true;
    engine::Transform* parent = data->resolvedParent.Get();
    if (!parent) return;
    t->SetParent(parent, true);
    // Clears the offset from the new parent, so the object sits exactly on it and turned like it,
    // whatever its pose was before.
    t->SetLocalPosition(glm::vec3(0.0f));
    t->SetLocalRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
}

void YarvChangeParentNodeMixer::OnLeaveClip(engine::Playable clip) {
    const auto* data = clip.GetBehaviourAs<YarvChangeParentNodeData>();
    // The target is selected again from the clip's data, so the selection has to give the same
    // object as at entry for the recorded pose to fit it.
    engine::SceneObject* object = data ? YarvTimelineUtils::GetTarget(data->targetSelect, timelineCtrl) : nullptr;
    if (!object || !recorded_) return;
    engine::Transform* t = object->transform();
    // The parent goes back first and the world pose after it, so the final pose is the recorded
    // one even if the original parent has moved since. If there was no parent, or it has gone,
    // null is passed.
    t->SetParent(originalParent.Get(), true);
    t->SetPosition(originalPosition);
    t->SetRotation(originalRotation);
}

engine::Playable YarvChangeParentNodeTrack::CreateTrackMixer(engine::PlayableGraph& graph, engine::SceneObject*,
                                                             int inputCount) const {
    return CreateMixer<YarvChangeParentNodeMixer>(graph, inputCount, [](YarvChangeParentNodeMixer&) {});
}

// ---- theater actor ----

engine::Playable YarvTheaterActorClip::CreatePlayable(engine::PlayableGraph& graph, engine::SceneObject*) const {
    engine::Playable playable = CreateDataPlayable<YarvTheaterActorData>(graph, *this);
    // Gives Capture and OnLeaveClip a way back to the authored data. It is a plain pointer, so the
    // clip must outlive the playable.
    if (auto* data = playable.GetBehaviourAs<YarvTheaterActorData>()) data->clip = this;
    return playable;
}

// Null when the clip's template is missing or of another type, so callers check it. The const is
// cast away because the data holds its clip as const, while an edited pose has to be written into
// the template.
YarvTheaterActorData* YarvTheaterActorClip::Template() const {
    return const_cast<YarvTheaterActorData*>(dynamic_cast<const YarvTheaterActorData*>(templateData.get()));
}

// Fetches the actor through its handle and logs a warning on each call that finds none, so callers
// just return on null.
engine::SceneObject* YarvTheaterActorMixer::Valid() {
    engine::SceneObject* actor = actor_.Get();
    if (!actor) TMLDebug::LogWarning(timelineCtrl, "目标选择失败，请检查按现有配置，能否找得到目标");
    return actor;
}

void YarvTheaterActorMixer::OnInit() {
    actor_ = engine::Handle<engine::SceneObject>(YarvTimelineUtils::GetTarget(targetSelect, timelineCtrl));
    engine::SceneObject* actor = Valid();
    if (!actor) return;
    // This pose is more than a backup: the position also takes whatever share of the blend the
    // clips leave free in OnMixerUpdate. The active flag is the actor's own, not that of its
    // parents.
    oriPos = actor->transform()->position();
    oriRot = actor->transform()->eulerAngles();
    oriValue = actor->activeSelf();
}

void YarvTheaterActorMixer::OnEnterClip(engine::Playable clip) {
    engine::SceneObject* actor = Valid();
    const auto* data = clip.GetBehaviourAs<YarvTheaterActorData>();
    // Rotation is applied once at clip entry, and only when the clip asks for it. Unlike the
    // position it is not blended by weight.
    if (!actor || !data || !data->rotCtrl) return;
    const glm::quat rotation = engine::EulerToQuat(data->actorRotation);
    actor->transform()->SetLocalRotation(rotation);
    if (engine::Transform* node = selectNode.Get()) node->SetLocalRotation(rotation);
}

// Writes the actor's present world pose into two places: the playing data, which OnMixerUpdate
// blends from, and the authored template, which stays when the playable is gone.
void YarvTheaterActorMixer::Capture(YarvTheaterActorData& data, engine::SceneObject* actor) {
    const glm::vec3 pos = actor->transform()->position();
    const glm::vec3 rot = actor->transform()->eulerAngles();
    data.actorPos = pos;
    data.actorRotation = rot;
    if (YarvTheaterActorData* authored = data.clip ? data.clip->Template() : nullptr) {
        authored->actorPos = pos;
        authored->actorRotation = rot;
    }
}

void YarvTheaterActorMixer::OnMixerUpdate(const engine::FrameData&, engine::Object*) {
    engine::SceneObject* actor = Valid();
    if (!actor) return;
    const int count = MixerPlayable.GetInputCount();
    // A clip in editing mode at full weight reverses the flow: the actor's pose is read into the
    // clip, and the return skips the blend. Otherwise the position just set on the actor would be
    // overwritten by the stored one.
    for (int i = 0; i < count; ++i) {
        auto* data = MixerPlayable.GetInput(i).GetBehaviourAs<YarvTheaterActorData>();
        if (data && data->clipEditor && engine::Approximately(MixerPlayable.GetInputWeight(i), 1.0f)) {
            Capture(*data, actor);
            return;
        }
    }
    float total = 0.0f;
    glm::vec3 position(0.0f);
    for (int i = 0; i < count; ++i) {
        const float w = MixerPlayable.GetInputWeight(i);
        total += w;
        if (const auto* data = MixerPlayable.GetInput(i).GetBehaviourAs<YarvTheaterActorData>())
            position += w * data->actorPos;
    }
    // The weight not used by clips goes to the starting position. With a start x of 10 and one
    // clip at x 20 and weight 0.25, the result is 5 + 7.5 = 12.5. At a total weight of 1 the start
    // has no influence.
    position += oriPos * (1.0f - total);
    actor->transform()->SetPosition(position);
    if (engine::Transform* node = selectNode.Get()) node->SetPosition(position);
    // An actor that was inactive at the start is shown only while clips have weight; one that was
    // active stays visible throughout.
    actor->SetActive(oriValue || !engine::Approximately(total, 0.0f));
}

void YarvTheaterActorMixer::OnLeaveClip(engine::Playable clip) {
    engine::SceneObject* actor = Valid();
    if (!actor) return;
    if (auto* data = clip.GetBehaviourAs<YarvTheaterActorData>(); data && data->clipEditor) {
        Capture(*data, actor);
        // The edited pose replaces the recorded one, so the blend remainder and the final restore
        // in OnMixerDestroy use it from now on.
        oriPos = data->actorPos;
        oriRot = data->actorRotation;
        // Editing mode is ended in both the playing data and the template. A flag left in the
        // playing data would make the next full-weight update capture again.
        data->clipEditor = false;
        if (YarvTheaterActorData* authored = data->clip ? data->clip->Template() : nullptr)
            authored->clipEditor = false;
    }
    actor->SetActive(oriValue);
}

void YarvTheaterActorMixer::OnMixerDestroy() {
    engine::SceneObject* actor = Valid();
    if (!actor) return;
    const glm::quat rotation = engine::EulerToQuat(oriRot);
    // Position and rotation are restored in world space, and the selected node, when there is one,
    // gets the same pose as the actor.
    actor->transform()->SetPosition(oriPos);
    actor->transform()->SetRotation(rotation);
    actor->SetActive(oriValue);
    if (engine::Transform* node = selectNode.Get()) {
        node->SetPosition(oriPos);
        node->SetRotation(rotation);
    }
}

engine::Playable YarvTheaterActorTrack::CreateTrackMixer(engine::PlayableGraph& graph, engine::SceneObject*,
                                                         int inputCount) const {
    return CreateMixer<YarvTheaterActorMixer>(graph, inputCount, [&](YarvTheaterActorMixer& m) {
        m.targetSelect = targetSelect;
        m.selectNode = engine::Handle<engine::Transform>(selectNode.Resolve(graph));
    });
}

// ---- transform scale ----

float YarvTransScaleData::ReadTargetScale(const YarvTimelineCtrl* ctrl) const {
    // A data set that still asks for the editor's scale is reported, but the stored target is
    // returned all the same.
    if (UseEditorScale) TMLDebug::LogError(ctrl, "模型缩放轨道传入数据错误");
    return TargetScale;
}

engine::Playable YarvTransScaleClip::CreatePlayable(engine::PlayableGraph& graph, engine::SceneObject*) const {
    return CreateDataPlayable<YarvTransScaleData>(graph, *this);
}

void YarvTransScaleMixer::OnFirstFrame(engine::Playable, const engine::FrameData&, engine::Object*) {
    engine::SceneObject* object = YarvTimelineUtils::GetTarget(targetSelect, timelineCtrl);
    actor = engine::Handle<engine::SceneObject>(object);
    if (!object) {
        TMLDebug::LogError(timelineCtrl, "目标选择不正确！");
        return;
    }
    // The scales in the clips are factors on this value, so it must be read before the first
    // update changes the object.
    rawScale = object->transform()->localScale();
    if (const std::vector<engine::Playable>* all = allPlayables())
        for (engine::Playable p : *all)
            if (auto* data = p.GetBehaviourAs<YarvTransScaleData>()) {
                // The two spellings are separate fields: OriginalScale and TargetScale are the
                // authored values, Originalscale and Targetscale the ones OnMixerUpdate plays
                // from. Data that is not filled here would play with whatever the latter held
                // before.
                data->Originalscale = data->OriginalScale;
                data->Targetscale = data->ReadTargetScale(timelineCtrl);
            }
}

void YarvTransScaleMixer::OnMixerUpdate(const engine::FrameData&, engine::Object*) {
    engine::SceneObject* object = actor.Get();
    // Without a current clip nothing is written, so the object keeps its last scale until another
    // clip takes over or the mixer is destroyed.
    if (!object || cur_playable.IsNull()) return;
    const auto* data = cur_playable.GetBehaviourAs<YarvTransScaleData>();
    if (!data) return;
    const int count = MixerPlayable.GetInputCount();
    for (int i = 0; i < count; ++i) {
        // Weights are stored by input index, so the current playable has to be found among the
        // inputs first. Only this clip counts; the scales of overlapping clips are not mixed.
        if (MixerPlayable.GetInput(i) != cur_playable) continue;
        const float w = glm::clamp(MixerPlayable.GetInputWeight(i), 0.0f, 1.0f);
        // The clip's weight drives the change. From 1 to 2 at weight 0.5 the factor is 1.5, and an
        // object with a raw scale of 2 on each axis gets 3. The clamp keeps the factor between the
        // two ends.
        curScale_ = data->Originalscale + w * (data->Targetscale - data->Originalscale);
        object->transform()->SetLocalScale(curScale_ * rawScale);
        return;
    }
}

void YarvTransScaleMixer::OnMixerDestroy() {
    engine::SceneObject* object = actor.Get();
    // A mixer destroyed before its first frame has no actor set by OnFirstFrame, so a raw scale
    // that was never read is not written. Without inputs OnMixerUpdate cannot have changed the
    // scale.
    if (object && MixerPlayable.GetInputCount() > 0) object->transform()->SetLocalScale(rawScale);
}

engine::Playable YarvTransScaleTrack::CreateTrackMixer(engine::PlayableGraph& graph, engine::SceneObject*,
                                                       int inputCount) const {
    return CreateMixer<YarvTransScaleMixer>(graph, inputCount,
                                            [&](YarvTransScaleMixer& m) { m.targetSelect = targetSelect; });
}

// ---- head-look weight ----

engine::Playable YarvFastIKLookControlClip::CreatePlayable(engine::PlayableGraph& graph, engine::SceneObject*) const {
    return CreateDataPlayable<YarvFastIKLookControlData>(graph, *this);
}

YarvGame::Runtime::FastIKLook* YarvFastIKLookControlMixer::binding() const { return m_TrackBinding.Get(); }

void YarvFastIKLookControlMixer::OnInit() {
    engine::SceneObject* object = YarvTimelineUtils::GetTarget(targetSelect, timelineCtrl);
    target = engine::Handle<engine::Transform>(object ? object->transform() : nullptr);
    auto* look = object ? object->GetComponentInChildren<YarvGame::Runtime::FastIKLook>(true) : nullptr;
    m_TrackBinding = engine::Handle<YarvGame::Runtime::FastIKLook>(look);
    // Recorded before OnUpdate writes to it. It serves both as the share for unused clip weight
    // and as the value restored in OnDestroy.
    if (look) originWeight = look->weight;
}

void YarvFastIKLookControlMixer::OnUpdate(const engine::FrameData&, engine::Object*) {
    YarvGame::Runtime::FastIKLook* look = m_TrackBinding.Get();
    if (!look || !target) return;
    float weighted = 0.0f;
    float total = 0.0f;
    const int count = MixerPlayable.GetInputCount();
    for (int i = 0; i < count; ++i) {
        const float w = MixerPlayable.GetInputWeight(i);
        total += w;
        if (const auto* data = MixerPlayable.GetInput(i).GetBehaviourAs<YarvFastIKLookControlData>())
            weighted += w * data->weight;
    }
    // Unused clip weight falls to the original value, so the look fades smoothly in and out of a
    // clip. With an original of 1 and a clip value of 0 at input weight 0.75, the result is 0.25.
    // With no clip active the original is written back.
    look->weight = weighted + (1.0f - total) * originWeight;
}

void YarvFastIKLookControlMixer::OnDestroy() {
    if (YarvGame::Runtime::FastIKLook* look = m_TrackBinding.Get()) look->weight = originWeight;
}

engine::Playable YarvFastIKLookControlTrack::CreateTrackMixer(engine::PlayableGraph& graph, engine::SceneObject*,
                                                              int inputCount) const {
    // The track's target is a selection and goes to the mixer's targetSelect. The mixer's own
    // target is the transform that OnInit finds from it.
    return CreateMixer<YarvFastIKLookControlMixer>(graph, inputCount,
                                                   [&](YarvFastIKLookControlMixer& m) { m.targetSelect = target; });
}

// ---- reading ----

namespace {

// Reads just the name of a transform reference. The track or clip resolves that name against the
// graph when its playable is created.
engine::fields::MemberSetter<engine::ExposedReference<engine::Transform>> Reference() {
    return engine::fields::MemberSetter<engine::ExposedReference<engine::Transform>>(
        engine::fields::Value(&engine::ExposedReference<engine::Transform>::exposedName));
}

}  // namespace

// Only authored values are registered as fields. Those filled at run time, such as resolvedParent,
// the theater data's clip pointer and the lower-case scale pair, are left out because
// CreatePlayable or the mixer sets them.
void RegisterPlacementTracks(engine::TimelineTypeRegistry& types) {
    using B = engine::PlayableBehaviour;
    using T = engine::TrackAsset;
    types.AddTrack<ActorNodePosTrack>("ActorNodePosTrack");
    types.AddClip<ActorNodePosClip>("ActorNodePosClip");
    types.AddBehaviour<ActorNodePosData>("ActorNodePosData")
        .Field("Target", RecordOf<B>(&ActorNodePosData::Target, TargetSelectMembers()))
        .Field("Node", &ActorNodePosData::Node)
        .Field("Pos", &ActorNodePosData::Pos);

    using P = YarvChangeParentNodeData;
    types.AddTrack<YarvChangeParentNodeTrack>("YarvChangeParentNodeTrack");
    types.AddClip<YarvChangeParentNodeClip>("YarvChangeParentNodeClip");
    types.AddBehaviour<P>("YarvChangeParentNodeData")
        .Field("targetSelect", RecordOf<B>(&P::targetSelect, TargetSelectMembers()))
        .Field("parent", FieldOf<B>(&P::parent, Reference()));

    using A = YarvTheaterActorData;
    types.AddTrack<YarvTheaterActorTrack>("YarvTheaterActorTrack")
        .Field("targetSelect", RecordOf<T>(&YarvTheaterActorTrack::targetSelect, TargetSelectMembers()))
        .Field("selectNode", FieldOf<T>(&YarvTheaterActorTrack::selectNode, Reference()));
    types.AddClip<YarvTheaterActorClip>("YarvTheaterActorClip");
    types.AddBehaviour<A>("YarvTheaterActorData")
        .Field("actorPos", &A::actorPos)
        .Field("actorRotation", &A::actorRotation)
        .Field("rotCtrl", &A::rotCtrl)
        .Field("clipEditor", &A::clipEditor);

    using S = YarvTransScaleData;
    types.AddTrack<YarvTransScaleTrack>("YarvTransScaleTrack")
        .Field("targetSelect", RecordOf<T>(&YarvTransScaleTrack::targetSelect, TargetSelectMembers()));
    types.AddClip<YarvTransScaleClip>("YarvTransScaleClip");
    types.AddBehaviour<S>("YarvTransScaleData")
        .Field("UseEditorScale", &S::UseEditorScale)
        .Field("OriginalScale", &S::OriginalScale)
        .Field("TargetScale", &S::TargetScale);

    types.AddTrack<YarvFastIKLookControlTrack>("YarvFastIKLookControlTrack")
        .Field("target", RecordOf<T>(&YarvFastIKLookControlTrack::target, TargetSelectMembers()));
    types.AddClip<YarvFastIKLookControlClip>("YarvFastIKLookControlClip");
    types.AddBehaviour<YarvFastIKLookControlData>("YarvFastIKLookControlData")
        .Field("weight", &YarvFastIKLookControlData::weight);
}

}  // namespace YarvTimeline
