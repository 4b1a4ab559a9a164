/*
 * Plays an authored animation on a camera built for the clip and offers that camera to the mixer.
 * Entering builds the rig, copies lens values, sets up a private playable graph and places the
 * rig's node by StartPos. Each frame then sets the graph's time by hand and, for SELF, slides the
 * node towards the target. The animation drives the rig's camera while PlaceRig and the slide move
 * the node, so the two motions add up. Leaving undoes the mirroring and releases the graph before
 * the rig.
 */
#include "tracks/frame/VirtualCamAnimation.h"

#include <cmath>

#define GLM_ENABLE_EXPERIMENTAL
#include <glm/gtc/quaternion.hpp>
#include <glm/gtx/quaternion.hpp>

#include "engine/anim/Animator.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/maths/Motion.h"
#include "engine/playables/ClipPlayables.h"
#include "engine/timeline/TimelineTypes.h"
#include "timeline/env/Interfaces.h"
#include "timeline/player/TMLDebug.h"
#include "timeline/player/YarvTimelineCtrl.h"
#include "timeline/player/YarvTimelineUtils.h"
#include "tracks/core/TrackShared.h"
#include "tracks/frame/CameraRigParts.h"
#include "ui_widgets/graphics/ImageFlipper.h"

namespace YarvTimeline {

namespace {

// Multiplied on the right of a rotation, this turns the node by a quarter about its own vertical
// axis before the actor's rotation applies.
const glm::quat kYawMinus90 = glm::quat(glm::radians(glm::vec3(0.0f, -90.0f, 0.0f)));

}  // namespace

// Copies the authored settings only. The graph, the rig handles and the mirror logic belong to one
// play, so a copy starts without them; two data objects would otherwise claim the same graph. A
// new authored field has to be added to this list, or copies lose it.
YarvVirtualCamAnimationV2Data::YarvVirtualCamAnimationV2Data(const YarvVirtualCamAnimationV2Data& other)
    : YarvVirtualCamDataBase(other),
      StartPos(other.StartPos),
      AnimClip(other.AnimClip),
      MirrorCameraEnemy(other.MirrorCameraEnemy),
      MirrorCameraSelf(other.MirrorCameraSelf),
      lerpDuration(other.lerpDuration),
      autoFieldOfView(other.autoFieldOfView),
      fieldOfView(other.fieldOfView),
      lightPrefab(other.lightPrefab),
      lightPos(other.lightPos),
      nearClipPlane(other.nearClipPlane),
      farClipPlane(other.farClipPlane) {}

// Covers data destroyed without OnLeaveClip having run; after a normal leave graph_ is already
// empty and this does nothing.
YarvVirtualCamAnimationV2Data::~YarvVirtualCamAnimationV2Data() { ReleaseGraph(); }

// Force 1 takes MirrorCameraSelf and every other force, 0 included, takes MirrorCameraEnemy.
// Without an actor there is no mirroring.
bool YarvVirtualCamAnimationV2Data::IsMirror(IActor* actor) const {
    if (!actor) return false;
    return actor->forceId() == 1 ? MirrorCameraSelf : MirrorCameraEnemy;
}

void YarvVirtualCamAnimationV2Data::OnEnterClip(engine::Playable) {
    // The frame and leave hooks make the same test, so a clip without an animation never builds or
    // tears down a rig.
    if (!AnimClip) return;
    YarvTimelineCtrl* ctrl = timelineCtrl;
    DynamicCameraRig rig = DynamicCameraRig::Build(ctrl);
    dynamicCameraRig = engine::Handle<engine::SceneObject>(rig.root);
    node_ = engine::Handle<engine::SceneObject>(rig.node);
    if (engine::SceneObject* prefab = lightPrefab.Get()) {
        engine::SceneObject* light = engine::Instantiate(prefab, rig.camera->transform());
        light->transform()->SetPosition(lightPos);
        light->transform()->SetRotation(glm::quat(1, 0, 0, 0));
    }

    engine::VirtualCamera* vcam = rig.camera->AddComponent<engine::VirtualCamera>();
    virtualCamera = engine::Handle<engine::VirtualCamera>(vcam);
    ICameraModule* module = YarvTimelineCtrl::cameraModule();
    engine::Camera* real = module ? module->GetCamera() : nullptr;
    camera = engine::Handle<engine::Camera>(real);

    cameraMirrorLogic_ = YarvGame::UI::CameraMirrorLogic::Create(real);
    IActor* owner = ctrl ? ctrl->GetActor(ctrl->ownerActor.Get()) : nullptr;
    // The logic object is created whether or not the view is mirrored; only OnEnter depends on the
    // side, and OnLeaveClip pairs it under the same condition.
    if (cameraMirrorLogic_ && IsMirror(owner)) cameraMirrorLogic_->OnEnter();

    // Without a game camera only the authored lens values can apply.
    vcam->m_Lens.NearClipPlane =
        nearClipPlane > 0 ? nearClipPlane : (real ? real->nearClipPlane : vcam->m_Lens.NearClipPlane);
    vcam->m_Lens.FarClipPlane =
        farClipPlane > 0 ? farClipPlane : (real ? real->farClipPlane : vcam->m_Lens.FarClipPlane);
    // The authored angle goes in raw here; the frame hook replaces it by the adaptive one when a
    // camera module exists. In automatic mode the game camera's angle is taken once, on entry.
    vcam->m_Lens.FieldOfView = autoFieldOfView ? (real ? real->fieldOfView : vcam->m_Lens.FieldOfView) : fieldOfView;

    VirtualCamera = virtualCamera;
    if (AssumeVirtualCameraLowPriority) vcam->priority = 0;

    engine::Animator* anim = rig.camera->AddComponent<engine::Animator>();
    if (!anim) {
        // VirtualCamera is already set at this point, so the mixer can still show the camera, but
        // graph_ stays empty and the frame hook stops before setting any times.
        TMLDebug::LogError(ctrl, "Can not find animator.");
        return;
    }
    animator = engine::Handle<engine::Animator>(anim);
    graph_ = std::make_unique<engine::PlayableGraph>(rig.camera);
    engine::PlayableOutput& output = graph_->CreateOutput("Animation", anim);
    mixerPlayable_ = engine::AnimationMixerPlayable::Create(*graph_, 1);
    clipPlayable_ = engine::AnimationClipPlayable::Create(*graph_, AnimClip.Get());
    // The mixer has a single input, and weight 1 passes the clip's pose through at full strength.
    graph_->Connect(clipPlayable_, mixerPlayable_, 0, 1.0f);
    output.SetSourcePlayable(mixerPlayable_);
    // The node is placed before the graph starts, so the animation begins from the right spot;
    // this also fills the two ends that the slide in OnMixerProcessFrame uses.
    PlaceRig();
    graph_->Play();
}

void YarvVirtualCamAnimationV2Data::PlaceRig() {
    engine::SceneObject* nodeObject = node_.Get();
    if (!nodeObject) return;
    engine::Transform* node = nodeObject->transform();
    YarvTimelineCtrl* ctrl = timelineCtrl;
    engine::SceneObject* ownerObject = ctrl ? ctrl->ownerActor.Get() : nullptr;
    engine::SceneObject* targetObject = ctrl ? ctrl->targetActor.Get() : nullptr;
    const bool needsTarget = StartPos == CameraPos::TARGET || StartPos == CameraPos::TARGET_CENTER;

    // Reset first, because the owner's scale is multiplied in below and would otherwise pile up if
    // the rig were placed again. The neutral pose keeps scale 1.
    node->SetLocalScale(glm::vec3(1.0f));
    // A placement whose objects are missing has nothing to stand on: it takes the neutral pose.
    if (StartPos == CameraPos::NONE || !ownerObject || (needsTarget && !targetObject)) {
        node->SetRotation(kYawMinus90);
        return;
    }
    // Only the owner's x scale is read and applied to all three axes, so an unevenly scaled owner
    // does not distort the camera's path.
    node->SetLocalScale(node->localScale() * ownerObject->transform()->localScale().x);

    engine::Transform* owner = ownerObject->transform();
    const auto forceOf = [ctrl](engine::SceneObject* o) {
        IActor* actor = ctrl->GetActor(o);
        return actor ? actor->forceId() : 0;
    };
    IFormation* formation = YarvTimelineCtrl::formation();
    // How far the slide goes: the part of the distance to the target that exceeds the formation's
    // default. At distance 10 with a default of 6 it is 4 units towards the target; at 6 or less,
    // or without a target or formation, it is zero.
    const auto endOffset = [&]() -> glm::vec3 {
        if (!targetObject || !formation) return glm::vec3(0.0f);
        const glm::vec3 d = targetObject->transform()->position() - owner->position();
        const float length = glm::length(d);
        if (length <= formation->defaultDistance() || length <= 0.00001f) return glm::vec3(0.0f);
        return (length - formation->defaultDistance()) * (d / length);
    };

    switch (StartPos) {
        case CameraPos::SELF:
        case CameraPos::SELF_NO_ROTATE: {
            node->SetPosition(owner->position());
            glm::quat rotation = owner->rotation() * kYawMinus90;
            // SELF also turns the rig from the owner's forward to the target. An owner targeting
            // itself is left out, and so is a target on the same spot, since a zero vector cannot
            // be normalised.
            if (StartPos == CameraPos::SELF && targetObject && targetObject != ownerObject) {
                const glm::vec3 toTarget = targetObject->transform()->position() - owner->position();
                if (glm::length(toTarget) > 0.00001f)
                    rotation = glm::rotation(owner->forward(), glm::normalize(toTarget)) * rotation;
            }
            node->SetRotation(rotation);
            // The slide's ends are stored for SELF_NO_ROTATE as well, though the frame hook moves
            // the node for SELF only.
            m_kParentStartPos = StartPos == CameraPos::SELF ? node->position() : owner->position();
            m_kParentEndPos = node->position() + endOffset();
            break;
        }
        case CameraPos::TARGET:
            node->SetPosition(targetObject->transform()->position());
            node->SetRotation(targetObject->transform()->rotation() * kYawMinus90);
            break;
        case CameraPos::SELF_CENTER:
            // The centre placements set the position alone and leave the rotation as it is;
            // without a formation the node does not move.
            if (formation) node->SetPosition(formation->GetFormationCenterPos(forceOf(ownerObject)));
            break;
        case CameraPos::TARGET_CENTER:
            if (formation) node->SetPosition(formation->GetFormationCenterPos(forceOf(targetObject)));
            break;
        default: break;
    }
}

void YarvVirtualCamAnimationV2Data::OnMixerProcessFrame(engine::Playable clip) {
    if (!AnimClip) return;
    engine::VirtualCamera* vcam = virtualCamera.Get();
    if (vcam && !autoFieldOfView)
        if (ICameraModule* module = YarvTimelineCtrl::cameraModule())
            vcam->m_Lens.FieldOfView = module->GetAdaptiveFov(fieldOfView);

    const float t = static_cast<float>(clip.GetTime());
    const float T = static_cast<float>(clip.GetDuration());
    engine::SceneObject* node = node_.Get();
    // The window is given in fractions of the clip. With min 0.25, max 0.75 and a clip of 4
    // seconds it runs from 1 to 3 seconds, so at 2 seconds u is 0.5. Before it opens the node
    // stays where PlaceRig put it.
    if (node && StartPos == CameraPos::SELF && lerpDuration.min * T < t) {
        // Past the window the node is at the end: a frame never lands exactly on the window's close, and
        // the last frame inside it would leave the camera short of the run by a frame rate's worth.
        const float span = (lerpDuration.max - lerpDuration.min) * T;
        // A window of no width gives u = 1 straight away, which also avoids dividing by zero.
        const float u =
            t < lerpDuration.max * T && span > 0 ? engine::Motion::Clamp01((t - lerpDuration.min * T) / span) : 1.0f;
        node->transform()->SetPosition(m_kParentStartPos + (m_kParentEndPos - m_kParentStartPos) * u);
    }

    // Driven by hand and kept paused, the animation shows the pose at t whatever the frame rate.
    if (!graph_) return;
    clipPlayable_.SetTime(t);
    // The two clocks differ: the clip playable gets time within the clip, the mixer the
    // controller's time if there is one. Two seconds into a clip that starts at 3, they would be 2
    // and 5.
    mixerPlayable_.SetTime(timelineCtrl ? timelineCtrl->Time() : t);
    if (auto* mixer = engine::AnimationMixerPlayable::Of(mixerPlayable_)) mixer->playState = engine::PlayState::Paused;
}

void YarvVirtualCamAnimationV2Data::OnLeaveClip(engine::Playable) {
    if (!AnimClip) return;
    YarvTimelineCtrl* ctrl = timelineCtrl;
    IActor* owner = ctrl ? ctrl->GetActor(ctrl->ownerActor.Get()) : nullptr;
    // The mirroring is ended before the logic is disposed of, and disposal comes before reset
    // because it needs the live pointer.
    if (cameraMirrorLogic_ && IsMirror(owner)) cameraMirrorLogic_->OnLeave();
    YarvGame::UI::CameraMirrorLogic::Dispose(cameraMirrorLogic_.get());
    cameraMirrorLogic_.reset();
    // The graph's output drives the animator on the rig's camera, so the graph is taken down while
    // that component still exists.
    ReleaseGraph();
    DynamicCameraRig::Destroy(dynamicCameraRig.Get());
    dynamicCameraRig = {};
    node_ = {};
    virtualCamera = {};
    animator = {};
    VirtualCamera = {};
}

// May be called repeatedly: an empty graph_ is skipped. The playable handles are cleared too, as
// they refer to nodes of the destroyed graph.
void YarvVirtualCamAnimationV2Data::ReleaseGraph() {
    if (graph_) graph_->Destroy();
    graph_.reset();
    mixerPlayable_ = {};
    clipPlayable_ = {};
}

// ---- clip ----

engine::ClipCaps YarvVirtualCamAnimationV2Clip::clipCaps() const {
    return engine::ClipCaps(uint32_t(engine::ClipCaps::Blending) | uint32_t(engine::ClipCaps::ClipIn));
}

engine::Playable YarvVirtualCamAnimationV2Clip::CreatePlayable(engine::PlayableGraph& graph,
                                                               engine::SceneObject*) const {
    engine::Playable playable = CreateDataPlayable<YarvVirtualCamAnimationV2Data>(graph, *this);
    InitializeData(*playable.GetBehaviourAs<YarvVirtualCamAnimationV2Data>());
    return playable;
}

namespace {
// Gives null when the clip has no template or one of another type; both callers test for it.
const YarvVirtualCamAnimationV2Data* TemplateOf(const engine::ClipAsset& clip) {
    return dynamic_cast<const YarvVirtualCamAnimationV2Data*>(clip.templateData.get());
}
}  // namespace

// The animation's own length sets the clip's length, so 2.5 seconds of animation make a 2.5 second
// clip. A missing template or a length of zero falls back to the default, which keeps the clip
// from having no duration.
double YarvVirtualCamAnimationV2Clip::Duration() const {
    const YarvVirtualCamAnimationV2Data* data = TemplateOf(*this);
    const double length = data ? YarvTimelineUtils::GetAnimationClipLength(data->AnimClip.Get()) : 0.0;
    return length > 0 ? length : kDefaultClipDuration;
}

std::string YarvVirtualCamAnimationV2Clip::DisplayName() const {
    const YarvVirtualCamAnimationV2Data* data = TemplateOf(*this);
    // Both the template and its animation are tested before the name is read, so an unfilled clip
    // can still be listed.
    return data && data->AnimClip ? data->AnimClip->name() : InvalidDisplayName;
}

void RegisterVirtualCamAnimationClip(engine::TimelineTypeRegistry& types) {
    using D = YarvVirtualCamAnimationV2Data;
    // The clip type has no fields of its own: the settings are registered on the behaviour, which
    // TemplateOf also reads for the length and the name.
    types.AddClip<YarvVirtualCamAnimationV2Clip>("YarvVirtualCamAnimationV2Clip");
    types.AddBehaviour<D>("YarvVirtualCamAnimationV2Data")
        .Field("StartPos", &D::StartPos)
        .Field("MirrorCameraEnemy", &D::MirrorCameraEnemy)
        .Field("MirrorCameraSelf", &D::MirrorCameraSelf)
        .Field("lerpDuration", RecordOf<engine::PlayableBehaviour>(&D::lerpDuration, FloatRangeMembers()))
        .Field("autoFieldOfView", &D::autoFieldOfView)
        .Field("fieldOfView", &D::fieldOfView)
        .Field("lightPos", &D::lightPos)
        .Field("nearClipPlane", &D::nearClipPlane)
        .Field("farClipPlane", &D::farClipPlane);
}

}  // namespace YarvTimeline
