/*
 * Spawns an effect when a clip is entered and gives it back when the clip is left. CreatePlayable
 * copies the effect's name from the clip to its data; OnEnterClip finds target and node, spawns
 * into data->res, then poses, scales, plays and registers the effect; OnLeaveClip undoes this
 * through the same data->res. Pausing and showing also go through that field, while curEffectGo
 * serves the replay after a time jump. The timeline's speed event overwrites particle speeds that
 * were recorded at entry, and these have to be put back before the release.
 */
#include "tracks/effect/EffectOnNode.h"

#include <algorithm>

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/maths/Motion.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/render/CameraRig.h"
#include "engine/script/LuaClass.h"
#include "engine/timeline/TimelineTypes.h"
#include "timeline/env/Interfaces.h"
#include "timeline/player/TMLDebug.h"
#include "timeline/player/TimelineMonoBase.h"
#include "timeline/player/YarvTimelineCtrl.h"
#include "timeline/player/YarvTimelineUtils.h"
#include "timeline/player/YarvTmlPool.h"
#include "tracks/core/TrackShared.h"

namespace YarvTimeline {

// Extents are half sizes, hence the doubling, and each mesh is measured by itself, not as part of
// a joint box. With standardLength at 1.8, a single mesh with extents (0.5, 1.8, 0.4) gives 3.6 /
// 1.8 = 2.
float YarvEffectOnNodeData::LengthFactor(engine::SceneObject* object) {
    if (!object) return 1.0f;
    float longest = 0;
    bool any = false;
    for (engine::SkinnedMeshRenderer* r : object->GetComponentsInChildren<engine::SkinnedMeshRenderer>()) {
        const glm::vec3 e = r->bounds().extents;
        longest = std::max(longest, 2.0f * std::max({e.x, e.y, e.z}));
        any = true;
    }
    return any ? longest / standardLength : 1.0f;
}

engine::Playable YarvEffectOnNodeClip::CreatePlayable(engine::PlayableGraph& graph, engine::SceneObject*) const {
    engine::Playable playable = CreateDataPlayable<YarvEffectOnNodeData>(graph, *this);
    // The timeline reader fills realPrefab on the clip and does not read Prefab on the data, so
    // without this copy OnEnterClip would find an empty name and spawn nothing.
    playable.GetBehaviourAs<YarvEffectOnNodeData>()->Prefab = realPrefab;
    return playable;
}

// ---- mixer ----

namespace {

// Registration and removal both build their callback here, so that the removal names the same
// object and method.
FloatCallback SpeedHandler(YarvEffectOnNodeMixer* mixer) {
    return FloatCallback::Bind(mixer, &YarvEffectOnNodeMixer::OnParticleSpeed);
}

}  // namespace

// The flag keeps a repeated start from registering the handler twice. A stop during a pause
// returns early and leaves handler and flag as they are, so the next start finds it still
// registered.
void YarvEffectOnNodeMixer::OnGraphStart(engine::Playable) {
    if (IsPaused || !effectedByEvent || !timelineCtrl || speedHandlerOn_) return;
    timelineCtrl->RegisterTrackEvent("ParticleSpeed", SpeedHandler(this));
    speedHandlerOn_ = true;
}

void YarvEffectOnNodeMixer::OnGraphStop(engine::Playable) {
    if (IsPaused || !effectedByEvent || !timelineCtrl) return;
    timelineCtrl->UnRegisterTrackEvent("ParticleSpeed", SpeedHandler(this));
    speedHandlerOn_ = false;
    // A clip may still be active when the graph stops, so the speeds are put back here as well as
    // in OnLeaveClip.
    RestoreSpeeds();
}

// Empty names are reported once here for the whole track; OnEnterClip later skips such clips
// silently.
void YarvEffectOnNodeMixer::OnInit() {
    for (engine::Playable p : *allPlayables())
        if (auto* data = p.GetBehaviourAs<YarvEffectOnNodeData>(); data && data->Prefab.empty())
            TMLDebug::LogError(timelineCtrl, "空引用报错：YarvEffectOnNodeClip面板中Prefab字段未赋值！");
}

// The value replaces a system's speed and does not multiply it: after an event of 0.5, systems
// recorded at 2.0 and 1.0 both run at 0.5. Systems destroyed meanwhile give a null handle and are
// passed over.
void YarvEffectOnNodeMixer::OnParticleSpeed(float speed) {
    for (auto& [id, entry] : oriParticleSpeedDic)
        if (engine::ParticleSystem* ps = entry.first.Get()) ps->main.simulationSpeed = speed;
    isSpeedChanged = true;
}

// The records stay in the map, so a further event can change the speeds and be undone again.
void YarvEffectOnNodeMixer::RestoreSpeeds() {
    if (!isSpeedChanged) return;
    isSpeedChanged = false;
    for (auto& [id, entry] : oriParticleSpeedDic)
        if (engine::ParticleSystem* ps = entry.first.Get()) ps->main.simulationSpeed = entry.second;
}

void YarvEffectOnNodeMixer::OnEnterClip(engine::Playable clip) {
    // Cleared before the early returns, so that a clip that spawns nothing leaves OnSyncTime no
    // earlier effect to replay.
    curEffectGo = {};
    auto* data = clip.GetBehaviourAs<YarvEffectOnNodeData>();
    YarvTimelineCtrl* ctrl = timelineCtrl;
    if (!data || !ctrl || data->Prefab.empty()) return;
    engine::SceneObject* sel = YarvTimelineUtils::GetTarget(data->TargetSelect, ctrl);
    if (!sel) return;
    engine::SceneObject* node = sel;
    // Either the selected object itself is the node, or its actor is asked for the node numbered
    // EffectNode. An object without an actor has no such node, and nothing is spawned.
    if (!data->UseGoAsNode) {
        IActor* actor = ctrl->GetActor(sel);
        node = actor ? actor->GetRoot(data->EffectNode) : nullptr;
    }
    if (!node) return;
    IResLoader* loader = ctrl->resLoader();
    data->res = loader ? loader->Generate(data->Prefab, node->transform()->position(), glm::quat(1, 0, 0, 0)) : nullptr;
    engine::SceneObject* eff = data->res ? data->res->SceneObject() : nullptr;
    if (!eff) return;

    // The side factor: -1 when the deciding actor's force id is not 1, otherwise 1, also when no
    // actor can be found. Targets selected by index are decided by the first of the play's actors,
    // other targets by the owner.
    float m = 1.0f;
    if (data->Mirror) {
        engine::SceneObject* decider = nullptr;
        const CmtTarget kind = data->TargetSelect.target;
        if (kind == CmtTarget::Index || kind == CmtTarget::DynamicIndex) {
            if (!ctrl->actors.empty()) decider = ctrl->actors.front().Get();
        } else {
            decider = ctrl->ownerActor.Get();
        }
        if (IActor* actor = decider ? ctrl->GetActor(decider) : nullptr) m = actor->forceId() == 1 ? 1.0f : -1.0f;
    }
    const glm::vec3 offset(data->Offset.x * m, data->Offset.y, data->Offset.z);
    engine::Transform* et = eff->transform();
    engine::Transform* st = sel->transform();
    // Subtracting the position leaves the offset turned and scaled by the selected object, which
    // is then added to the node's position. For an unrotated object at (10, 0, 0) with scale 2, an
    // offset of (1, 0, 0) becomes (12, 0, 0) - (10, 0, 0) = (2, 0, 0).
    et->SetPosition(node->transform()->position() + (st->TransformPoint(offset) - st->position()));
    et->SetRotation(engine::Motion::LookRotation(st->forward()));
    curEffectGo = engine::Handle<engine::SceneObject>(eff);

    engine::SceneObject* owner = ctrl->ownerActor.Get();
    glm::vec3 scale(1.0f);
    // The length comes from the selected target but the base scale from the owner: a factor of 2
    // and an owner scale of 1.5 give 3. Without an owner the scale stays 1.
    if (data->IsScale) {
        if (owner)
            scale = (data->ScaleByLength ? YarvEffectOnNodeData::LengthFactor(sel) : 1.0f) *
                    owner->transform()->localScale();
        else
            TMLDebug::LogWarning(ctrl, "勾选了<跟随Owner的Scale>，但Owner为空");
    }
    et->SetLocalScale(scale);

    IActor* registryActor = nullptr;
    // An actor is looked up for the registry only when following, so a loose effect is registered
    // as global even if it was spawned at an actor's node.
    if (data->IsFollow) {
        registryActor = ctrl->GetActor(node);
        et->SetParent(node->transform(), true);
        if (data->IsResetRot) et->SetLocalRotation(glm::quat(1, 0, 0, 0));
        if (data->IsResetScale) et->SetLocalScale(glm::vec3(1.0f));
    } else {
        // A loose effect may be turned once at birth. BirthForward wins over SELF, and with
        // neither setting the effect keeps the selected object's forward direction.
        auto face = [&](const glm::vec3& to) { et->SetRotation(engine::Motion::LookRotation(to - et->position())); };
        if (data->BirthForward || data->EffectBirthForward == EffectForward::TARGET)
            face(st->position());
        else if (data->EffectBirthForward == EffectForward::SELF && owner)
            face(owner->transform()->position());
    }
    // Read back instead of reusing `scale`, because attaching or IsResetScale may have changed it.
    // The side factor applies to x alone: ScaleFactor.x 2, current 1.5 and factor -1 give -3.
    const glm::vec3 current = et->localScale();
    et->SetLocalScale(glm::vec3(data->ScaleFactor.x * current.x * m, data->ScaleFactor.y * current.y,
                                data->ScaleFactor.z * current.z));
    TimelineMonoBaseCtrl::OnTimelinePlay(eff, true);

    if (effectedByEvent) {
        std::vector<engine::ParticleSystem*>& systems = YarvTmlPool::Particles;
        eff->GetComponentsInChildren(systems, true);
        // The speeds have to be recorded before an event can overwrite them, as RestoreSpeeds has
        // no other source for them. The list is a shared buffer, emptied afterwards so that it
        // keeps no pointers to this effect's systems.
        for (engine::ParticleSystem* ps : systems)
            oriParticleSpeedDic[ps->GetInstanceID()] = {engine::Handle<engine::ParticleSystem>(ps),
                                                        ps->main.simulationSpeed};
        systems.clear();
    }
    YarvTimelineUtils::SetParticleTimeScale(eff, ctrl->IsUnScaleTime);
    // Starting from the clip's local time lets a clip entered halfway show its effect halfway
    // through.
    YarvTimelineUtils::PlayEffect(eff, true, static_cast<float>(clip.GetTime()));

    if (!EffectRegistrySlots::add) return;
    if (registryActor)
        EffectRegistrySlots::add(eff, YarvGame::EffectType::FollowActor, registryActor->forceId(),
                                 registryActor->formationId());
    else
        EffectRegistrySlots::add(eff, YarvGame::EffectType::Global, 0, 0);
}

void YarvEffectOnNodeMixer::OnLeaveClip(engine::Playable clip) {
    curEffectGo = {};
    auto* data = clip.GetBehaviourAs<YarvEffectOnNodeData>();
    // A resource already released is left alone, so it is not given back twice.
    if (!data || !data->res || data->res->isReleased()) return;
    engine::SceneObject* eff = data->res->SceneObject();
    if (!eff) return;
    YarvTimelineUtils::PlayEffect(eff, false, 0);
    TimelineMonoBaseCtrl::OnTimelineRelease(eff);
    if (EffectRegistrySlots::remove) EffectRegistrySlots::remove(eff);
    // The map is cleared only after the speeds are back, and the release comes last: the steps
    // before it still use the effect, which would otherwise return to its pool with the event's
    // speed.
    RestoreSpeeds();
    oriParticleSpeedDic.clear();
    data->res->Release();
}

// The same effect is started once per valid clip, in list order: with current clips at 0.4 and
// 1.2, the call with 1.2 comes last.
void ReplayLastEffect(engine::SceneObject* effect, const std::vector<engine::Playable>& current) {
    if (!effect) return;
    for (engine::Playable p : current)
        if (p.IsValid()) YarvTimelineUtils::PlayEffect(effect, true, static_cast<float>(p.GetTime()));
}

void YarvEffectOnNodeMixer::OnSyncTime() { ReplayLastEffect(curEffectGo.Get(), currentPlayables); }

void YarvEffectOnNodeMixer::OnPause(bool isPause) {
    // Going through each clip's own resource reaches the effects of overlapping clips too, where
    // curEffectGo knows only one.
    for (engine::Playable p : currentPlayables) {
        auto* data = p.GetBehaviourAs<YarvEffectOnNodeData>();
        engine::SceneObject* eff = data && data->res ? data->res->SceneObject() : nullptr;
        YarvTimelineUtils::PauseEffect(eff, isPause);
        if (eff) TimelineMonoBaseCtrl::OnTimelinePause(eff, isPause);
    }
}

void YarvEffectOnNodeMixer::Show(bool isShow) {
    for (engine::Playable p : currentPlayables) {
        auto* data = p.GetBehaviourAs<YarvEffectOnNodeData>();
        if (engine::SceneObject* eff = data && data->res ? data->res->SceneObject() : nullptr) eff->SetActive(isShow);
    }
}

engine::Playable YarvEffectOnNodeTrack::CreateTrackMixer(engine::PlayableGraph& graph, engine::SceneObject*,
                                                         int inputCount) const {
    // The mixer works from its own copy of the track's setting.
    return CreateMixer<YarvEffectOnNodeMixer>(graph, inputCount, [&](YarvEffectOnNodeMixer& m) {
        m.graph = &graph;
        m.effectedByEvent = EffectedByEventTrack;
    });
}

// ---- reading and publishing ----

namespace {

// The data's plain fields, which the timeline reader and the scripts both see under the same names.
template <class B>
B& NodeDataFields(B& b) {
    using N = YarvEffectOnNodeData;
    // A field added here reaches both the reader and the scripts. Prefab, TargetSelect and res are
    // left to the callers, which treat them differently.
    return b.Field("UseGoAsNode", &N::UseGoAsNode)
        .Field("EffectNode", &N::EffectNode)
        .Field("Offset", &N::Offset)
        .Field("ScaleFactor", &N::ScaleFactor)
        .Field("LocalEulerAngles", &N::LocalEulerAngles)
        .Field("IsScale", &N::IsScale)
        .Field("ScaleByLength", &N::ScaleByLength)
        .Field("IsFollow", &N::IsFollow)
        .Field("IsResetRot", &N::IsResetRot)
        .Field("IsResetScale", &N::IsResetScale)
        .Field("Mirror", &N::Mirror)
        .Field("BirthForward", &N::BirthForward)
        .Field("EffectBirthForward", &N::EffectBirthForward);
}

}  // namespace

void RegisterEffectTracks(engine::TimelineTypeRegistry& types) {
    using D = engine::PlayableBehaviour;
    using N = YarvEffectOnNodeData;
    types.AddTrack<YarvEffectOnNodeTrack>("YarvEffectOnNodeTrack")
        .Field("EffectedByEventTrack", &YarvEffectOnNodeTrack::EffectedByEventTrack);
    types.AddClip<YarvEffectOnNodeClip>("YarvEffectOnNodeClip")
        .Field("realPrefab", &YarvEffectOnNodeClip::realPrefab)
        .Field("editorPrefab", &YarvEffectOnNodeClip::editorPrefab);
    // The reader needs the selection described member by member, while the scripts below get it as
    // one object.
    NodeDataFields(types.AddBehaviour<N>("YarvEffectOnNodeData"))
        .Field("TargetSelect", RecordOf<D>(&N::TargetSelect, TargetSelectMembers()));
}

YARV_LUA_PUBLISH(YarvEffectOnNodeData) {
    using N = YarvEffectOnNodeData;
    engine::LuaClass<N> published("YarvEffectOnNodeData");
    NodeDataFields(published.Constructor<>().Field("Prefab", &N::Prefab))
        .Field("TargetSelect", &N::TargetSelect)
        .Field("res", &N::res)
        .StaticProperty("standardLength", &N::standardLength);
}

}  // namespace YarvTimeline
