/*
 * Turns clip weights and clip times into positions and rotations. Each track builds its mixer and,
 * where it has a target selection, copies it in. The mixer finds its subject on init or at the
 * first clip and stores the starting pose; only the return mixer looks its owner up again on each
 * call. Points captured in the clip data are then blended with that pose, or interpolated, on each
 * update, so capture has to come before the first update.
 */
#include "tracks/core/MovementTracks.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/common/Rotation.h"
#include "engine/core/SceneObject.h"
#include "engine/maths/Motion.h"
#include "engine/timeline/TimelineTypes.h"
#include "timeline/player/TMLDebug.h"
#include "timeline/player/YarvTimelineCtrl.h"
#include "timeline/player/YarvTimelineUtils.h"

namespace YarvTimeline {

namespace {

std::optional<MovePose> TmlPoseOf(YarvTimelineCtrl* ctrl, engine::SceneObject* object) {
    IActor* actor = ctrl && object ? ctrl->GetActor(object) : nullptr;
    if (!actor) return std::nullopt;
    return MovePose{actor->TmlPos(), actor->TmlRot(), actor->forceId()};
}

// Walks allPlayables rather than currentPlayables, so a mixer can prepare or reset clips that are
// not playing. A null list counts as empty.
template <class T>
void ForEachData(YarvMixerBase& mixer, T&& visit) {
    if (const auto* all = mixer.allPlayables())
        for (const engine::Playable& p : *all) visit(p);
}

}  // namespace

// ---- battle move ----

void YarvBattleMoveData::Initialize() {
    // Later calls keep the first end point; computing it again mid-move could aim from an actor
    // the move has already shifted.
    if (initted) return;
    EndPos = GetEndPos();
    initted = true;
}

// Either pose may be missing; BattleMoveEndPoint returns nothing when it cannot work with what it
// gets. With no owner to fall back on, the result is zero.
glm::vec3 YarvBattleMoveData::GetEndPos() {
    YarvTimelineCtrl* ctrl = timelineCtrl;
    auto owner = TmlPoseOf(ctrl, ctrl ? ctrl->ownerActor.Get() : nullptr);
    auto target = TmlPoseOf(ctrl, ctrl ? ctrl->targetActor.Get() : nullptr);
    auto end = BattleMoveEndPoint(OffsetType, OffsetPos, owner, target, YarvTimelineCtrl::formation());
    if (end) return *end;
    // Without the owner or target it needs the move stays where the owner stands.
    TMLDebug::LogWarning(ctrl, kTargetSelectFailed);
    return owner ? owner->position : glm::vec3(0.0f);
}

// Fixes the end points of all clips at once, so later clips aim from the positions at this moment
// and not from wherever earlier clips have carried the actor.
void YarvBattleMoveMixer::OnFirstEnterClip(engine::Playable) {
    controlledActor.Set(YarvTimelineUtils::GetActor(targetSelect, timelineCtrl));
    if (!controlledActor) {
        TMLDebug::LogWarning(timelineCtrl, kTargetSelectFailed);
        return;
    }
    isIgnoreMove = YarvTimelineUtils::CheckIsIgnoreMove(controlledActor.Get());
    if (isIgnoreMove) return;
    oriPos = controlledActor->TmlPos();
    ForEachData(*this, [](const engine::Playable& p) {
        if (auto* data = p.GetBehaviourAs<YarvBattleMoveData>()) data->Initialize();
    });
}

// Adds up end points by weight and gives the unused weight to the start position. Starting at x =
// 4, one clip ending at x = 8 with weight 0.25 gives 8 * 0.25 + 4 * 0.75 = 5.
void YarvBattleMoveMixer::OnUpdate(const engine::FrameData&, engine::Object*) {
    if (!controlledActor || isIgnoreMove) return;
    float total = 0;
    glm::vec3 blended(0.0f);
    const int count = MixerPlayable.GetInputCount();
    for (int i = 0; i < count; ++i) {
        auto* data = MixerPlayable.GetInput(i).GetBehaviourAs<YarvBattleMoveData>();
        if (!data) continue;
        const float w = MixerPlayable.GetInputWeight(i);
        total += w;
        blended += data->EndPos * w;
    }
    controlledActor->SetTmlPos(blended + oriPos * (1.0f - total));
}

// Clears the initted flags so the next run computes fresh end points, then puts the actor back. An
// actor whose move is ignored is not written to.
void YarvBattleMoveMixer::OnDestroy() {
    if (!controlledActor) {
        TMLDebug::LogWarning(timelineCtrl, kTargetSelectFailed);
        return;
    }
    if (isIgnoreMove) return;
    ForEachData(*this, [](const engine::Playable& p) {
        if (auto* data = p.GetBehaviourAs<YarvBattleMoveData>()) data->UnInitialize();
    });
    controlledActor->SetTmlPos(oriPos);
    controlledActor.Set(nullptr);
}

engine::Playable YarvBattleMoveTrack::CreateTrackMixer(engine::PlayableGraph& graph, engine::SceneObject*,
                                                       int inputCount) const {
    return CreateMixer<YarvBattleMoveMixer>(graph, inputCount,
                                            [&](YarvBattleMoveMixer& m) { m.targetSelect = targetSelect; });
}

// ---- battle move V2 ----

void YarvBattleMoveV2Mixer::Record(YarvBattleMoveV2Data* data, InitTiming timing) {
    // Acts only if the given moment is the one the clip was set up for. BeginPos is overwritten on
    // each match, while Initialize keeps the end point it computed first.
    if (!data || !_actor) return;
    if (timing == data->BeginPosTiming) data->BeginPos = _actor->TmlPos();
    if (timing == data->EndPosTiming) data->Initialize();
}

void YarvBattleMoveV2Mixer::RecordAll(InitTiming timing) {
    ForEachData(*this, [&](const engine::Playable& p) { Record(p.GetBehaviourAs<YarvBattleMoveV2Data>(), timing); });
}

void YarvBattleMoveV2Mixer::OnInit() {
    _actor.Set(YarvTimelineUtils::GetActor(OpTarget, timelineCtrl));
    if (!_actor) {
        TMLDebug::LogError(timelineCtrl, std::string("目标选择失败：") + CmtTargetName(OpTarget.target));
        return;
    }
    RecordAll(InitTiming::TrackStart);
}

// The first entry records the FirstClipStart points of all clips; after that the entering clip
// alone gets its EveryClipStart points. OnMixerUpdate then follows this clip only, even if an
// earlier one still overlaps it.
void YarvBattleMoveV2Mixer::OnEnterClip(engine::Playable clip) {
    if (!_actor) return;
    if (_isFstClip) {
        _isFstClip = false;
        RecordAll(InitTiming::FirstClipStart);
    }
    _curClipData = clip.GetBehaviourAs<YarvBattleMoveV2Data>();
    Record(_curClipData, InitTiming::EveryClipStart);
    // Weights are read by input index, so the clip must be matched to its input. A miss leaves -1,
    // which stops OnMixerUpdate.
    _curIdx = -1;
    for (int i = MixerPlayable.GetInputCount() - 1; i >= 0; --i)
        if (MixerPlayable.GetInput(i) == clip) {
            _curIdx = i;
            break;
        }
    if (_curIdx < 0) TMLDebug::LogError(timelineCtrl, "匹配不到当前Clip的下标！");
}

void YarvBattleMoveV2Mixer::OnMixerUpdate(const engine::FrameData&, engine::Object*) {
    if (!_actor || !_curClipData || _curIdx < 0) return;
    const float w = MixerPlayable.GetInputWeight(_curIdx);
    _actor->SetTmlPos(_curClipData->BeginPos * (1.0f - w) + _curClipData->EndPos * w);
}

// A clip already replaced by a newer one is ignored, so its end does not pull the actor out of the
// newer move. The current clip finishes on an exact point, whatever its last weight was.
void YarvBattleMoveV2Mixer::OnLeaveClip(engine::Playable clip) {
    auto* data = clip.GetBehaviourAs<YarvBattleMoveV2Data>();
    if (!data || data != _curClipData) return;
    if (_actor) _actor->SetTmlPos(data->LeaveAsIs ? data->EndPos : data->BeginPos);
    _curClipData = nullptr;
}

// The flag is reset before the actor check, so a rerun records FirstClipStart again. No position
// is restored here; OnLeaveClip does that.
void YarvBattleMoveV2Mixer::OnMixerDestroy() {
    _isFstClip = true;
    if (!_actor) return;
    ForEachData(*this, [](const engine::Playable& p) {
        if (auto* data = p.GetBehaviourAs<YarvBattleMoveData>()) data->UnInitialize();
    });
    _actor.Set(nullptr);
}

engine::Playable YarvBattleMoveV2Track::CreateTrackMixer(engine::PlayableGraph& graph, engine::SceneObject*,
                                                         int inputCount) const {
    return CreateMixer<YarvBattleMoveV2Mixer>(graph, inputCount,
                                              [&](YarvBattleMoveV2Mixer& m) { m.OpTarget = opTarget; });
}

// ---- return ----

glm::vec3 YarvReturnData::GetCurrentPos(float time, float duration) const {
    // With a zero duration and a time of zero or more this returns first, so the division below is
    // not reached.
    if (time >= duration) return ToPos;
    const float u = time / duration;
    // Acceleration is an exponent: at time 1 of 2 with exponent 2, u = 0.5 becomes p = 0.25. Zero
    // is treated as linear because pow(u, 0) is 1 and would jump straight to the end; negative
    // exponents give 1 or more and are clamped.
    float p = Acceleration == 0.0f ? u : std::pow(u, Acceleration);
    p = std::clamp(p, 0.0f, 1.0f);
    return FromPos + (ToPos - FromPos) * p;
}

engine::Transform* YarvReturnMixer::Owner() const {
    engine::SceneObject* owner = timelineCtrl ? timelineCtrl->ownerActor.Get() : nullptr;
    return owner ? owner->transform() : nullptr;
}

// All return clips head for the spot where the owner stands at init, so this must run before other
// moves carry the owner away.
void YarvReturnMixer::OnInit() {
    engine::Transform* owner = Owner();
    if (!owner) return;
    const glm::vec3 at = owner->position();
    ForEachData(*this, [&](const engine::Playable& p) {
        if (auto* data = p.GetBehaviourAs<YarvReturnData>()) data->ToPos = at;
    });
}

void YarvReturnMixer::OnEnterClip(engine::Playable clip) {
    engine::Transform* owner = Owner();
    auto* data = clip.GetBehaviourAs<YarvReturnData>();
    if (owner && data) data->FromPos = owner->position();
}

void YarvReturnMixer::OnMixerUpdate(const engine::FrameData&, engine::Object*) {
    if (IsPaused) return;
    engine::Transform* owner = Owner();
    if (!owner) return;
    for (const engine::Playable& clip : currentPlayables)
        if (auto* data = clip.GetBehaviourAs<YarvReturnData>())
            owner->SetPosition(data->GetCurrentPos(float(clip.GetTime()), float(clip.GetDuration())));
}

// Snaps to the destination, as the last update may have come shortly before the clip's end.
void YarvReturnMixer::OnLeaveClip(engine::Playable clip) {
    engine::Transform* owner = Owner();
    auto* data = clip.GetBehaviourAs<YarvReturnData>();
    if (owner && data) owner->SetPosition(data->ToPos);
}

engine::Playable YarvReturnTrack::CreateTrackMixer(engine::PlayableGraph& graph, engine::SceneObject*,
                                                   int inputCount) const {
    return CreateMixer<YarvReturnMixer>(graph, inputCount, [](YarvReturnMixer&) {});
}

// ---- rotation ----

void YarvRotationMixer::OnInit() {
    engine::SceneObject* target = YarvTimelineUtils::GetTarget(targetSelect, timelineCtrl);
    if (!target) {
        TMLDebug::LogError(timelineCtrl, "Timeline:" + YarvTimelineUtils::GetTimelineName(timelineCtrl).value_or("") +
                                             "上的YarvRotationTrack没有获取到目标");
        return;
    }
    controlledTransform = engine::Handle<engine::Transform>(target->transform());
    oriRotation = target->transform()->localRotation();
}

// Blends Euler angles as plain numbers and gives the unused weight to the starting rotation: a
// start of 270 and a clip of 90 at weight 0.5 give 180.
void YarvRotationMixer::OnUpdate(const engine::FrameData&, engine::Object*) {
    engine::Transform* controlled = controlledTransform.Get();
    if (!controlled) {
        TMLDebug::LogWarning(timelineCtrl, kTargetSelectFailed);
        return;
    }
    glm::vec3 o = engine::QuatToEuler(oriRotation);
    // Brings the start angles into roughly 0 to 360, so -90 becomes 270. The small margins keep
    // -0.001 as it is and turn 359.999 into -0.001, so noise around zero does not count as a full
    // turn.
    for (int a = 0; a < 3; ++a) {
        if (o[a] < -0.005729578f) o[a] += 360.0f;
        if (o[a] > 359.99426f) o[a] -= 360.0f;
    }
    engine::SceneObject* ownerObject = timelineCtrl ? timelineCtrl->ownerActor.Get() : nullptr;
    IActor* owner = ownerObject ? timelineCtrl->GetActor(ownerObject) : nullptr;
    glm::vec3 sum(0.0f);
    float total = 0;
    const int count = MixerPlayable.GetInputCount();
    for (int i = 0; i < count; ++i) {
        auto* data = MixerPlayable.GetInput(i).GetBehaviourAs<YarvRotationData>();
        if (!data) continue;
        const float w = MixerPlayable.GetInputWeight(i);
        glm::vec3 e;
        // Following reads the owner's facing anew on each update. Facing 90 with offset 30 gives
        // 120, or 60 when the owner's forceId is 2. Without an owner the facing counts as zero.
        if (data->isFollow) {
            const glm::vec3 facing = ownerObject ? ownerObject->transform()->eulerAngles() : glm::vec3(0.0f);
            const bool otherSide = owner && owner->forceId() == 2;
            e = otherSide ? facing - data->offsetRotation : facing + data->offsetRotation;
        } else {
            e = data->fixedRotation + data->offsetRotation;
        }
        sum += w * e;
        total += w;
    }
    controlled->SetLocalRotation(engine::EulerToQuat(sum + o * (1.0f - total)));
}

void YarvRotationMixer::OnDestroy() {
    if (engine::Transform* controlled = controlledTransform.Get()) controlled->SetLocalRotation(oriRotation);
}

engine::Playable YarvRotationTrack::CreateTrackMixer(engine::PlayableGraph& graph, engine::SceneObject*,
                                                     int inputCount) const {
    return CreateMixer<YarvRotationMixer>(graph, inputCount,
                                          [&](YarvRotationMixer& m) { m.targetSelect = targetSelect; });
}

// ---- turn to ----

void YarvTurnToData::Init(const TargetSelect& operatorObject) {
    // The target position is read once and stays fixed, while the operator is kept as a reference,
    // so GetRotation can aim from wherever it stands later.
    operatorActor.Set(YarvTimelineUtils::GetActor(operatorObject, timelineCtrl));
    m_targetPosition = YarvTimelineUtils::GetPosition(targetObject, timelineCtrl, PosType);
    if (TurnToForceForward && operatorActor)
        if (IFormation* formation = YarvTimelineCtrl::formation())
            m_forceDir = formation->GetForceForwardDir(operatorActor->forceId());
}

glm::quat YarvTurnToData::GetRotation() const {
    if (TurnToForceForward) return engine::Motion::LookRotation(m_forceDir);
    IActor* op = operatorActor.Get();
    if (!op) return glm::quat(1, 0, 0, 0);
    const glm::vec3 d = m_targetPosition - op->TmlPos();
    // At a distance below 0.00001 there is no usable direction, so the operator keeps the rotation
    // it has.
    if (glm::dot(d, d) < 1e-10f) return op->TmlRot();
    return engine::Motion::LookRotation(d);
}

void YarvTurnToData::UpdateRotation(const glm::quat& rotation) {
    if (IActor* op = operatorActor.Get()) op->SetTmlRot(rotation);
}

void YarvTurnToMixer::OnFirstEnterClip(engine::Playable) {
    engine::SceneObject* target = YarvTimelineUtils::GetTarget(_operatorObject, timelineCtrl);
    _target = engine::Handle<engine::SceneObject>(target);
    if (!target) {
        TMLDebug::LogError(timelineCtrl, std::string("找不到目标：") + CmtTargetName(_operatorObject.target));
        return;
    }
    m_kOriginRotation = target->transform()->rotation();
    ForEachData(*this, [&](const engine::Playable& p) {
        if (auto* data = p.GetBehaviourAs<YarvTurnToData>()) data->Init(_operatorObject);
    });
}

// Slot 0 takes the first weighted clip, slot 1 the second or else the starting rotation. One clip
// at weight 0.75 is mixed 0.25 toward the start; clips at 0.6 and 0.4 are mixed 0.4 toward the
// second.
void YarvTurnToMixer::OnUpdate(const engine::FrameData&, engine::Object*) {
    if (!_target || IsPaused) return;
    auto& slots = TmpQuaternionArr;
    // The shared array still holds values from an earlier update, so slot 1 is reset before it can
    // serve as the fallback.
    slots[1] = m_kOriginRotation;
    int weighted = 0;
    float first = 0;
    YarvTurnToData* last = nullptr;
    const int count = MixerPlayable.GetInputCount();
    for (int i = 0; i < count; ++i) {
        auto* data = MixerPlayable.GetInput(i).GetBehaviourAs<YarvTurnToData>();
        if (!data) continue;
        last = data;
        const float w = MixerPlayable.GetInputWeight(i);
        // Two slots: a third weighted clip in the same frame is left out rather than written past them.
        if (!(w > 0) || weighted >= 2) continue;
        if (weighted == 0) first = w;
        slots[size_t(weighted++)] = data->GetRotation();
    }
    // Each data object was given the same operator selection, so the last one can write for all.
    // With no weighted clip both slots hold the starting rotation.
    if (!last) return;
    if (weighted == 0) slots[0] = m_kOriginRotation;
    last->UpdateRotation(engine::Motion::Nlerp(slots[0], slots[1], std::clamp(1.0f - first, 0.0f, 1.0f)));
}

engine::Playable YarvTurnToTrack::CreateTrackMixer(engine::PlayableGraph& graph, engine::SceneObject*,
                                                   int inputCount) const {
    return CreateMixer<YarvTurnToMixer>(graph, inputCount,
                                        [&](YarvTurnToMixer& m) { m.SetOperatorObject(operatorObject); });
}

// ---- registration ----

void RegisterMovementTracks(engine::TimelineTypeRegistry& types) {
    using namespace trackfields;
    using B = engine::PlayableBehaviour;
    using T = engine::TrackAsset;
    // Values worked out during play, such as EndPos, BeginPos, FromPos and ToPos, are not
    // registered; the mixers have them filled.
    types.AddTrack<YarvBattleMoveTrack>("YarvBattleMoveTrack")
        .Field("targetSelect", Nested<T>(&YarvBattleMoveTrack::targetSelect, TargetSelectMembers()));
    types.AddClip<YarvBattleMoveClip>("YarvBattleMoveClip");
    // Returning the type lets the V2 entry chain its extra fields. The names OffsetType and
    // PosType both fill the OffsetType member.
    auto moveFields = [](auto& type) -> auto& {
        type.Field("OffsetType", &YarvBattleMoveData::OffsetType)
            .Field("PosType", &YarvBattleMoveData::OffsetType)
            .Field("OffsetPos", &YarvBattleMoveData::OffsetPos);
        return type;
    };
    moveFields(types.AddBehaviour<YarvBattleMoveData>("YarvBattleMoveData"));

    types.AddTrack<YarvBattleMoveV2Track>("YarvBattleMoveV2Track")
        .Field("opTarget", Nested<T>(&YarvBattleMoveV2Track::opTarget, TargetSelectMembers()));
    types.AddClip<YarvBattleMoveV2Clip>("YarvBattleMoveV2Clip");
    moveFields(types.AddBehaviour<YarvBattleMoveV2Data>("YarvBattleMoveV2Data"))
        .Field("BeginPosTiming", &YarvBattleMoveV2Data::BeginPosTiming)
        .Field("EndPosTiming", &YarvBattleMoveV2Data::EndPosTiming)
        .Field("LeaveAsIs", &YarvBattleMoveV2Data::LeaveAsIs);

    types.AddTrack<YarvReturnTrack>("YarvReturnTrack");
    types.AddClip<YarvReturnClip>("YarvReturnClip");
    types.AddBehaviour<YarvReturnData>("YarvReturnData").Field("Acceleration", &YarvReturnData::Acceleration);

    types.AddTrack<YarvRotationTrack>("YarvRotationTrack")
        .Field("targetSelect", Nested<T>(&YarvRotationTrack::targetSelect, TargetSelectMembers()));
    types.AddClip<YarvRotationClip>("YarvRotationClip");
    types.AddBehaviour<YarvRotationData>("YarvRotationData")
        .Field("fixedRotation", &YarvRotationData::fixedRotation)
        .Field("offsetRotation", &YarvRotationData::offsetRotation)
        .Field("isFollow", &YarvRotationData::isFollow);

    types.AddTrack<YarvTurnToTrack>("YarvTurnToTrack")
        .Field("operatorObject", Nested<T>(&YarvTurnToTrack::operatorObject, TargetSelectMembers()));
    types.AddClip<YarvTurnToClip>("YarvTurnToClip");
    types.AddBehaviour<YarvTurnToData>("YarvTurnToData")
        .Field("targetObject", Nested<B>(&YarvTurnToData::targetObject, VirtualCamTargetSelectMembers()))
        .Field("TurnToForceForward", &YarvTurnToData::TurnToForceForward)
        .Field("PosType", &YarvTurnToData::PosType);
}

}  // namespace YarvTimeline
