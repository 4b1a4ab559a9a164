/*
 * Animates a camera on a dolly track and, in a second controller, turns the spread of two fingers
 * into camera depth. In the world map class, timed setters and pinch events only store a goal and
 * raise a flag; Update then advances lens, path offset and path position, in that order, once per
 * frame. A timed path move goes before a pinch, and both keep their goal in pathNewPosition. A
 * duration of zero bypasses the timers and writes at once. The depth controller skips the base
 * update while two fingers are down.
 */
#include "scene/camera/map/WorldMapCameras.h"

#include "engine/script/LuaClass.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/input/Input.h"
#include "engine/maths/Motion.h"
#include "engine/time/Time.h"

namespace YarvGame {

bool WorldMapSceneCtrl::CheckInit() { return VirtualCamera && trackedDolly; }

void WorldMapSceneCtrl::InitVirtualCamera() {
    engine::VirtualCamera* vcam = VirtualCamera.Get();
    if (!vcam) return;
    // A camera without this body leaves the handle empty; CheckInit then fails and the path
    // methods do nothing or return zero.
    trackedDolly = engine::Handle<engine::TrackedDolly>(vcam->GetBody<engine::TrackedDolly>());
    if (engine::TrackedDolly* dolly = trackedDolly.Get(); dolly && dolly->m_Path) SetTarget(dolly->m_Path->transform());
}

void WorldMapSceneCtrl::Begin() {
    VirtualCamMapSceneCtrl::Begin();
    StartZoom();
}

void WorldMapSceneCtrl::End() {
    VirtualCamMapSceneCtrl::End();
    StopZoom();
}

glm::vec3 WorldMapSceneCtrl::GetVirtualCameraPosition() {
    const engine::TrackedDolly* dolly = trackedDolly.Get();
    if (!VirtualCamera || !dolly || !dolly->m_Path) return glm::vec3(0.0f);
    return dolly->m_Path->EvaluatePositionAtUnit(dolly->m_PathPosition);
}

void WorldMapSceneCtrl::SetPathPosition(float pos, float duration) {
    if (!CheckInit()) return;
    // std::clamp needs an upper limit no smaller than the lower one, which the inner max
    // guarantees. With a range of 0 to 3, a request for 5 becomes 3; if the range is inverted, the
    // minimum wins.
    pos = std::clamp(pos, pathMinValue, std::max(pathMinValue, pathMaxValue));
    if (duration != 0.0f) {
        // Starting from the current position lets a new call in the middle of a move continue from
        // where the camera stands.
        pathOldPosition = trackedDolly->m_PathPosition;
        pathNewPosition = pos;
        pathDuration = duration;
        pathTime = 0.0f;
        startSetPath = true;
    } else {
        trackedDolly->m_PathPosition = pos;
    }
}

// Works like SetPathPosition but with its own timer and flag, so both can run together; the offset
// is not limited to a range.
void WorldMapSceneCtrl::SetPathOffset(const glm::vec3& offset, float duration) {
    if (!CheckInit()) return;
    if (duration != 0.0f) {
        pathOldOffset = trackedDolly->m_PathOffset;
        pathNewOffset = offset;
        pathOffsetDuration = duration;
        pathOffsetTime = 0.0f;
        startSetOffset = true;
    } else {
        trackedDolly->m_PathOffset = offset;
    }
}

float WorldMapSceneCtrl::GetPathPosition() { return CheckInit() ? trackedDolly->m_PathPosition : 0.0f; }

glm::vec3 WorldMapSceneCtrl::GetPositionAtPath(float pathValue) {
    if (!CheckInit() || !trackedDolly->m_Path) return glm::vec3(0.0f);
    return trackedDolly->m_Path->EvaluatePositionAtUnit(pathValue);
}

// With a duration, Update calls onFinish when the time is up, and a second timed call replaces the
// stored callback. Without one, onFinish runs before this returns, even if there is no camera.
void WorldMapSceneCtrl::SetCemeraFov(float fov, float duration, std::function<void()> onFinish) {
    engine::VirtualCamera* vcam = VirtualCamera.Get();
    if (duration != 0.0f) {
        oldFov = vcam ? vcam->m_Lens.FieldOfView : 0.0f;
        newFov = fov;
        fovDuration = duration;
        fovTime = 0.0f;
        startFov = true;
        onFovFinish = std::move(onFinish);
    } else {
        if (vcam) vcam->m_Lens.FieldOfView = fov;
        if (onFinish) onFinish();
    }
}

void WorldMapSceneCtrl::StartZoom() {
    // The flag makes repeated calls harmless. ZoomController has to be assigned before this runs,
    // since the handler is attached only here.
    if (isZoomOn) return;
    isZoomOn = true;
    if (Input::ZoomController* zoom = ZoomController.Get())
        zoom->OnPinchEvent = [h = engine::Handle<WorldMapSceneCtrl>(this)](Input::PinchRecognizer* pinch) {
            if (h) h->OnPinchCamera(pinch);
        };
}

void WorldMapSceneCtrl::StopZoom() {
    // End and OnDestroy both call this; the guard turns the second call into a no-op.
    if (!isZoomOn) return;
    if (Input::ZoomController* zoom = ZoomController.Get()) zoom->OnPinchEvent = nullptr;
    isZoomOn = false;
}

void WorldMapSceneCtrl::OnPinchCamera(Input::PinchRecognizer* pinch) {
    if (!CheckInit() || !pinch) return;
    // While a pinch is still being followed, the new goal builds on the last goal and not on the
    // lagging camera, so quick events add up. From 1.0 with a speed of 0.1, two changes of 5
    // pixels give 1.5 and then 2.0.
    const float base = startPinchPath ? pathNewPosition : trackedDolly->m_PathPosition;
    // By the change of the finger distance in pixels, not its ratio to the distance the pinch began at.
    float goal = base + ZoomSpeed * pinch->deltaDistance;
    // A pinch stays within 0 and MiddlePathValue even where the path range is wider. The lower
    // limit is applied last, so it wins if the two cross.
    const float lower = std::max(pathMinValue, 0.0f);
    const float upper = std::min(MiddlePathValue, pathMaxValue);
    if (goal > upper) goal = upper;
    if (goal < lower) goal = lower;
    pathNewPosition = goal;
    startPinchPath = true;
}

void WorldMapSceneCtrl::RaisePathValue(float p) {
    OnPathValueChange.Invoke(p);
    if (scriptOnPathValueChange) scriptOnPathValueChange(p);
}

void WorldMapSceneCtrl::Update() {
    VirtualCamMapSceneCtrl::Update();
    if (!CheckInit()) return;
    const float dt = engine::Time::deltaTime();
    engine::TrackedDolly* dolly = trackedDolly.Get();
    if (startFov) {
        fovTime += dt;
        if (engine::VirtualCamera* vcam = VirtualCamera.Get())
            vcam->m_Lens.FieldOfView = oldFov + (newFov - oldFov) * AnimCurve.Evaluate(fovTime / fovDuration);
        if (fovTime >= fovDuration) {
            startFov = false;
            fovTime = 0.0f;
            // The flag is lowered and the callback moved out before it runs, so that it can start
            // another lens animation without having its new state wiped.
            auto done = std::move(onFovFinish);
            onFovFinish = nullptr;
            if (done) done();
        }
    }
    // The finish callback can run arbitrary code, so the dolly is checked again before the path is
    // touched.
    if (!trackedDolly) return;
    if (startSetOffset) {
        pathOffsetTime += dt;
        dolly->m_PathOffset =
            pathOldOffset + (pathNewOffset - pathOldOffset) * AnimCurve.Evaluate(pathOffsetTime / pathOffsetDuration);
        if (pathOffsetTime >= pathOffsetDuration) {
            startSetOffset = false;
            pathOffsetTime = 0.0f;
        }
    }
    // A pinch goal waits while a timed move runs, as only one of them may write the path position
    // in a frame.
    if (startSetPath) {
        pathTime += dt;
        const float p =
            pathOldPosition + (pathNewPosition - pathOldPosition) * AnimCurve.Evaluate(pathTime / pathDuration);
        dolly->m_PathPosition = p;
        RaisePathValue(p);
        if (pathTime >= pathDuration) {
            startSetPath = false;
            pathTime = 0.0f;
        }
    } else if (startPinchPath) {
        // A zoom follow speed of 0 is an infinite smoothing time: the camera stays where it is.
        const float smooth = ZoomFollowSpeed != 0.0f ? 1.0f / ZoomFollowSpeed : engine::Motion::kInfinity;
        // A follow speed of 2 gives a smoothing time of 0.5. pinchDampVelocity carries the speed
        // between frames, which keeps the motion smooth when the goal changes.
        const float p = engine::Motion::SmoothDamp(dolly->m_PathPosition, pathNewPosition, pinchDampVelocity, smooth,
                                                   engine::Motion::kInfinity, dt);
        dolly->m_PathPosition = p;
        RaisePathValue(p);
        // Damping closes in on the goal without having to hit it exactly; this tolerance ends the
        // follow and with it the stream of change events.
        if (std::abs(dolly->m_PathPosition - pathNewPosition) < 1e-5f) startPinchPath = false;
    }
}

void WorldMapSceneCtrl::OnDestroy() {
    StopZoom();
    VirtualCamMapSceneCtrl::OnDestroy();
}

void CharacterOverviewCameraCtrl::Start() {
    config = engine::Handle<VirtualCamMapConfig>(sceneObject()->GetComponent<VirtualCamMapConfig>());
}

void CharacterOverviewCameraCtrl::Update() {
    const auto& touches = engine::Input::touches();
    if (touches.size() < 2) {
        // Lifting a finger ends the gesture: the running total starts again at zero, and -1 marks
        // that no distance has been measured yet.
        current = 0.0f;
        last = -1.0f;
        VirtualCamMapSceneCtrl::Update();
        return;
    }
    VirtualCamMapConfig* cfg = config.Get();
    if (!sceneObject()->activeInHierarchy() || !cfg) return;
    const float dist = glm::distance(touches[0].position, touches[1].position);
    // The first two-finger frame only records the distance, so its delta is 0 and the depth does
    // not jump.
    if (last == -1.0f) last = dist;
    float delta = dist - last;
    // The delta is cut to the room left in the gesture's range, then scaled, and the scaled amount
    // goes into both depth and total. With current at 3.5 and a delta of 1.0, it is cut to 0.2 and
    // scaled to 0.02, leaving current at 3.52.
    if (current + delta < min)
        delta = min - current;
    else if (current + delta > max)
        delta = max - current;
    delta *= 0.1f;
    // Besides the limit per gesture, the depth itself is held between -8 and 2 across gestures.
    cfg->OffsetFromCenter.z = std::clamp(cfg->OffsetFromCenter.z + delta, POSZMIN, POSZMAX);
    last = dist;
    current += delta;
}

YARV_LUA_PUBLISH(WorldMapCameras) {
    // OnPathValueChange maps to the single script function, not to the native event, so a script
    // that assigns it replaces the previous script listener.
    engine::LuaClass<WorldMapSceneCtrl>("WorldMapSceneCtrl")
        .Base<VirtualCamMapSceneCtrl>()
        .Method("SetPathPosition", &WorldMapSceneCtrl::SetPathPosition)
        .Method("SetPathOffset", &WorldMapSceneCtrl::SetPathOffset)
        .Method("GetPathPosition", &WorldMapSceneCtrl::GetPathPosition)
        .Method("GetPositionAtPath", &WorldMapSceneCtrl::GetPositionAtPath)
        .Method("SetPathRange", &WorldMapSceneCtrl::SetPathRange)
        .Method("SetCemeraFov", &WorldMapSceneCtrl::SetCemeraFov)
        .Method("StartZoom", &WorldMapSceneCtrl::StartZoom)
        .Method("StopZoom", &WorldMapSceneCtrl::StopZoom)
        .Method("IsZoomOn", &WorldMapSceneCtrl::IsZoomOn)
        .Field("ZoomController", &WorldMapSceneCtrl::ZoomController)
        .Field("ZoomSpeed", &WorldMapSceneCtrl::ZoomSpeed)
        .Field("ZoomFollowSpeed", &WorldMapSceneCtrl::ZoomFollowSpeed)
        .Field("TranslateTime", &WorldMapSceneCtrl::TranslateTime)
        .Field("ResetSpeed", &WorldMapSceneCtrl::ResetSpeed)
        .Field("MiddlePathValue", &WorldMapSceneCtrl::MiddlePathValue)
        .Field("OnPathValueChange", &WorldMapSceneCtrl::scriptOnPathValueChange);
    engine::LuaClass<CharacterOverviewCameraCtrl>("CharacterOverviewCameraCtrl").Base<VirtualCamMapSceneCtrl>();
    engine::LuaClass<SimulationTrainCameraCtrl>("SimulationTrainCameraCtrl")
        .Base<VirtualCamMapSceneCtrl>()
        .Constant("FOVMAX", SimulationTrainCameraCtrl::FOVMAX)
        .Constant("FOVMIN", SimulationTrainCameraCtrl::FOVMIN);
}

}  // namespace YarvGame
