/*
 * Runs the dungeon variant of the map camera on top of MapCameraDriver. Init binds the virtual
 * camera, config and bounds and sets `initOk`, without which the driver's Update does nothing.
 * MoveCameraToTargetWithRevolve stores a rotation goal and starts a driver move; Update then calls
 * AnimatedStep until the time is up.
 */
#include "scene/camera/map/DungeonCameraCtrl.h"

#include "scene/camera/map/MapCameraPublish.h"

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/log/Log.h"
#include "engine/maths/Motion.h"
#include "engine/time/Time.h"

namespace YarvGame {

// The search is repeated on every call while the handle is empty. Finding a target clears
// `missingNoted_`, so losing it later is reported once more.
engine::Transform* DungeonCameraCtrl::Target() {
    if (!_target) {
        if (engine::SceneObject* found = engine::SceneObject::Find("VirtualTarget")) {
            _target = engine::Handle<engine::Transform>(found->transform());
            missingNoted_ = false;
        } else if (!missingNoted_) {
            missingNoted_ = true;
            engine::Log::Warning("[DungeonCameraCtrl] no target set and no active \"VirtualTarget\"; waiting for one");
        }
    }
    return _target.Get();
}

void DungeonCameraCtrl::Init(engine::VirtualCamera* virtualCamera, VirtualCamMapConfig* config) {
    // A null argument keeps the camera already set; a null config falls back to the one on this
    // scene object.
    if (virtualCamera) VirtualCamera = engine::Handle<engine::VirtualCamera>(virtualCamera);
    config_ = engine::Handle<VirtualCamMapConfig>(config ? config : sceneObject()->GetComponent<VirtualCamMapConfig>());
    InitVirtualCamera();
    InitBounds();
    initOk = true;
}

// Each corner is replaced only if its marker exists. Running Init after SetBounds therefore lets
// existing markers win.
void DungeonCameraCtrl::InitBounds() {
    if (boundLB) minPoint = boundLB->position();
    if (boundRT) maxPoint = boundRT->position();
}

void DungeonCameraCtrl::MoveCameraToTargetWithRevolve(const glm::vec3& position, const glm::quat& quaternion,
                                                      float time) {
    engine::Transform* target = Target();
    if (!target) return;
    NeedRevolve = true;
    const glm::vec3 now = VirtualCamera ? VirtualCamera->transform()->eulerAngles() : glm::vec3(0.0f);
    const float yaw = engine::Transform::QuatToEuler(quaternion).y;
    // Only the yaw of the requested rotation is used. A camera at Euler angles (50, 10, 0) asked
    // for a yaw of 90 gets the goal (50, 90, 0).
    quatTarget = engine::Transform::EulerToQuat({now.x, yaw, now.z});
    MoveCameraOffset(position - target->position(), time, false, nullptr);
}

void DungeonCameraCtrl::AnimatedStep(engine::Transform* target) {
    MapCameraOffsetComponent* c = AutoUseCameraOffset ? offsetComponent.Get() : nullptr;
    engine::Transform* camera = VirtualCamera ? VirtualCamera->transform() : nullptr;
    if (duration != 0.0f) {
        curTime += engine::Time::deltaTime();
        const float s = curTime / duration;
        target->SetPosition(engine::Motion::Slerp(oldPos, NewPos + CurrentOffset(), AnimCurve.Evaluate(s)));
        // The turn starts from the camera's present rotation, not from a stored start, so each
        // frame covers a share of the angle still left.
        if (NeedRevolve && camera)
            camera->SetRotation(engine::Motion::Slerp(camera->rotation(), quatTarget, RotationAnimCurve.Evaluate(s)));
    } else {
        // Without a duration this state comes from StateUpdate, while the offset component is not
        // complete; the target then goes straight to its goal.
        target->SetPosition(NewPos + CurrentOffset());
        if (c) c->OffsetOver = true;
        if (NeedRevolve && camera) camera->SetRotation(quatTarget);
    }
    if (duration <= curTime) {
        // Cleared before FinishMove, because the callback run there may start another revolving
        // move that sets it again.
        NeedRevolve = false;
        FinishMove();
    }
}

YARV_LUA_PUBLISH(DungeonCameraCtrl) {
    auto dungeon = engine::LuaClass<DungeonCameraCtrl>("DungeonCameraCtrl");
    PublishDriver(dungeon);
    dungeon.Method("Init", &DungeonCameraCtrl::Init)
        .Method("SetBounds", &DungeonCameraCtrl::SetBounds)
        .Method("MoveCameraToTargetWithRevolve", &DungeonCameraCtrl::MoveCameraToTargetWithRevolve)
        .Field("NeedRevolve", &DungeonCameraCtrl::NeedRevolve);
}

}  // namespace YarvGame
