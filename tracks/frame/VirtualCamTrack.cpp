/*
 * Turns the clips of a virtual-camera track into one camera override on a brain. Creating a clip's
 * playable finds its camera and may redirect that camera's follow and look-at; the first frame
 * then lowers the priority of the cameras known by that time. On an update the mixer finds the
 * brain, lets up to two weighted clips process the frame, decides which of them is coming in and
 * hands the pair over under a single override id, which it gives back on destruction. The rest
 * registers the authored fields for the timeline reader and publishes the data base class to Lua.
 */
#include "tracks/frame/VirtualCamTrack.h"

#include <fmt/format.h>

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/maths/FloatCompare.h"
#include "engine/render/LODGroup.h"
#include "engine/script/LuaClass.h"
#include "engine/time/Time.h"
#include "engine/timeline/TimelineTypes.h"
#include "timeline/env/Interfaces.h"
#include "timeline/player/TMLDebug.h"
#include "timeline/player/YarvTimelineCtrl.h"
#include "timeline/player/YarvTimelineUtils.h"
#include "tracks/core/TrackShared.h"
#include "tracks/frame/CameraPlanes.h"
#include "tracks/frame/CameraShake.h"
#include "tracks/frame/FocusClips.h"
#include "tracks/frame/VirtualCamAnimation.h"

