/*
 * Three simpler kinds of spawned effect: at a formation or scene position, under the camera, and
 * at a fixed pose. Each mixer's OnEnterClip spawns into data->res, sets the pose and hands over to
 * the shared Start; its OnLeaveClip hands the same data to Finish, which stops and releases the
 * effect. Between the two, the shared base handles pausing, showing and time jumps. The position
 * and fixed-pose kinds also enter their effect in the battle's registry, and the flag they pass to
 * Finish has to agree with that.
 */
#include "tracks/effect/EffectSiblings.h"

#include "engine/common/Rotation.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/maths/Motion.h"
#include "engine/timeline/TimelineTypes.h"
#include "engine/ui/Camera.h"
#include "timeline/env/Interfaces.h"
#include "timeline/player/TMLDebug.h"
#include "timeline/player/TimelineMonoBase.h"
#include "timeline/player/YarvTimelineCtrl.h"
#include "timeline/player/YarvTimelineUtils.h"
#include "tracks/core/TrackShared.h"
#include "tracks/effect/EffectOnNode.h"

namespace YarvTimeline {

namespace {

// By default glm takes w first, so this is no rotation.
constexpr glm::quat kIdentity(1, 0, 0, 0);

// Zero force and formation ids go with the global type, since these effects belong to no actor. An
// empty slot means no registration.
void RegisterGlobal(engine::SceneObject* effect) {
    if (EffectRegistrySlots::add) EffectRegistrySlots::add(effect, YarvGame::EffectType::Global, 0, 0);
}

// Gives null without a controller, a loader or a name, so the loader is not asked for an empty
// name. The mixers store the result at once and stop when effect() finds nothing in it.
std::shared_ptr<IRes> Spawn(YarvTimelineCtrl* ctrl, const std::string& prefab, const glm::vec3& at) {
    IResLoader* loader = ctrl ? ctrl->resLoader() : nullptr;
    return loader && !prefab.empty() ? loader->Generate(prefab, at, kIdentity) : nullptr;
}

}  // namespace

// Looked up through the resource on each call, so the data holds no object pointer of its own.
engine::SceneObject* YarvSpawnedEffectData::effect() const { return res ? res->SceneObject() : nullptr; }

template <class D>
engine::Playable YarvSpawnedEffectClip<D>::CreatePlayable(engine::PlayableGraph& graph, engine::SceneObject*) const {
    engine::Playable playable = CreateDataPlayable<D>(graph, *this);
    // The name is stored on the clip, but the mixers read it from the data.
    playable.GetBehaviourAs<D>()->Prefab = realPrefab;
    return playable;
}
// The member template is defined in this source file, so other files can link against it only for
// the types instantiated here. A further data type needs its own line.
template class YarvSpawnedEffectClip<YarvEffectOnPosData>;
template class YarvSpawnedEffectClip<YarvEffectOnCameraData>;
template class YarvSpawnedEffectClip<YarvEffectOnTransformData>;

// ---- shared mixer ----

void YarvSpawnedEffectMixer::OnInit() {
    // The message is handed in by each derived mixer's constructor, so that the error names the
    // right clip type.
    for (engine::Playable p : *allPlayables())
        if (auto* data = p.GetBehaviourAs<YarvSpawnedEffectData>(); data && data->Prefab.empty())
            TMLDebug::LogError(timelineCtrl, missingPrefab_);
}

void YarvSpawnedEffectMixer::OnSyncTime() { ReplayLastEffect(curEffectGo.Get(), currentPlayables); }

void YarvSpawnedEffectMixer::OnPause(bool isPause) {
    // Covers the effects of all current clips, not just the one entered last. tellsPause_ decides
    // whether the effect's timeline components hear of the pause as well.
    for (engine::Playable p : currentPlayables) {
        auto* data = p.GetBehaviourAs<YarvSpawnedEffectData>();
        engine::SceneObject* eff = data ? data->effect() : nullptr;
        YarvTimelineUtils::PauseEffect(eff, isPause);
        if (eff && tellsPause_) TimelineMonoBaseCtrl::OnTimelinePause(eff, isPause);
    }
}

// Only switches the object on or off; the resource stays held, and leaving the clip still releases
// it.
void YarvSpawnedEffectMixer::Show(bool isShow) {
    for (engine::Playable p : currentPlayables)
        if (auto* data = p.GetBehaviourAs<YarvSpawnedEffectData>())
            if (engine::SceneObject* eff = data->effect()) eff->SetActive(isShow);
}

// Called once the pose is final, so that the effect does not begin playing at its spawn point.
// Without a controller the effect runs on scaled time. Registration is left to the caller, because
// camera effects do without it.
void YarvSpawnedEffectMixer::Start(engine::SceneObject* effect, engine::Playable clip) {
    curEffectGo = engine::Handle<engine::SceneObject>(effect);
    TimelineMonoBaseCtrl::OnTimelinePlay(effect, true);
    YarvTimelineUtils::SetParticleTimeScale(effect, timelineCtrl && timelineCtrl->IsUnScaleTime);
    YarvTimelineUtils::PlayEffect(effect, true, static_cast<float>(clip.GetTime()));
}

// Safe to reach for a clip that spawned nothing, or whose resource is already released: both end
// at the check below.
void YarvSpawnedEffectMixer::Finish(YarvSpawnedEffectData& data, bool registered) {
    curEffectGo = {};
    if (!data.res || data.res->isReleased()) return;
    if (engine::SceneObject* eff = data.effect()) {
        TimelineMonoBaseCtrl::OnTimelineRelease(eff);
        YarvTimelineUtils::PlayEffect(eff, false, 0);
        // `registered` is true for the kinds that call RegisterGlobal on entry, so camera effects
        // cause no removal call.
        if (registered && EffectRegistrySlots::remove) EffectRegistrySlots::remove(eff);
    }
    // Outside the block above, so that a resource whose object is gone is still released.
    data.res->Release();
}

// ---- position ----

YarvEffectOnPosMixer::YarvEffectOnPosMixer()
    : YarvSpawnedEffectMixer("空引用报错：YarvEffectOnPosClip面板中Prefab字段未赋值！", false) {}

void YarvEffectOnPosMixer::OnEnterClip(engine::Playable clip) {
    curEffectGo = {};
    auto* data = clip.GetBehaviourAs<YarvEffectOnPosData>();
    YarvTimelineCtrl* ctrl = timelineCtrl;
    IFormation* formation = YarvTimelineCtrl::formation();
    if (!data || !ctrl || !formation) return;
    engine::SceneObject* ownerGo = ctrl->ownerActor.Get();
    IActor* owner = ctrl->GetActor(ownerGo);
    IActor* target = ctrl->GetActor(ctrl->targetActor.Get());
    glm::vec3 p(0.0f);
    // The position is settled before anything is spawned. Cases measured from the owner give up
    // without one, while those measured from the target carry on: a missing target counts as force
    // 0 for the centre, and leaves the origin for TARGET_FORMATION.
    switch (data->PosType) {
        case EffectPosType::SELF_FORMATION_CENTER:
            if (!owner) return;  // no side to centre on: nothing is spawned
            p = formation->GetFormationCenterPos(owner->forceId());
            break;
        case EffectPosType::TARGET_FORMATION_CENTER:
            p = formation->GetFormationCenterPos(target ? target->forceId() : 0);
            break;
        case EffectPosType::SCENE_CENTER: p = formation->sceneCenter(); break;
        case EffectPosType::ENEMY_CENTER:
            if (!owner) return;
            // The two sides are 1 and 2: an owner of force 1 gets the centre of 2, an owner of
            // another force the centre of 1.
            p = formation->GetFormationCenterPos(owner->forceId() == 1 ? 2 : 1);
            break;
        case EffectPosType::SELF_FORMATION:
            if (!owner) return;
            p = formation->GetPos(owner);
            break;
        case EffectPosType::TARGET_FORMATION:
            if (target) p = formation->GetPos(target);
            break;
    }
    data->res = Spawn(ctrl, data->Prefab, p);
    engine::SceneObject* eff = data->effect();
    if (!eff) return;
    // SCENE_CENTER and the target cases can get this far without an owner, but rotation and scale
    // below read both the actor and its object. The resource is already in data->res, so
    // OnLeaveClip releases it.
    if (!owner || !ownerGo) {
        TMLDebug::LogError(ctrl, "OwnActor为空");
        return;
    }
    engine::Transform* et = eff->transform();
    // Either the general facing of the owner's side, or the way the owner itself is turned at this
    // moment.
    const glm::vec3 forward = data->RotType == EffectRotType::FORCE_ROT
                                  ? formation->GetForceForwardDir(owner->forceId())
                                  : ownerGo->transform()->forward();
    et->SetRotation(engine::Motion::LookRotation(forward));
    glm::vec3 scale = data->IsScale ? ownerGo->transform()->localScale() : glm::vec3(1.0f);
    // Sides other than 1 are flipped along x only: an owner scale of (1.2, 1.2, 1.2) becomes
    // (-1.2, 1.2, 1.2).
    if (data->Mirror && owner->forceId() != 1) scale.x = -scale.x;
    et->SetLocalScale(scale);
    // Rotation and scale are set by now. The effect is not attached to the owner, so it stays put
    // if the owner moves on.
    Start(eff, clip);
    RegisterGlobal(eff);
}

void YarvEffectOnPosMixer::OnLeaveClip(engine::Playable clip) {
    curEffectGo = {};
    if (auto* data = clip.GetBehaviourAs<YarvEffectOnPosData>()) Finish(*data, true);
}

// ---- camera ----

YarvEffectOnCameraMixer::YarvEffectOnCameraMixer()
    : YarvSpawnedEffectMixer("空引用报错：YarvEffectOnCameraClip 面板中Prefab字段未赋值！", true) {}

void YarvEffectOnCameraMixer::OnEnterClip(engine::Playable clip) {
    curEffectGo = {};
    auto* data = clip.GetBehaviourAs<YarvEffectOnCameraData>();
    ICameraModule* module = YarvTimelineCtrl::cameraModule();
    engine::Camera* camera = module ? module->GetCamera() : nullptr;
    if (!data) return;
    if (!camera) {
        // Without a camera there is nothing to hang the effect on; spawning it loose would show it anywhere.
        TMLDebug::LogError(timelineCtrl, "YarvEffectOnCameraClip: no camera to place the effect under");
        return;
    }
    // The camera's position is only a starting point; the local position set below replaces it.
    data->res = Spawn(timelineCtrl, data->Prefab, camera->transform()->position());
    engine::SceneObject* eff = data->effect();
    if (!eff) return;
    engine::Transform* et = eff->transform();
    // Attached first, since the three values that follow are relative to the camera: the effect
    // then moves and turns with it, and a Position of (0, 0, 5) stays 5 units along the camera's z
    // axis.
    et->SetParent(camera->transform(), true);
    et->SetLocalPosition(data->Position);
    et->SetLocalRotation(engine::EulerToQuat(data->Rotation));
    et->SetLocalScale(data->Scale);
    Start(eff, clip);
}

void YarvEffectOnCameraMixer::OnLeaveClip(engine::Playable clip) {
    // Passes false because OnEnterClip did not register the effect.
    if (auto* data = clip.GetBehaviourAs<YarvEffectOnCameraData>()) Finish(*data, false);
    curEffectGo = {};
}

// ---- fixed pose ----

YarvEffectOnTransformMixer::YarvEffectOnTransformMixer()
    : YarvSpawnedEffectMixer("空引用报错：YarvEffectOnTransformClip面板中Prefab字段未赋值！", true) {}

void YarvEffectOnTransformMixer::OnEnterClip(engine::Playable clip) {
    curEffectGo = {};
    auto* data = clip.GetBehaviourAs<YarvEffectOnTransformData>();
    if (!data) return;
    // Needs neither actor, formation nor camera: the pose comes entirely from the clip's data.
    data->res = Spawn(timelineCtrl, data->Prefab, data->m_position);
    engine::SceneObject* eff = data->effect();
    if (!eff) return;
    engine::Transform* et = eff->transform();
    // Set again after spawning, so that the final position does not depend on how the loader uses
    // its spawn point.
    et->SetPosition(data->m_position);
    et->SetRotation(engine::EulerToQuat(data->m_rotation));
    et->SetLocalScale(data->m_scale);
    Start(eff, clip);
    RegisterGlobal(eff);
}

void YarvEffectOnTransformMixer::OnLeaveClip(engine::Playable clip) {
    // Passes true to match the registration on entry.
    if (auto* data = clip.GetBehaviourAs<YarvEffectOnTransformData>()) Finish(*data, true);
    curEffectGo = {};
}

// ---- reading ----

namespace {

// The three clip types share the same two fields, so one template describes them all to the
// reader.
template <class Clip>
void AddClip(engine::TimelineTypeRegistry& types, const char* name) {
    types.AddClip<Clip>(name).Field("realPrefab", &Clip::realPrefab).Field("editorPrefab", &Clip::editorPrefab);
}

}  // namespace

// Each kind needs its track, clip and data registered. Prefab is missing from the data fields on
// purpose: CreatePlayable fills it from the clip's realPrefab. The names are plain strings, so
// renaming a C++ member does not change what the reader looks for.
void RegisterEffectSiblingTracks(engine::TimelineTypeRegistry& types) {
    types.AddTrack<YarvEffectOnPosTrack>("YarvEffectOnPosTrack");
    AddClip<YarvEffectOnPosClip>(types, "YarvEffectOnPosClip");
    types.AddBehaviour<YarvEffectOnPosData>("YarvEffectOnPosData")
        .Field("PosType", &YarvEffectOnPosData::PosType)
        .Field("IsScale", &YarvEffectOnPosData::IsScale)
        .Field("RotType", &YarvEffectOnPosData::RotType)
        .Field("Mirror", &YarvEffectOnPosData::Mirror);

    types.AddTrack<YarvEffectOnCameraTrack>("YarvEffectOnCameraTrack");
    AddClip<YarvEffectOnCameraClip>(types, "YarvEffectOnCameraClip");
    types.AddBehaviour<YarvEffectOnCameraData>("YarvEffectOnCameraData")
        .Field("Position", &YarvEffectOnCameraData::Position)
        .Field("Scale", &YarvEffectOnCameraData::Scale)
        .Field("Rotation", &YarvEffectOnCameraData::Rotation);

    types.AddTrack<YarvEffectOnTransformTrack>("YarvEffectOnTransformTrack");
    AddClip<YarvEffectOnTransformClip>(types, "YarvEffectOnTransformClip");
    types.AddBehaviour<YarvEffectOnTransformData>("YarvEffectOnTransformData")
        .Field("m_position", &YarvEffectOnTransformData::m_position)
        .Field("m_rotation", &YarvEffectOnTransformData::m_rotation)
        .Field("m_scale", &YarvEffectOnTransformData::m_scale);
}

}  // namespace YarvTimeline
