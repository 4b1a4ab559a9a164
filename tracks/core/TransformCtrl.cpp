/*
 * Poses one object by blending proxy objects that the clip behaviours place in the world. The
 * mixer's OnInit picks the driven object and records its start pose. OnFirstFrame then hands that
 * object to the clip behaviours, which must happen before a clip's OnEnterClip, because the proxy
 * is built from the pose Init stored. In OnMixerUpdate the weighted behaviours may move their
 * proxies, and the mixer sums the results, giving the start pose whatever weight is left over.
 * Positions and rotations pass between these objects as world values, scale as local scale.
 */
#include "tracks/core/TransformCtrl.h"

#include <cmath>

#include "engine/common/Rotation.h"
#include "engine/core/World.h"
#include "engine/maths/Motion.h"
#include "engine/timeline/TimelineTypes.h"
#include "timeline/player/TMLDebug.h"
#include "timeline/player/TrackMask.h"
#include "timeline/player/YarvTimelineCtrl.h"
#include "timeline/player/YarvTimelineUtils.h"
#include "tracks/core/TransformTween.h"

namespace YarvTimeline {

namespace {

// Null covers both a missing controller and a selector that picks nothing, so callers need a
// single test.
engine::Transform* Picked(const TargetSelect& select, YarvTimelineCtrl* ctrl) {
    engine::SceneObject* picked = ctrl ? YarvTimelineUtils::GetTarget(select, ctrl) : nullptr;
    return picked ? picked->transform() : nullptr;
}

// Yields a pose just for objects the controller knows as actors, and reads it from the actor's own
// scene object. An empty result is passed on to BattleMoveEndPoint, which decides whether it
// needed that pose.
std::optional<MovePose> WorldPoseOf(YarvTimelineCtrl* ctrl, engine::SceneObject* object) {
    IActor* actor = ctrl && object ? ctrl->GetActor(object) : nullptr;
    engine::SceneObject* body = actor ? actor->sceneObject() : nullptr;
    if (!body) return std::nullopt;
    return MovePose{body->transform()->position(), body->transform()->rotation(), actor->forceId()};
}

// A point of the driven object's parent space in the world (the point itself without a parent).
glm::vec3 ThroughParentAsPoint(const engine::Transform* c, const glm::vec3& p) {
    // With an unrotated, unscaled parent at (10, 0, 0), the point (1, 0, 0) becomes (11, 0, 0).
    const engine::Transform* parent = c ? c->parent() : nullptr;
    return parent ? parent->TransformPoint(p) : p;
}

}  // namespace

// ---- data base ----

engine::Transform* YarvTransformCtrlDataBase::Proxy() const {
    // Null until OnEnterClip has built the proxy and again after DestroySceneObject, so callers
    // test the result.
    engine::SceneObject* proxy = go.Get();
    return proxy ? proxy->transform() : nullptr;
}

void YarvTransformCtrlDataBase::Init(engine::Transform* controlled, const TargetSelect&) {
    // Without a driven object the fields keep their defaults: origin, identity rotation and unit
    // scale.
    if (!controlled) return;
    EndPosition = controlled->position();
    EndRotation = controlled->rotation();
    EndScale = controlled->localScale();
}

void YarvTransformCtrlDataBase::OnEnterClip(engine::Playable) {
    // A clip entered again while its proxy is alive keeps that proxy; a second one would leave the
    // first without a handle to destroy it by.
    if (go) return;
    engine::SceneObject* proxy = CreateTrackObject("Dynamic_VirtualGo", timelineCtrl);
    // Starting from the stored pose lets a clip kind set just the channels it cares about. A turn
    // clip, for example, changes the rotation and blends the start position and scale unchanged.
    proxy->transform()->SetPosition(EndPosition);
    proxy->transform()->SetRotation(EndRotation);
    proxy->transform()->SetLocalScale(EndScale);
    go = engine::Handle<engine::SceneObject>(proxy);
}

void YarvTransformCtrlDataBase::DestroySceneObject() {
    if (engine::SceneObject* proxy = go.Get()) engine::Destroy(proxy);
    // The empty handle makes a second call harmless, as when OnMixerDestroy follows OnLeaveClip,
    // and lets the next OnEnterClip build a new proxy.
    go = {};
}

// ---- battle move ----

std::optional<glm::vec3> YarvObjectBattleMoveData::GetEndPos() {
    YarvTimelineCtrl* ctrl = timelineCtrl;
    // Both poses are gathered whatever OffsetType says. A missing controller simply yields two
    // empty poses.
    auto owner = WorldPoseOf(ctrl, ctrl ? ctrl->ownerActor.Get() : nullptr);
    auto target = WorldPoseOf(ctrl, ctrl ? ctrl->targetActor.Get() : nullptr);
    auto end = BattleMoveEndPoint(OffsetType, OffsetPos, owner, target, YarvTimelineCtrl::formation());
    if (end) EndPos = *end;
    return end;
}

void YarvObjectBattleMoveData::OnEnterClip(engine::Playable clip) {
    // The base call comes first because it creates the proxy that is moved next. The end point is
    // worked out once, on entry, so later movement of the owner or target does not shift it; the
    // gradual motion comes from the clip's weight in the mixer.
    YarvTransformCtrlDataBase::OnEnterClip(clip);
    if (auto end = GetEndPos())
        if (engine::Transform* proxy = Proxy()) proxy->SetPosition(*end);
}

// ---- path ----

void YarvObjectPathData::Init(engine::Transform* controlled, const TargetSelect& targetSelect) {
    YarvTransformCtrlDataBase::Init(controlled, targetSelect);
    const TrackMask* mask = controlled ? controlled->sceneObject()->GetComponent<TrackMask>() : nullptr;
    // Read once per Init, so a mask changed during playback has no effect on clips already
    // initialised.
    ignoredByMask = mask && mask->Has(TrackMaskEnum::Path);
}

void YarvObjectPathData::OnEnterClip(engine::Playable clip) {
    YarvTransformCtrlDataBase::OnEnterClip(clip);
    // Here controlledTransform is this clip's proxy, not the driven object as in
    // YarvObjectTransitionData. The path must move the proxy, or it would bypass the blend.
    controlledTransform = engine::Handle<engine::Transform>(Proxy());
    if (controlledTransform) {
        // The clip's own space field overrides the one inside spaceSelect, so it has to be copied
        // before SetRootSpace reads the selector. The transform handed over is the path's, not the
        // proxy's.
        spaceSelect.space = space;
        if (engine::CameraPath* p = path.Get())
            YarvTimelineUtils::SetRootSpace(p->transform(), spaceSelect, timelineCtrl, syncPosition, syncRotation);
    }
    initted = true;
}

void YarvObjectPathData::OnMixerProcessFrame(engine::Playable) {
    engine::Transform* proxy = controlledTransform.Get();
    engine::CameraPath* p = path.Get();
    // A masked object or a missing path leaves the proxy at the start pose. The clip still takes
    // part in the blend with its full weight, so it pulls the object toward that pose rather than
    // dropping out.
    if (!proxy || ignoredByMask || !p) return;
    float u = 0;
    // Whatever unit position is given in, it is brought to a normalized value first, so the two
    // evaluations below share one unit. Position is read afresh on each call, and changing it is
    // what moves the proxy along the path.
    switch (positionUnits) {
        case PositionUnits::PathUnits: u = p->FromPathNativeUnits(position, PositionUnits::Normalized); break;
        case PositionUnits::Distance: {
            const float length = p->PathLength();
            // A position of 5 on a path of length 20 gives 0.25. A path of zero length gives 0
            // instead of dividing by zero.
            u = length > 0 ? position / length : 0;
            break;
        }
        case PositionUnits::Normalized: u = position; break;
    }
    proxy->SetPosition(p->EvaluatePositionAtUnit(u, PositionUnits::Normalized));
    // With controlRotation off the proxy keeps the start rotation it got on entry.
    if (controlRotation) proxy->SetRotation(p->EvaluateOrientationAtUnit(u, PositionUnits::Normalized));
}

// The clip asset holds the path as a string, while the behaviour needs a live component, so the
// lookup happens once the graph exists. An object that is missing, or has no CameraPath, leaves an
// empty handle, which OnEnterClip and OnMixerProcessFrame both test for.
engine::Playable YarvObjectPathClip::CreatePlayable(engine::PlayableGraph& graph, engine::SceneObject* owner) const {
    engine::Playable playable = YarvTransformCtrlClipBase::CreatePlayable(graph, owner);
    if (auto* data = playable.GetBehaviourAs<YarvObjectPathData>()) {
        engine::SceneObject* object = ResolveReference(graph, path);
        data->path = engine::Handle<engine::CameraPath>(object ? object->GetComponent<engine::CameraPath>() : nullptr);
    }
    return playable;
}

// ---- transition ----

engine::Transform* TransitionParam::GetTarget(YarvTimelineCtrl* player) {
    // A failed pick is not remembered: the handle stays empty and the selector is asked again on
    // the next call, so a followed target that turns up later is still found.
    if (engine::Transform* kept = targetTrans.Get()) return kept;
    targetTrans = engine::Handle<engine::Transform>(Picked(followTarget, player));
    return targetTrans.Get();
}

// Returns a world position. Absolute and BaseOnSelf work in the parent's space and are converted;
// BaseOnTarget adds Value along the world axes, whichever way the target faces.
glm::vec3 YarvObjectTransitionData::GetEndPos() {
    engine::Transform* c = controlledTransform.Get();
    TransitionParam& p = TransitionPos;
    switch (p.transitionType) {
        case TransitionType::Absolute: return ThroughParentAsPoint(c, p.Value);
        case TransitionType::BaseOnSelf:
            // The base is the object's local position at the time of the call, not the recorded
            // start pose, so a clip entered after another builds on what the mixer last wrote.
            // Local (1, 0, 0) with Value (0, 0, 2) gives (1, 0, 2) in the parent's space.
            return ThroughParentAsPoint(c, (c ? c->localPosition() : glm::vec3(0)) + p.Value);
        case TransitionType::BaseOnTarget:
            if (engine::Transform* t = p.GetTarget(timelineCtrl)) return t->position() + p.Value;
            TMLDebug::LogError(timelineCtrl, "[YarvObjectTransitionClip] 未找到位置的跟随目标");
            return glm::vec3(0.0f);
    }
    return glm::vec3(0.0f);
}

// Angles are added as Euler triples and become a quaternion at the very end. If the target is
// missing, the triple stays zero and the result is the identity rotation.
glm::quat YarvObjectTransitionData::GetEndRot() {
    engine::Transform* c = controlledTransform.Get();
    TransitionParam& p = TransitionRot;
    glm::vec3 e(0.0f);
    switch (p.transitionType) {
        case TransitionType::Absolute: e = p.Value; break;
        case TransitionType::BaseOnSelf: e = (c ? c->eulerAngles() : glm::vec3(0)) + p.Value; break;
        case TransitionType::BaseOnTarget:
            if (engine::Transform* t = p.GetTarget(timelineCtrl))
                e = t->eulerAngles() + p.Value;
            else
                TMLDebug::LogError(timelineCtrl, "[YarvObjectTransitionClip] 未找到旋转的跟随目标");
            break;
    }
    // Authored against the parent's axes: the angles turn with the parent as a direction would.
    if (const engine::Transform* parent = c ? c->parent() : nullptr) e = parent->TransformDirection(e);
    return engine::EulerToQuat(e);
}

// Value is added to the base scale, not multiplied: a local scale of 1 with a Value of 0.5 gives
// 1.5, and a Value of 0 leaves the base as it is.
glm::vec3 YarvObjectTransitionData::GetEndScale() {
    engine::Transform* c = controlledTransform.Get();
    TransitionParam& p = TransitionScale;
    switch (p.transitionType) {
        case TransitionType::Absolute: return p.Value;
        case TransitionType::BaseOnSelf: return (c ? c->localScale() : glm::vec3(1)) + p.Value;
        case TransitionType::BaseOnTarget:
            if (engine::Transform* t = p.GetTarget(timelineCtrl)) return t->lossyScale() + p.Value;
            TMLDebug::LogError(timelineCtrl, "[YarvObjectTransitionClip] 未找到缩放的跟随目标");
            return glm::vec3(1.0f);
    }
    return glm::vec3(1.0f);
}

void YarvObjectTransitionData::Init(engine::Transform* controlled, const TargetSelect& targetSelect) {
    YarvTransformCtrlDataBase::Init(controlled, targetSelect);
    // The base class copies just the pose, but the GetEnd methods need the live object and its
    // parent.
    controlledTransform = engine::Handle<engine::Transform>(controlled);
}

void YarvObjectTransitionData::OnEnterClip(engine::Playable clip) {
    YarvTransformCtrlDataBase::OnEnterClip(clip);
    engine::Transform* proxy = Proxy();
    if (!proxy) return;
    // The proxy jumps straight to the end pose; the visible transition comes from the clip's
    // weight. With a start x of 0 and an end x of 10, a weight of 0.3 puts the object at 3.
    proxy->SetPosition(GetEndPos());
    proxy->SetRotation(GetEndRot());
    proxy->SetLocalScale(GetEndScale());
}

void YarvObjectTransitionData::OnMixerProcessFrame(engine::Playable) {
    engine::Transform* proxy = Proxy();
    if (!proxy) return;
    // Channels that are not following keep the pose set on entry. If a followed target cannot be
    // found, its channel is skipped and the proxy holds its last value.
    auto following = [&](TransitionParam& p) -> engine::Transform* {
        return p.IsBaseOnTarget() && p.isFollow ? p.GetTarget(timelineCtrl) : nullptr;
    };
    if (engine::Transform* t = following(TransitionPos)) proxy->SetPosition(t->position() + TransitionPos.Value);
    if (engine::Transform* t = following(TransitionRot)) proxy->SetEulerAngles(t->eulerAngles() + TransitionRot.Value);
    if (engine::Transform* t = following(TransitionScale))
        proxy->SetLocalScale(t->lossyScale() + TransitionScale.Value);
}

// ---- turn to ----

void YarvObjectTurnToData::InitTargetSelect(const TargetSelect& operatorSelect) {
    // The operator comes from the track's selector, which the mixer passes through Init, so it is
    // picked the same way as the driven object. The target comes from the clip's own selector.
    m_operatorTransform = engine::Handle<engine::Transform>(Picked(operatorSelect, timelineCtrl));
    m_targetTransform = engine::Handle<engine::Transform>(Picked(targetObject, timelineCtrl));
}

bool YarvObjectTurnToData::GetRotation() {
    engine::Transform* op = m_operatorTransform.Get();
    engine::Transform* target = m_targetTransform.Get();
    if (!op || !target) return false;
    // The direction runs from operator to target: an operator at (1, 0, 0) and a target at (1, 0,
    // 5) give (0, 0, 5).
    m_kTargetRotation = engine::Motion::LookRotation(target->position() - op->position());
    return true;
}

void YarvObjectTurnToData::Init(engine::Transform* controlled, const TargetSelect& targetSelect) {
    YarvTransformCtrlDataBase::Init(controlled, targetSelect);
    InitTargetSelect(targetSelect);
    // The facing is fixed on the first frame, even for clips that start much later, so movement
    // after that does not change it. The flag remembers a failed pick, and OnEnterClip then leaves
    // the start rotation in place.
    hasRotation_ = GetRotation();
}

void YarvObjectTurnToData::OnEnterClip(engine::Playable clip) {
    YarvTransformCtrlDataBase::OnEnterClip(clip);
    if (engine::Transform* proxy = Proxy(); proxy && hasRotation_) proxy->SetRotation(m_kTargetRotation);
}

// ---- mixer ----

void YarvTransformCtrlMixer::OnInit() {
    engine::Transform* controlled = Picked(targetSelect, timelineCtrl);
    controlledTransform = engine::Handle<engine::Transform>(controlled);
    if (!controlled) {
        TMLDebug::LogError(timelineCtrl, kTargetSelectFailed);
        return;
    }
    // A repeated OnInit must not record again, since the object may already carry a blended pose
    // and the true start pose would be lost.
    if (oriSceneObject) return;
    engine::SceneObject* ori = engine::SceneObject::Create("Dynamic_DefaultVirtualGo");
    ori->SetHideFlags(engine::HideFlags::DontSave);
    ori->transform()->SetPosition(controlled->position());
    ori->transform()->SetRotation(controlled->rotation());
    ori->transform()->SetLocalScale(controlled->localScale());
    // As a child of the controller, the recorded pose moves along with it, and OnMixerUpdate reads
    // that pose anew each time.
    if (timelineCtrl) ori->transform()->SetParent(timelineCtrl->transform(), true);
    oriSceneObject = engine::Handle<engine::SceneObject>(ori);
}

void YarvTransformCtrlMixer::OnFirstFrame(engine::Playable, const engine::FrameData&, engine::Object*) {
    engine::Transform* controlled = controlledTransform.Get();
    if (!controlled) {
        TMLDebug::LogError(timelineCtrl, kTargetSelectFailed);
        return;
    }
    // Initialises the behaviours of clips that are not yet playing too, so that they store the
    // pose from before this mixer's first blend.
    if (const auto* all = allPlayables())
        for (const engine::Playable& p : *all)
            if (auto* data = p.GetBehaviourAs<YarvTransformCtrlDataBase>()) data->Init(controlled, targetSelect);
}

void YarvTransformCtrlMixer::OnEnterClip(engine::Playable clip) {
    if (!controlledTransform) return;
    if (auto* data = clip.GetBehaviourAs<YarvTransformCtrlDataBase>()) data->OnEnterClip(clip);
}

void YarvTransformCtrlMixer::OnMixerUpdate(const engine::FrameData&, engine::Object*) {
    // Returning before any write leaves the object at the last blended pose during a pause.
    if (IsPaused) return;
    engine::Transform* controlled = controlledTransform.Get();
    engine::SceneObject* ori = oriSceneObject.Get();
    if (!controlled || !ori) {
        TMLDebug::LogError(timelineCtrl, kTargetSelectFailed);
        return;
    }
    // The base is the recorded pose, not the driven object's current one, which already holds the
    // previous blend and would make the result drift from frame to frame.
    const glm::vec3 s = ori->transform()->position();
    const glm::vec3 l = ori->transform()->localScale();
    const glm::quat o = ori->transform()->rotation();
    glm::vec3 position(0.0f);
    // The sum starts from an all-zero quaternion; the identity would add a rotation that no clip
    // asked for.
    glm::quat rotation(0, 0, 0, 0);
    glm::vec3 scale(0.0f);
    float total = 0;
    const int count = MixerPlayable.GetInputCount();
    for (int i = 0; i < count; ++i) {
        const float w = MixerPlayable.GetInputWeight(i);
        total += w;
        if (w == 0) continue;
        engine::Playable clip = MixerPlayable.GetInput(i);
        auto* data = clip.GetBehaviourAs<YarvTransformCtrlDataBase>();
        engine::SceneObject* proxy = data ? data->go.Get() : nullptr;
        // Must run before the proxy's pose is read below, or the blend would lag one update behind
        // a moving path or followed target.
        if (data) data->OnMixerProcessFrame(clip);
        // An input without a proxy counts as the start pose, so its weight still holds the object
        // there.
        const engine::Transform* t = proxy ? proxy->transform() : ori->transform();
        // Each rotation on the start pose's side, so that q and -q add up instead of cancelling.
        glm::quat r = t->rotation();
        if (glm::dot(r, o) < 0) r = -r;
        position += w * t->position();
        rotation = AddQuaternion(rotation, ScaleQuaternion(r, w));
        scale += w * t->localScale();
    }
    // The unused weight goes to the start pose. With a start x of 2 and one clip at x 10 weighted
    // 0.25, this gives 2.5 + 2 * 0.75 = 4. Weights adding up to more than 1 make the start share
    // negative.
    controlled->SetPosition(position + s * (1.0f - total));
    const glm::quat sum = AddQuaternion(rotation, ScaleQuaternion(o, 1.0f - total));
    // A weighted sum of quaternions is not of unit length, so it is normalized. A sum close to
    // zero has no usable direction and falls back to the start rotation.
    controlled->SetRotation(glm::length(sum) > 1e-6f ? glm::normalize(sum) : o);
    controlled->SetLocalScale(scale + l * (1.0f - total));
}

void YarvTransformCtrlMixer::OnLeaveClip(engine::Playable clip) {
    if (auto* data = clip.GetBehaviourAs<YarvTransformCtrlDataBase>()) data->OnLeaveClip(clip);
}

void YarvTransformCtrlMixer::OnMixerDestroy() {
    // Covers clips still active at the end, whose proxies OnLeaveClip has not destroyed.
    if (const auto* all = allPlayables())
        for (const engine::Playable& p : *all)
            if (auto* data = p.GetBehaviourAs<YarvTransformCtrlDataBase>()) data->DestroySceneObject();
    engine::Transform* controlled = controlledTransform.Get();
    engine::SceneObject* ori = oriSceneObject.Get();
    if (!controlled) TMLDebug::LogError(timelineCtrl, kTargetSelectFailed);
    // The pose has to be copied back before the object holding it is destroyed below. That
    // destruction happens even if the driven object is gone.
    if (controlled && ori) {
        controlled->SetPosition(ori->transform()->position());
        controlled->SetRotation(ori->transform()->rotation());
        controlled->SetLocalScale(ori->transform()->localScale());
    }
    if (ori) engine::Destroy(ori);
    oriSceneObject = {};
}

// Adds component by component without normalizing, which is why OnMixerUpdate normalizes the
// finished sum.
glm::quat YarvTransformCtrlMixer::AddQuaternion(const glm::quat& q1, const glm::quat& q2) {
    return YarvTransformTweenMixer::AddQuaternions(q1, q2);
}
glm::quat YarvTransformCtrlMixer::ScaleQuaternion(const glm::quat& q, float f) {
    return YarvTransformTweenMixer::ScaleQuaternion(q, f);
}

engine::Playable YarvTransformCtrlTrack::CreateTrackMixer(engine::PlayableGraph& graph, engine::SceneObject*,
                                                          int inputCount) const {
    // The mixer gets its own copy of the track's selector, which OnInit and OnFirstFrame read.
    return CreateMixer<YarvTransformCtrlMixer>(graph, inputCount,
                                               [&](YarvTransformCtrlMixer& m) { m.targetSelect = targetSelect; });
}

// ---- registration ----

void RegisterTransformCtrlTrack(engine::TimelineTypeRegistry& types) {
    using namespace trackfields;
    using engine::fields::Value;
    using B = engine::PlayableBehaviour;
    types.AddTrack<YarvTransformCtrlTrack>("YarvTransformCtrlTrack")
        .Field("targetSelect",
               Nested<engine::TrackAsset>(&YarvTransformCtrlTrack::targetSelect, TargetSelectMembers()));

    types.AddClip<YarvObjectBattleMoveClip>("YarvObjectBattleMoveClip");
    // OffsetType and PosType are two names for the same member, so data using either one fills it.
    types.AddBehaviour<YarvObjectBattleMoveData>("YarvObjectBattleMoveData")
        .Field("OffsetType", &YarvObjectBattleMoveData::OffsetType)
        .Field("PosType", &YarvObjectBattleMoveData::OffsetType)
        .Field("OffsetPos", &YarvObjectBattleMoveData::OffsetPos);

    // The clip registers its path as a string; the behaviour's path handle is not registered,
    // because CreatePlayable fills it.
    types.AddClip<YarvObjectPathClip>("YarvObjectPathClip").Field("path", &YarvObjectPathClip::path);
    types.AddBehaviour<YarvObjectPathData>("YarvObjectPathData")
        .Field("space", &YarvObjectPathData::space)
        .Field("syncPosition", &YarvObjectPathData::syncPosition)
        .Field("syncRotation", &YarvObjectPathData::syncRotation)
        .Field("controlRotation", &YarvObjectPathData::controlRotation)
        .Field("positionUnits", &YarvObjectPathData::positionUnits)
        .Field("position", &YarvObjectPathData::position)
        .Field("spaceSelect", Nested<B>(&YarvObjectPathData::spaceSelect, SpaceSelectMembers()));

    // One member list serves position, rotation and scale, so a field added here appears in all
    // three. The found target is left out, being run-time state.
    Members<TransitionParam> param{
        {"isFollow", Value(&TransitionParam::isFollow)},
        {"followTarget", engine::fields::Nested(&TransitionParam::followTarget, TargetSelectMembers())},
        {"transitionType", Value(&TransitionParam::transitionType)},
        {"Value", Value(&TransitionParam::Value)}};
    types.AddClip<YarvObjectTransitionClip>("YarvObjectTransitionClip");
    types.AddBehaviour<YarvObjectTransitionData>("YarvObjectTransitionData")
        .Field("TransitionPos", Nested<B>(&YarvObjectTransitionData::TransitionPos, param))
        .Field("TransitionRot", Nested<B>(&YarvObjectTransitionData::TransitionRot, param))
        .Field("TransitionScale", Nested<B>(&YarvObjectTransitionData::TransitionScale, param));

    types.AddClip<YarvObjectTurnToClip>("YarvObjectTurnToClip");
    // Just the clip's target is registered; the operator arrives from the track through Init.
    types.AddBehaviour<YarvObjectTurnToData>("YarvObjectTurnToData")
        .Field("targetObject", Nested<B>(&YarvObjectTurnToData::targetObject, TargetSelectMembers()));
}

}  // namespace YarvTimeline