namespace YarvTimeline {

namespace {

// Gives 0 for a missing player, a missing object or an object without an actor, so a caller cannot
// tell these from an actor whose side is 0.
int32_t ForceOf(YarvTimelineCtrl* ctrl, engine::SceneObject* object) {
    IActor* actor = ctrl && object ? ctrl->GetActor(object) : nullptr;
    return actor ? actor->forceId() : 0;
}

std::string PlayerName(const YarvTimelineCtrl* ctrl) { return ctrl ? ctrl->sceneObject()->name() : std::string(); }

}  // namespace

// ---- data ----

engine::Transform* YarvVirtualCamDataBase::GetTarget(const VirtualCamTargetSelect& select) const {
    YarvTimelineCtrl* ctrl = timelineCtrl;
    if (!ctrl) return nullptr;
    auto transformOf = [](engine::SceneObject* o) { return o ? o->transform() : nullptr; };
    // Owner, Target and Index name an object directly and give null when it is gone or the index
    // is outside the actor list. Other values fall through to the formation lookup below.
    switch (select.target) {
        case PositionType::Owner: return transformOf(ctrl->ownerActor.Get());
        case PositionType::Target: return transformOf(ctrl->targetActor.Get());
        case PositionType::Index:
            if (select.index < 0 || select.index >= static_cast<int32_t>(ctrl->actors.size())) return nullptr;
            return transformOf(ctrl->actors[select.index].Get());
        default: break;
    }
    IFormation* formation = YarvTimelineCtrl::formation();
    if (!formation) return nullptr;
    // This client always runs the game, so the owner's and target's sides are read from their actors.
    const int32_t ownerForce = ForceOf(ctrl, ctrl->ownerActor.Get());
    // The formation receives -1 when the selection is neither the owner's nor the target's centre.
    int32_t force = -1;
    if (select.target == PositionType::OwnerFormationCenter) {
        force = ownerForce;
    } else if (select.target == PositionType::TargetFormationCenter) {
        force = ForceOf(ctrl, ctrl->targetActor.Get());
        // Keeps the two centres on different sides even when the target shares the owner's: 1 and
        // 1 give 2, 2 and 2 give 1. If neither has an actor, 0 and 0 give side 1.
        if (force == ownerForce) force = ownerForce == 1 ? 2 : 1;
    }
    return formation->GetTransformOfFormationCenterPos(force);
}

// An empty node name selects the root itself; otherwise the result is whatever the search under
// the root finds.
engine::Transform* YarvVirtualCamData::GetNode(engine::Transform* root, const std::string& nodeName) {
    if (nodeName.empty()) return root;
    return YarvTimelineUtils::FindTransformInChildren(root, nodeName);
}

// Run this after the camera, both selections and both node names are filled in, because it reads
// them all. With isOverride off the camera keeps the follow and look-at it already has.
void YarvVirtualCamData::Init() {
    if (!isOverride) return;
    engine::VirtualCamera* cam = VirtualCamera.Get();
    if (!cam) {
        TMLDebug::LogError(timelineCtrl, "VirtualCamera为空");
        return;
    }
    // Both are cleared first, so a selection that finds nothing leaves the camera without that
    // target rather than with an earlier one. That only brings a warning: IsValid looks at the
    // camera alone, so the mixer still shows the clip.
    cam->m_LookAt = {};
    cam->m_Follow = {};
    if (engine::Transform* root = GetTarget(lookAt))
        cam->m_LookAt = engine::Handle<engine::Transform>(GetNode(root, lookAtNodeName));
    if (engine::Transform* root = GetTarget(follow))
        cam->m_Follow = engine::Handle<engine::Transform>(GetNode(root, followNodeName));
    if (!cam->m_LookAt) engine::Log::WarningF("[{}]:LookAt 目标无法找到，请检查timeline", PlayerName(timelineCtrl));
    if (!cam->m_Follow) engine::Log::WarningF("[{}]:Follow 目标无法找到，请检查timeline", PlayerName(timelineCtrl));
}

// ---- clips ----

std::string YarvVirtualCamClipBase::GetDisplayName(const engine::PlayableGraph& graph) const {
    engine::VirtualCamera* cam = VirtualCamera.Resolve(graph);
    return cam ? cam->sceneObject()->name() : InvalidDisplayName;
}

void YarvVirtualCamClipBase::InitializeData(YarvVirtualCamDataBase& data) const {
    data.Start = start;
    data.End = end();
}

engine::Playable YarvVirtualCamClip::CreatePlayable(engine::PlayableGraph& graph, engine::SceneObject*) const {
    engine::Playable playable = graph.CreatePlayable(std::make_unique<YarvVirtualCamData>(), 0);
    // The graph took ownership of the behaviour, so it is fetched back through the playable to be
    // filled in.
    auto* data = playable.GetBehaviourAs<YarvVirtualCamData>();
    InitializeData(*data);
    if (!UseTargetSelect) {
        data->VirtualCamera = engine::Handle<engine::VirtualCamera>(VirtualCamera.Resolve(graph));
    } else if (engine::SceneObject* target = YarvTimelineUtils::GetTarget(targetSelect, data->timelineCtrl)) {
        data->VirtualCamera = engine::Handle<engine::VirtualCamera>(target->GetComponent<engine::VirtualCamera>());
    } else {
        // Without a camera the data stays invalid and the mixer passes over the clip.
        TMLDebug::LogError(data->timelineCtrl, "未找到target");
    }
    data->follow = follow;
    data->followNodeName = followNodeName;
    data->lookAt = lookAt;
    data->lookAtNodeName = lookAtNodeName;
    data->isOverride = isOverride;
    data->Init();
    return playable;
}

// ---- mixer ----

void YarvVirtualCamMixer::OnFirstFrame(engine::Playable, const engine::FrameData&, engine::Object*) {
    // The switch is read here and not on later updates, so a script has to change it before the
    // first frame. Clips whose camera does not exist yet are skipped.
    if (!YarvVirtualCamDataBase::AssumeVirtualCameraLowPriority) return;
    for (engine::Playable p : *allPlayables())
        if (auto* data = p.GetBehaviourAs<YarvVirtualCamDataBase>())
            if (engine::VirtualCamera* cam = data->VirtualCamera.Get()) cam->priority = 0;
}

void YarvVirtualCamMixer::OnEnterClip(engine::Playable clip) {
    if (auto* data = clip.GetBehaviourAs<YarvVirtualCamDataBase>()) data->OnEnterClip(clip);
}

void YarvVirtualCamMixer::OnLeaveClip(engine::Playable clip) {
    if (auto* data = clip.GetBehaviourAs<YarvVirtualCamDataBase>()) data->OnLeaveClip(clip);
}

// With useCameraModule on, the module's brain is the only candidate and there is no fallback.
// Otherwise the selected target is tried first, then the bound object's component, and last the
// bound object as a brain itself.
engine::CameraBrain* YarvVirtualCamMixer::FindBrain(engine::Object* bound) {
    if (useCameraModule) {
        cameraModule = YarvTimelineCtrl::cameraModule();
        return cameraModule ? cameraModule->GetBrain() : nullptr;
    }
    if (engine::SceneObject* target = YarvTimelineUtils::GetTarget(targetSelect, timelineCtrl))
        if (auto* brain = target->GetComponent<engine::CameraBrain>()) return brain;
    if (auto* boundObject = dynamic_cast<engine::SceneObject*>(bound))
        return boundObject->GetComponent<engine::CameraBrain>();
    return dynamic_cast<engine::CameraBrain*>(bound);
}

// A playing graph supplies its own frame delta; an evaluated one uses the engine's unscaled delta.
// It relies on mPlaying, which OnMixerUpdate sets before calling here.
float YarvVirtualCamMixer::GetDeltaTime(const engine::FrameData& info) {
    if (mPlaying) return static_cast<float>(info.deltaTime);
    // No authoring preview runs here, so the cut-after-a-gap rule of the preview never applies.
    mLastOverrideFrame = static_cast<float>(engine::Time::realtimeSinceStartup());
    return engine::Time::unscaledDeltaTime();
}

void YarvVirtualCamMixer::OnMixerUpdate(const engine::FrameData& info, engine::Object* bound) {
    mPlaying = !info.evaluate;
    engine::CameraBrain* brain = FindBrain(bound);
    mBrain = engine::Handle<engine::CameraBrain>(brain);
    if (!brain) {
        TMLDebug::LogError(timelineCtrl, "CameraBrain为空");
        return;
    }
    ClipInfo a, b;
    int active = 0;
    const bool graphPlaying = MixerPlayable.graph() && MixerPlayable.graph()->IsPlaying();
    const std::vector<engine::Playable>& inputs = *allPlayables();
    // At most two clips are taken, in input order, because the override blends just one pair. A
    // graph that is not playing takes none, and the override then gets no cameras.
    for (size_t i = 0; i < inputs.size() && active < 2 && graphPlaying; ++i) {
        auto* data = inputs[i].GetBehaviourAs<YarvVirtualCamDataBase>();
        const float weight = MixerPlayable.GetInputWeight(static_cast<int>(i));
        // The negated comparison also rejects a NaN weight, and Approximately drops weights too
        // small to matter. A clip that makes its own camera must do so on entry, since validity is
        // tested before its frame hook runs.
        if (!data || !data->IsValid() || !(weight > 0) || engine::Approximately(weight, 0.0f)) continue;
        // Set before the hook so that the clip can use the brain while it processes the frame.
        data->Brain = mBrain;
        data->OnMixerProcessFrame(inputs[i]);
        // Shifts the pair along: a lone clip ends up in b with a left empty, and of two clips the
        // later input is b.
        a = b;
        b = ClipInfo{data->VirtualCamera.Get(), weight, inputs[i].GetTime(), inputs[i].GetDuration()};
        ++active;
    }
    // A lone clip is coming in during its first half and going out during its second. In a 5
    // second clip, weight 0.3 at 0.3 s blends from nothing to its camera at 0.3; weight 0.2 at 4.8
    // s blends from its camera to nothing at 0.8.
    bool incomingIsB = b.weight >= 1.0f || b.localTime < b.duration * 0.5;
    if (active == 2) {
        // With two clips, the one that has run for less time is coming in: a at 4.5 s and b at 0.5
        // s make b the incoming one. On a tie the longer clip is, and b if the lengths match too.
        if (b.localTime < a.localTime)
            incomingIsB = true;
        else if (b.localTime > a.localTime)
            incomingIsB = false;
        else
            incomingIsB = b.duration >= a.duration;
    }
    engine::VirtualCameraBase* from = incomingIsB ? a.vcam : b.vcam;
    engine::VirtualCameraBase* to = incomingIsB ? b.vcam : a.vcam;
    // The brain expects the weight of the incoming camera, so it is b's own weight or, when b is
    // going out, what b leaves over.
    float weight = incomingIsB ? b.weight : 1.0f - b.weight;
    if (active == 0) weight = 1.0f;
    // The id returned is passed in again on the next update, which keeps the mixer on one override
    // instead of opening a new one each frame.
    mBrainOverrideId = brain->SetCameraOverride(mBrainOverrideId, from, to, weight, GetDeltaTime(info));

    // Reached only when a brain was found, and repeated on each such update. It applies to the
    // first LOD group under the selected target, not to the cameras.
    if (!useLodZero) return;
    engine::SceneObject* target = YarvTimelineUtils::GetTarget(targetSelect, timelineCtrl);
    obj = engine::Handle<engine::SceneObject>(target);
    if (!target || !target->activeInHierarchy()) return;
    // The forced level stays: the model keeps its full detail once a camera cut has shown it close.
    if (auto* lod = target->GetComponentInChildren<engine::LODGroup>(); lod && lod->enabled()) lod->ForceLOD(0);
}

void YarvVirtualCamMixer::OnMixerDestroy() {
    if (engine::CameraBrain* brain = mBrain.Get()) brain->ReleaseCameraOverride(mBrainOverrideId);
    // Back to the starting value, which stands for holding no override.
    mBrainOverrideId = -1;
}

// ---- track ----

engine::Playable YarvVirtualCamTrack::CreateTrackMixer(engine::PlayableGraph& graph, engine::SceneObject*,
                                                       int inputCount) const {
    // The callback copies the track's settings into the new mixer, which afterwards reads its own
    // copies and not the track.
    return CreateMixer<YarvVirtualCamMixer>(graph, inputCount, [&](YarvVirtualCamMixer& m) {
        m.useCameraModule = useCameraModule;
        m.targetSelect = targetSelect;
        m.useLodZero = useLodZero;
    });
}

// ---- reading and publishing ----

namespace {

// Built on the first call and shared by the follow and lookAt fields of the clip.
const engine::fields::Members<VirtualCamTargetSelect>& VirtualCamTargetSelectMembers() {
    static const engine::fields::Members<VirtualCamTargetSelect> members{
        {"target", engine::fields::Value(&VirtualCamTargetSelect::target)},
        {"index", engine::fields::Value(&VirtualCamTargetSelect::index)},
    };
    return members;
}

}  // namespace

void RegisterFrameTracks(engine::TimelineTypeRegistry& types) {
    RegisterVirtualCamAnimationClip(types);
    RegisterFocusClips(types);
    RegisterCameraShakeTrack(types);
    RegisterCameraPlaneTracks(types);
    using T = engine::TrackAsset;
    using C = engine::ClipAsset;
    types.AddTrack<YarvVirtualCamTrack>("YarvVirtualCamTrack")
        .Field("useCameraModule", &YarvVirtualCamTrack::useCameraModule)
        .Field("targetSelect", RecordOf<T>(&YarvVirtualCamTrack::targetSelect, TargetSelectMembers()))
        .Field("useLodZero", &YarvVirtualCamTrack::useLodZero);
    // The quoted names are the ones the reader matches, and they may differ from the members, as
    // TargetSelect does. For VirtualCamera only the exposed name is read; the camera is resolved
    // from it when the playable is created.
    types.AddClip<YarvVirtualCamClip>("YarvVirtualCamClip")
        .Field("VirtualCamera",
               FieldOf<C>(&YarvVirtualCamClip::VirtualCamera,
                          engine::fields::MemberSetter<engine::ExposedReference<engine::VirtualCamera>>(
                              engine::fields::Value(&engine::ExposedReference<engine::VirtualCamera>::exposedName))))
        .Field("UseTargetSelect", &YarvVirtualCamClip::UseTargetSelect)
        .Field("TargetSelect", RecordOf<C>(&YarvVirtualCamClip::targetSelect, TargetSelectMembers()))
        .Field("follow", RecordOf<C>(&YarvVirtualCamClip::follow, VirtualCamTargetSelectMembers()))
        .Field("followNodeName", &YarvVirtualCamClip::followNodeName)
        .Field("lookAt", RecordOf<C>(&YarvVirtualCamClip::lookAt, VirtualCamTargetSelectMembers()))
        .Field("lookAtNodeName", &YarvVirtualCamClip::lookAtNodeName)
        .Field("isOverride", &YarvVirtualCamClip::isOverride);
}

// The hooks are virtual, so calling one from Lua on a derived clip's data runs the derived
// version, which must then cope with a null playable.
YARV_LUA_PUBLISH(YarvVirtualCamDataBase) {
    using D = YarvVirtualCamDataBase;
    engine::LuaClass<D>("YarvVirtualCamDataBase")
        .Constructor<>()
        .Field("Brain", &D::Brain)
        .Field("VirtualCamera", &D::VirtualCamera)
        .Field("Start", &D::Start)
        .Field("End", &D::End)
        .Property("IsValid", &D::IsValid)
        .StaticProperty("AssumeVirtualCameraLowPriority", &D::AssumeVirtualCameraLowPriority)
        // Scripts hold no playables: the hooks run for no particular clip.
        .Method("OnEnterClip", [](D& d) { d.OnEnterClip(engine::Playable::Null()); })
        .Method("OnMixerProcessFrame", [](D& d) { d.OnMixerProcessFrame(engine::Playable::Null()); })
        .Method("OnLeaveClip", [](D& d) { d.OnLeaveClip(engine::Playable::Null()); });
}

}  // namespace YarvTimeline
