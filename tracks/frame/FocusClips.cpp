/*
 * Moves a virtual camera while a clip plays: aimed at actor nodes from the follow camera's place,
 * set behind a sphere around selected targets, or run along a path. CreatePlayable builds the data
 * for a play, and the data's hooks do the work. For the battle focus and the path, the enter hook
 * stores handles that the frame hook tests, so a clip that found nothing on entry moves nothing.
 * The sphere focus keeps no state between frames and recomputes its placement from the brain's
 * view. The closing part ties saved field names and Lua names to these types.
 */
#include "tracks/frame/FocusClips.h"

#include <algorithm>

#include <fmt/format.h>

#include "engine/core/World.h"
#include "engine/maths/Motion.h"
#include "engine/script/LuaClass.h"
#include "engine/timeline/TimelineTypes.h"
#include "scene/camera/helpers/AdjustCameraFov.h"
#include "timeline/env/Interfaces.h"
#include "timeline/player/TMLDebug.h"
#include "timeline/player/YarvTimelineCtrl.h"
#include "timeline/player/YarvTimelineUtils.h"
#include "tracks/core/TrackShared.h"
#include "tracks/frame/CameraRigParts.h"

namespace YarvTimeline {

namespace {

// Below this length a vector has no usable direction; it keeps Flat and the battle focus from
// dividing by nearly zero.
constexpr float kEpsilon = 0.00001f;

// Flattened to the ground and normalised; too short a vector counts as none.
glm::vec3 Flat(glm::vec3 v) {
    // The height goes before the length is taken, so a tilted owner still gives a full unit step:
    // (0, 0.8, 0.6) becomes (0, 0, 0.6) and then (0, 0, 1).
    v.y = 0.0f;
    const float length = glm::length(v);
    return length < kEpsilon ? glm::vec3(0.0f) : v / length;
}

}  // namespace

// ---- battle focus ----

engine::VirtualCamera* YarvBattleFocusTrackData::FollowCamera() {
    // Calling an empty std::function throws, so it is tested first; until a getter is set, there
    // is no follow camera and the focus stays invalid.
    return GetFollowCamera ? GetFollowCamera() : nullptr;
}

// The three hooks of the battle focus ask this before doing anything, so while the follow camera
// is missing the error is logged on every frame of the clip, not once.
bool YarvBattleFocusTrackData::IsFocusValid() const {
    if (!FollowCamera()) {
        TMLDebug::LogError(timelineCtrl, "无法获取到场景中的BattleVirtualCameraRoot下的虚拟相机！请确保运行环境正确！");
        return false;
    }
    if (!onlyWorkForHome) return true;
    YarvTimelineCtrl* ctrl = timelineCtrl;
    engine::SceneObject* owner = ctrl ? ctrl->ownerActor.Get() : nullptr;
    IActor* actor = owner ? ctrl->GetActor(owner) : nullptr;
    // An owner that is missing or has no actor fails here, whereas IsHome counts both as home.
    return actor && (actor->forceId() == 0 || actor->forceId() == 1);
}

// The mean of the live nodes, shifted by aimOffset in the owner's flattened axes: x to the right,
// z forward, y straight up in the world. Nodes at (0,0,0) and (4,2,0) give (2,1,0); with an offset
// z of 1 and an owner facing (0,0,1) the aim is (2,1,1).
glm::vec3 YarvBattleFocusTrackData::AimPoint() const {
    glm::vec3 sum(0.0f);
    int count = 0;
    for (const auto& node : targetTras)
        if (engine::Transform* t = node.Get()) {
            sum += t->position();
            ++count;
        }
    // With no live node left the aim is the world origin, and the offset is not applied either.
    if (count == 0) return glm::vec3(0.0f);
    glm::vec3 aim = sum / float(count);
    engine::SceneObject* owner = timelineCtrl ? timelineCtrl->ownerActor.Get() : nullptr;
    if (owner) {
        engine::Transform* t = owner->transform();
        aim += aimOffset.z * Flat(t->forward()) + aimOffset.x * Flat(t->right()) + aimOffset.y * glm::vec3(0, 1, 0);
    }
    return aim;
}

void YarvBattleFocusTrackData::OnEnterClip(engine::Playable) {
    if (!IsFocusValid()) return;
    YarvTimelineCtrl* ctrl = timelineCtrl;
    // The camera sits on a rig built for this play, so the follow camera is only read and its own
    // transform stays as it was.
    DynamicCameraRig rig = DynamicCameraRig::Build(ctrl);
    dynamicCameraRig = engine::Handle<engine::SceneObject>(rig.root);
    engine::VirtualCamera* vcam = rig.camera->AddComponent<engine::VirtualCamera>();
    virtualCamera = engine::Handle<engine::VirtualCamera>(vcam);
    ICameraModule* module = YarvTimelineCtrl::cameraModule();
    engine::Camera* real = module ? module->GetCamera() : nullptr;
    camera = engine::Handle<engine::Camera>(real);
    // Clip planes come from the game's camera so that near and far cuts match it; without one the
    // new component keeps its own lens values.
    if (real) {
        vcam->m_Lens.NearClipPlane = real->nearClipPlane;
        vcam->m_Lens.FarClipPlane = real->farClipPlane;
    }
    // The inherited handle is the one the mixer shows, while virtualCamera is what this class's
    // frame hook moves.
    VirtualCamera = virtualCamera;
    if (AssumeVirtualCameraLowPriority) vcam->priority = 0;

    for (const VirtualCamTargetSelectPlus& select : *targets) {
        engine::Transform* t = GetTarget(select.target);
        if (!t) continue;
        // A selection that is an actor adds the node for its rootType, and is dropped if the actor
        // has no such node. A selection that is no actor adds its own transform.
        if (IActor* actor = ctrl ? ctrl->GetActor(t->sceneObject()) : nullptr) {
            if (engine::SceneObject* node = actor->GetRoot(select.rootType)) targetTras.emplace_back(node->transform());
        } else {
            targetTras.emplace_back(t);
        }
    }
    // Computed here even when updateAimPosPerFrame is off, because the frame hook then keeps
    // turning towards this stored point.
    aimPos = AimPoint();
}

void YarvBattleFocusTrackData::OnMixerProcessFrame(engine::Playable) {
    if (!IsFocusValid()) return;
    engine::VirtualCamera* vcam = virtualCamera.Get();
    if (!vcam) return;
    engine::Transform* t = vcam->transform();
    // The position is copied before the direction is worked out, since d below is measured from
    // where the camera stands in this frame. IsFocusValid has just shown that FollowCamera is not
    // null.
    t->SetPosition(FollowCamera()->transform()->position());
    vcam->m_Lens.FieldOfView = YarvGame::AdjustCameraFovCtrl::CalculateAdaptiveFov(focusFOV);
    // With the flag on the aim follows moving nodes; with it off only the camera's position
    // changes and the point stays where it was on entry.
    if (updateAimPosPerFrame) aimPos = AimPoint();
    const glm::vec3 d = aimPos - t->position();
    // Too close to aim: the identity turn, as a zero forward gives.
    t->SetRotation(glm::length(d) < kEpsilon ? glm::quat(1, 0, 0, 0) : engine::Motion::LookRotation(glm::normalize(d)));
}

void YarvBattleFocusTrackData::OnLeaveClip(engine::Playable) {
    if (!IsFocusValid()) return;
    // The rig goes first, while its handle still leads to it; clearing VirtualCamera then takes
    // the camera away from the mixer.
    DynamicCameraRig::Destroy(dynamicCameraRig.Get());
    dynamicCameraRig = {};
    virtualCamera = {};
    VirtualCamera = {};
}

// Used to choose between the clip's own values and EnemyParam, so an unknown side falls back to
// the clip's own values.
bool YarvBattleFocusTrackClip::IsHome(const YarvDataBase& data) {
    YarvTimelineCtrl* ctrl = data.timelineCtrl;
    engine::SceneObject* owner = ctrl ? ctrl->ownerActor.Get() : nullptr;
    if (!owner) return true;
    IActor* actor = ctrl->GetActor(owner);
    return !actor || actor->forceId() == 0 || actor->forceId() == 1;
}

engine::Playable YarvBattleFocusTrackClip::CreatePlayable(engine::PlayableGraph& graph, engine::SceneObject*) const {
    engine::Playable playable = graph.CreatePlayable(std::make_unique<YarvBattleFocusTrackData>(), 0);
    auto* data = playable.GetBehaviourAs<YarvBattleFocusTrackData>();
    // Has to come before the IsHome call below, which reads the controller from the data.
    InitializeData(*data);
    data->focusFOV = focusFOV;
    data->aimOffset = aimOffset;
    data->updateAimPosPerFrame = updateAimPosPerFrame;
    data->onlyWorkForHome = onlyWorkForHome;
    // Copying a SharedList copies the pointer, so the clip and its plays see one list until a
    // holder calls Rebind.
    data->targets = targets;
    data->useNewParamForEnemy = useNewParamForEnemy;
    data->EnemyParam = EnemyParam;
    // The enemy values matter only for a clip that works for both sides. With useNewParamForEnemy
    // on, an owner of force 2 gets EnemyParam, while one of force 1 keeps the values copied above.
    if (!onlyWorkForHome && useNewParamForEnemy && !IsHome(*data)) {
        data->focusFOV = EnemyParam.focusFOV;
        data->aimOffset = EnemyParam.aimOffset;
        data->updateAimPosPerFrame = EnemyParam.updateAimPosPerFrame;
        data->targets = EnemyParam.targets;
    }
    return playable;
}

// ---- sphere focus ----

void YarvVirtualCamSphereFocusData::OnMixerProcessFrame(engine::Playable) {
    // Both are needed every frame: the brain gives the view direction and the virtual camera is
    // the one moved.
    engine::CameraBrain* brain = Brain.Get();
    engine::VirtualCamera* vcam = VirtualCamera.Get();
    if (!brain || !vcam) return;
    direction = -brain->forward();
    center = glm::vec3(0.0f);
    radius = 0.0f;
    YarvTimelineCtrl* ctrl = timelineCtrl;
    // The raw pointers are gathered again on every frame and are not used beyond it, so a target
    // destroyed between frames is never reached through them.
    found_.clear();
    for (const VirtualCamTargetSelectPlus& select : *targets)
        if (engine::Transform* t = GetTarget(select.target)) found_.push_back(t);
    if (!found_.empty()) {
        glm::vec3 sum(0.0f);
        size_t i = 0;
        // The centre is the mean of the rootType nodes. A selection without such a node is
        // reported, on every frame, and still counts with its own position.
        for (const VirtualCamTargetSelectPlus& select : *targets) {
            engine::Transform* t = GetTarget(select.target);
            if (!t) continue;
            IActor* actor = ctrl ? ctrl->GetActor(t->sceneObject()) : nullptr;
            engine::SceneObject* node = actor ? actor->GetRoot(select.rootType) : nullptr;
            if (!node)
                TMLDebug::LogError(ctrl, fmt::format("Object:{},can not find node,RootTypeValue:{}",
                                                     t->sceneObject()->name(), select.rootType));
            sum += node ? node->transform()->position() : t->position();
            ++i;
        }
        center = sum / float(i);
    }
    // The radius runs to the targets' own transforms, not to the nodes averaged above: a single
    // actor whose node sits 1.5 above its origin gives a radius of 1.5. With nothing selected both
    // centre and radius stay zero.
    for (engine::Transform* t : found_) radius = std::max(radius, glm::length(t->position() - center));
    engine::Transform* camTransform = vcam->transform();
    camTransform->SetRotation(engine::Motion::LookRotation(brain->forward()));
    // The camera backs off against the view by the radius plus a margin, then shifts in height.
    // Centre (0,0,0), radius 3, outterRadius 2 and a view along (0,0,1) put it at (0, offsetOfWY,
    // -5).
    camTransform->SetPosition(center + direction * (radius + outterRadius) + glm::vec3(0, offsetOfWY, 0));
}

engine::Playable YarvVirtualCamSphereFocusClip::CreatePlayable(engine::PlayableGraph& graph,
                                                               engine::SceneObject*) const {
    engine::Playable playable = graph.CreatePlayable(std::make_unique<YarvVirtualCamSphereFocusData>(), 0);
    auto* data = playable.GetBehaviourAs<YarvVirtualCamSphereFocusData>();
    InitializeData(*data);
    // The clip stores only an exposed name; the graph turns it into the scene's camera for this
    // play.
    data->VirtualCamera = engine::Handle<engine::VirtualCamera>(VirtualCamera.Resolve(graph));
    data->targets = targets;
    data->outterRadius = outterRadius;
    data->offsetOfWY = offsetOfWY;
    return playable;
}

// ---- path ----

void YarvVirtualCamPathData::OnEnterClip(engine::Playable) {
    YarvTimelineCtrl* ctrl = timelineCtrl;
    engine::SceneObject* cameraObject = YarvTimelineUtils::GetTarget(virtualCameraTarget, ctrl);
    engine::SceneObject* pathObject = YarvTimelineUtils::GetTarget(virtualCamPathTarget, ctrl);
    // Each early return leaves trackedDolly empty, which is what makes the frame and leave hooks
    // do nothing to the path position.
    if (!cameraObject || !pathObject) return;
    auto* path = pathObject->GetComponent<engine::CameraPath>();
    auto* vcam = cameraObject->GetComponent<engine::VirtualCamera>();
    if (!path || !vcam) return;
    maxPos = path->MaxPos();
    virtualCamera = engine::Handle<engine::VirtualCamera>(vcam);
    VirtualCamera = virtualCamera;
    auto* dolly = vcam->GetBody<engine::TrackedDolly>();
    // A dolly the camera already has keeps its own damping; only one added here is set to zero.
    if (!dolly) {
        dolly = cameraObject->AddComponent<engine::TrackedDolly>();
        dolly->m_ZDamping = 0.0f;
    }
    trackedDolly = engine::Handle<engine::TrackedDolly>(dolly);
    // A camera left at the far end by an earlier run comes back.
    isReverse = dolly->m_PathPosition == maxPos;
    // Both the length and the direction of the run are fixed by now; the frame hook relies on them
    // until the clip is left.
    dolly->m_Path = engine::Handle<engine::CameraPath>(path);
}

void YarvVirtualCamPathData::OnMixerProcessFrame(engine::Playable clip) {
    engine::TrackedDolly* dolly = trackedDolly.Get();
    if (!dolly) return;
    const double duration = clip.GetDuration();
    // A clip without length counts as being at its start, which avoids a division by zero.
    float u = duration > 0 ? static_cast<float>(clip.GetTime() / duration) : 0.0f;
    if (!factorCurve.keys().empty()) u = factorCurve.Evaluate(u);
    // With maxPos 8 and u 0.25 the dolly stands at 2 on a forward run and at 6 on a reverse one.
    // The clamp catches a factorCurve that leaves the range 0 to 1.
    const float position = isReverse ? maxPos - u * maxPos : u * maxPos;
    dolly->m_PathPosition = std::clamp(position, 0.0f, maxPos);
}

void YarvVirtualCamPathData::OnLeaveClip(engine::Playable) {
    // Frames seldom land on the exact end, so it is written here, before maxPos is cleared. The
    // next entry compares for equality: a run that ended at maxPos is followed by a reverse one,
    // which ends at 0 and is followed by a forward one.
    if (engine::TrackedDolly* dolly = trackedDolly.Get(); dolly && virtualCamera)
        dolly->m_PathPosition = isReverse ? 0.0f : maxPos;
    virtualCamera = {};
    trackedDolly = {};
    maxPos = 0.0f;
}

engine::Playable YarvVirtualCamPathClip::CreatePlayable(engine::PlayableGraph& graph, engine::SceneObject*) const {
    // Nothing is copied field by field, because the authored values are registered on the data
    // type itself and not on the clip.
    engine::Playable playable = CreateDataPlayable<YarvVirtualCamPathData>(graph, *this);
    InitializeData(*playable.GetBehaviourAs<YarvVirtualCamPathData>());
    return playable;
}

// ---- reading ----

namespace {

// Adapts the list setter to a list that is a member of O. Reading replaces the elements in place,
// so every holder already sharing the list sees them; a value that is no list, or a bad record,
// leaves the old elements.
template <class O>
engine::fields::MemberSetter<O> TargetsOf(SharedList<VirtualCamTargetSelectPlus> O::*member) {
    return [member, setter = SharedListOf<VirtualCamTargetSelectPlus>(VirtualCamTargetSelectPlusMembers())](
               O& o, const engine::FieldValue& v) { return setter(o.*member, v); };
}

const engine::fields::Members<BattleFoucsParam>& BattleFoucsParamMembers() {
    // A function-local static is built on the first call, so it does not depend on the order in
    // which files initialise their globals, and the returned reference stays valid.
    static const engine::fields::Members<BattleFoucsParam> members{
        {"focusFOV", engine::fields::Value(&BattleFoucsParam::focusFOV)},
        {"updateAimPosPerFrame", engine::fields::Value(&BattleFoucsParam::updateAimPosPerFrame)},
        {"aimOffset", engine::fields::Value(&BattleFoucsParam::aimOffset)},
        {"targets", TargetsOf(&BattleFoucsParam::targets)},
    };
    return members;
}

// A field of clip type T read with a setter of T itself.
template <class T>
engine::fields::MemberSetter<engine::ClipAsset> ClipField(engine::fields::MemberSetter<T> setter) {
    // The registry hands over the base type; a clip of another type makes the cast null and the
    // read fails instead of writing into the wrong object.
    return [setter = std::move(setter)](engine::ClipAsset& c, const engine::FieldValue& v) {
        auto* t = dynamic_cast<T*>(&c);
        return t && setter(*t, v);
    };
}

}  // namespace

// The strings are the keys under which saved data is matched, so renaming a C++ member must leave
// its string alone.
void RegisterFocusClips(engine::TimelineTypeRegistry& types) {
    using C = engine::ClipAsset;
    using B = YarvBattleFocusTrackClip;
    types.AddClip<B>("YarvBattleFocusTrackClip")
        .Field("onlyWorkForHome", &B::onlyWorkForHome)
        .Field("focusFOV", &B::focusFOV)
        .Field("updateAimPosPerFrame", &B::updateAimPosPerFrame)
        .Field("aimOffset", &B::aimOffset)
        .Field("targets", ClipField<B>(TargetsOf(&B::targets)))
        .Field("useNewParamForEnemy", &B::useNewParamForEnemy)
        .Field("EnemyParam", RecordOf<C>(&B::EnemyParam, BattleFoucsParamMembers()));
    using S = YarvVirtualCamSphereFocusClip;
    types.AddClip<S>("YarvVirtualCamSphereFocusClip")
        .Field("VirtualCamera",
               FieldOf<C>(&S::VirtualCamera,
                          engine::fields::MemberSetter<engine::ExposedReference<engine::VirtualCamera>>(
                              engine::fields::Value(&engine::ExposedReference<engine::VirtualCamera>::exposedName))))
        .Field("targets", ClipField<S>(TargetsOf(&S::targets)))
        .Field("outterRadius", &S::outterRadius)
        .Field("offsetOfWY", &S::offsetOfWY);
    using P = YarvVirtualCamPathData;
    // The path clip is registered without fields, unlike the other two; its settings belong to the
    // behaviour registered next.
    types.AddClip<YarvVirtualCamPathClip>("YarvVirtualCamPathClip");
    types.AddBehaviour<P>("YarvVirtualCamPathData")
        .Field("virtualCameraTarget",
               RecordOf<engine::PlayableBehaviour>(&P::virtualCameraTarget, TargetSelectMembers()))
        .Field("virtualCamPathTarget",
               RecordOf<engine::PlayableBehaviour>(&P::virtualCamPathTarget, TargetSelectMembers()))
        .Field("factorCurve", FieldOf<engine::PlayableBehaviour>(&P::factorCurve, CurveValue()));
}

YARV_LUA_PUBLISH(YarvBattleFocusTrackData) {
    engine::LuaClass<VirtualCamTargetSelect>("VirtualCamTargetSelect")
        .Constructor<>()
        .Field("target", &VirtualCamTargetSelect::target)
        .Field("index", &VirtualCamTargetSelect::index);
    engine::LuaClass<VirtualCamTargetSelectPlus>("VirtualCamTargetSelectPlus")
        .Constructor<>()
        .Field("target", &VirtualCamTargetSelectPlus::target)
        .Field("rootType", &VirtualCamTargetSelectPlus::rootType);
    // The lists are shared with the clip: scripts read them, and a script's list replaces the holder's own,
    // so that it reaches neither the clip nor the other plays of it.
    using Targets = std::vector<VirtualCamTargetSelectPlus>;
    // The getter returns the vector by value, so a script that changes the list it read must
    // assign it back for the change to count.
    engine::LuaClass<BattleFoucsParam>("BattleFoucsParam")
        .Constructor<>()
        .Field("focusFOV", &BattleFoucsParam::focusFOV)
        .Field("updateAimPosPerFrame", &BattleFoucsParam::updateAimPosPerFrame)
        .Field("aimOffset", &BattleFoucsParam::aimOffset)
        .Property(
            "targets", [](BattleFoucsParam& p) { return *p.targets; },
            [](BattleFoucsParam& p, Targets v) { p.targets.Rebind(std::move(v)); });
    using D = YarvBattleFocusTrackData;
    // The hooks are published with a null playable, which works because none of the three reads
    // its argument. Using the playable in one of them would break the calls from scripts.
    engine::LuaClass<D>("YarvBattleFocusTrackData")
        .Base<YarvVirtualCamDataBase>()
        .Constructor<>()
        .Field("onlyWorkForHome", &D::onlyWorkForHome)
        .Field("focusFOV", &D::focusFOV)
        .Field("updateAimPosPerFrame", &D::updateAimPosPerFrame)
        .Field("aimOffset", &D::aimOffset)
        .Field("useNewParamForEnemy", &D::useNewParamForEnemy)
        .Property(
            "targets", [](D& d) { return *d.targets; }, [](D& d, Targets v) { d.targets.Rebind(std::move(v)); })
        .Field("EnemyParam", &D::EnemyParam)
        .StaticProperty("GetFollowCamera", &D::GetFollowCamera)
        .Method("OnEnterClip", [](D& d) { d.OnEnterClip(engine::Playable::Null()); })
        .Method("OnMixerProcessFrame", [](D& d) { d.OnMixerProcessFrame(engine::Playable::Null()); })
        .Method("OnLeaveClip", [](D& d) { d.OnLeaveClip(engine::Playable::Null()); });
}

}  // namespace YarvTimeline
