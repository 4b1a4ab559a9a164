/*
 * Moves the parent of the active virtual camera toward a focus point and back, driven by clip
 * time. OnInit fetches the camera module, and OnEnterClip records the parent's position in the
 * clip's data, works out the destination and lists the data in moving_. OnMixerUpdate moves the
 * camera only for listed clips, and OnLeaveClip takes the clip off the list and restores the
 * recorded position. That list ties the steps together: a clip whose entry failed is ignored by
 * the later ones.
 */
#include "tracks/core/CameraFocusTrack.h"

#include <algorithm>

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/log/Log.h"
#include "engine/render/VirtualCameras.h"
#include "engine/timeline/TimelineTypes.h"
#include "timeline/env/Interfaces.h"
#include "timeline/player/YarvTimelineCtrl.h"
#include "tracks/core/TrackShared.h"

namespace YarvTimeline {

engine::Playable YarvCameraFocusClip::CreatePlayable(engine::PlayableGraph& graph, engine::SceneObject*) const {
    return CreateDataPlayable<YarvCameraFocusData>(graph, *this);
}

void YarvCameraFocusMixer::OnInit() { cameraModule = YarvTimelineCtrl::cameraModule(); }

bool YarvCameraFocusMixer::Moves(const YarvCameraFocusData* data) const {
    return std::find(moving_.begin(), moving_.end(), data) != moving_.end();
}

void YarvCameraFocusMixer::OnEnterClip(engine::Playable clip) {
    auto* data = clip.GetBehaviourAs<YarvCameraFocusData>();
    if (!data || !cameraModule) return;
    // The camera is moved through its parent, so a camera without one cannot be handled. Returning
    // before moving_ is filled makes the update and the leave skip this clip too.
    engine::VirtualCamera* vcam = cameraModule->GetActiveVirtualCamera();
    if (!vcam || !vcam->transform()->parent()) {
        engine::Log::Error("[YarvCameraFocusMixer]no camera parent node");
        return;
    }
    // Start of the move in, end of the move back, and the position restored on leave, so it must
    // be read before this clip moves anything.
    data->m_kParentOrgPos = cameraModule->positionOfParent();
    IActor* owner = timelineCtrl ? timelineCtrl->GetActor(timelineCtrl->ownerActor.Get()) : nullptr;
    IActor* target = timelineCtrl ? timelineCtrl->GetActor(timelineCtrl->targetActor.Get()) : nullptr;
    // Both helpers write only when they find their actor or formation; otherwise m_kEndPos keeps
    // the value it already had.
    auto positionOf = [](IActor* actor, glm::vec3& out) {
        if (actor && actor->sceneObject()) out = actor->sceneObject()->transform()->position();
    };
    auto centreOf = [](IActor* actor, glm::vec3& out) {
        IFormation* formation = YarvTimelineCtrl::formation();
        if (actor && formation) out = formation->GetFormationCenterPos(actor->forceId());
    };
    switch (data->TargetPos) {
        case CameraPos::SELF: positionOf(owner, data->m_kEndPos); break;
        case CameraPos::TARGET: positionOf(target, data->m_kEndPos); break;
        case CameraPos::SELF_CENTER: centreOf(owner, data->m_kEndPos); break;
        case CameraPos::TARGET_CENTER: centreOf(target, data->m_kEndPos); break;
        // SELF_NO_ROTATE and NONE end up here and travel to m_kEndPos as it stands.
        default: break;
    }
    moving_.push_back(data);
}

void YarvCameraFocusMixer::OnMixerUpdate(const engine::FrameData&, engine::Object*) {
    // While paused nothing is written, so the camera parent stays where the last update put it.
    if (IsPaused || !cameraModule) return;
    for (engine::Playable clip : currentPlayables) {
        const auto* data = clip.GetBehaviourAs<YarvCameraFocusData>();
        if (!data || !Moves(data)) continue;
        const auto t = static_cast<float>(clip.GetTime());
        const auto d = static_cast<float>(clip.GetDuration());
        const float a = data->focusDuration.min * d;
        const float b = data->focusDuration.max * d;
        const glm::vec3 from = data->m_kParentOrgPos, to = data->m_kEndPos;
        // With a 4 second clip and focusDuration 0.25 to 0.75, a is 1 and b is 3: t = 0.5 is
        // halfway in, t = 2 holds at the target, t = 3.5 is halfway back. The test for a = 0
        // avoids a division by zero and lets such a clip start with the hold.
        if (a != 0 && t <= a) {
            cameraModule->SetPositionOfParent(from + (to - from) * std::clamp(t / a, 0.0f, 1.0f));
        } else if (a < t && t < b) {
            cameraModule->SetPositionOfParent(to);
        } else if (b != 0 && t > b) {
            cameraModule->SetPositionOfParent(to + (from - to) * std::clamp((t - b) / (d - b), 0.0f, 1.0f));
        }
    }
}

void YarvCameraFocusMixer::OnLeaveClip(engine::Playable clip) {
    const auto* data = clip.GetBehaviourAs<YarvCameraFocusData>();
    auto it = std::find(moving_.begin(), moving_.end(), data);
    // Null data is never listed, so this also guards the dereference below. Erasing the entry
    // keeps a second leave from moving the camera again.
    if (it == moving_.end()) return;
    moving_.erase(it);
    if (cameraModule) cameraModule->SetPositionOfParent(data->m_kParentOrgPos);
}

engine::Playable YarvCameraFocusTrack::CreateTrackMixer(engine::PlayableGraph& graph, engine::SceneObject*,
                                                        int inputCount) const {
    return CreateMixer<YarvCameraFocusMixer>(graph, inputCount, [](YarvCameraFocusMixer&) {});
}

void RegisterCameraFocusTracks(engine::TimelineTypeRegistry& types) {
    // Built on the first call and kept until the program ends, so references to it outlive this
    // function.
    static const engine::fields::Members<FloatRange> rangeMembers = [] {
        engine::fields::Members<FloatRange> m;
        m["min"] = engine::fields::Value(&FloatRange::min);
        m["max"] = engine::fields::Value(&FloatRange::max);
        return m;
    }();
    using B = engine::PlayableBehaviour;
    types.AddTrack<YarvCameraFocusTrack>("YarvCameraFocusTrack");
    types.AddClip<YarvCameraFocusClip>("YarvCameraFocusClip");
    types.AddBehaviour<YarvCameraFocusData>("YarvCameraFocusData")
        .Field("focusDuration", RecordOf<B>(&YarvCameraFocusData::focusDuration, rangeMembers))
        .Field("TargetPos", &YarvCameraFocusData::TargetPos)
        .Field("m_kParentOrgPos", &YarvCameraFocusData::m_kParentOrgPos)
        .Field("m_kEndPos", &YarvCameraFocusData::m_kEndPos);
}

}  // namespace YarvTimeline
