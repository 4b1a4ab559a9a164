/*
 * Turns a displayed model by dragging and moves its camera by pinching. A touch must first land on
 * the model, which sets a flag; pans then store target deltas, and Update eases the working deltas
 * towards them and applies the turn. The zoom controller shifts a transform's depth and derives
 * the aim height from it each frame. The two are coupled by rotateMulti, which zooming sets to 0
 * so that a pinch does not also turn the model, and by canRotate, which must be exactly 1 for
 * zooming and for the global events.
 */
#include "scene/input/models/PetControllers.h"

#include <algorithm>
#include <cmath>

#include "engine/input/Input.h"
#include "engine/physics/Physics.h"
#include "engine/time/Time.h"
#include "engine/ui/Camera.h"
#include "host/lua/Util.h"
#include "scene/input/InputManager.h"
#include "ui/root/UIManager.h"

namespace YarvGame::Input {

// Referenced by the link options of this library's users, so that the publication below is linked in
// although the client's own code may never call into this file.
extern "C" {
int yarv_scene_input_models_pet_anchor = 0;
}

namespace {

// The end events follow the end of a turn or a zoom by this long.
constexpr float kExitDelay = 0.5f;
// A drag that has not stepped for this long has stopped.
constexpr float kDeadTime = 0.05f;

void SendGlobalEvent(const char* name) {
    LuaFramework::Util::CallMethod("EventManager", "OnGlobalEvent", {engine::LuaValue(name)});
}

// The object whose child a hit collider is; a collider on a root belongs to nothing.
engine::SceneObject* ParentOf(const engine::RaycastHit& hit) {
    engine::Collider* c = hit.collider.Get();
    engine::Transform* parent = c ? c->transform()->parent() : nullptr;
    return parent ? parent->sceneObject() : nullptr;
}

// Counts down; true once, on the step that reaches 0 or passes it.
bool CountDown(float& timer, float dt) {
    // A timer at 0 is idle, so arming one is just setting it. From 0.5 with steps of 0.2 it goes
    // to 0.3, then 0.1, then passes 0, is set to 0 and returns true that one time.
    if (timer <= 0.0f) return false;
    timer -= dt;
    if (timer > 0.0f) return false;
    timer = 0.0f;
    return true;
}

// Blends two rotations by the shorter way. A quaternion and its negative are the same rotation, so
// a negative dot product flips one of them. The weighted sum is shorter than unit length and must
// be normalized to be a rotation again.
glm::quat Nlerp(glm::quat a, glm::quat b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    if (glm::dot(a, b) < 0.0f) b = -b;
    return glm::normalize(a * (1.0f - t) + b * t);
}

}  // namespace

// ---- rotate ----

void PetRotateController::SetModelRotateSpeed() {
    rotateSpeed = modelRotateSpeed;
    // Zero makes Turn leave out the vertical part altogether.
    verticalRotateSpeed = 0.0f;
}

void PetRotateController::SetCameraRotateSpeed() {
    rotateSpeed = cameraRotateSpeed;
    verticalRotateSpeed = cameraRotateSpeed;
}

// Records the start and end; Revert does the moving, from Update. The vertical root starts from
// its rotation at this moment, whereas the other starting values are the caller's. A duration of 0
// or less moves nothing, as Revert takes it for idle.
void PetRotateController::StartRevert(float duration, engine::Transform* cmTransform, glm::vec3 originalCm,
                                      glm::vec3 targetCm, glm::vec3 originalParent, glm::vec3 targetParent) {
    cm = cmTransform;
    originalCmPos = originalCm;
    targetCmPos = targetCm;
    originalParentEuler = originalParent;
    targetParentEuler = targetParent;
    if (engine::Transform* root = verticalRoot.Get()) originalVerticalQuaternion = root->localRotation();
    revertTimer = duration;
    revertDuration = duration;
}

// Brings an angle into -180 to 180, both ends included: 350 becomes -10, -200 becomes 160, and 540
// drops to 180 and stays there.
float PetRotateController::ConvertToAngle180(float input) {
    while (input > 360.0f) input -= 360.0f;
    while (input < -360.0f) input += 360.0f;
    if (input > 180.0f) input -= 360.0f;
    if (input < -180.0f) input += 360.0f;
    return input;
}

void PetRotateController::OnEnable() {
    if (InputManager* m = InputManager::Find()) {
        // Both are needed: the touch event marks that the finger is on the model, and pans are
        // ignored without that mark.
        m->AddReceiver(InputType::Pan, this);
        m->AddReceiver(InputType::AnyTouch, this);
    }
}

void PetRotateController::OnDisable() {
    if (InputManager* m = InputManager::Find()) {
        m->RemoveReceiver(InputType::Pan, this);
        m->RemoveReceiver(InputType::AnyTouch, this);
    }
}

void PetRotateController::OnEnteredEvent(AnyTouchRecognizer& recognizer) {
    engine::Camera* camera = engine::Camera::main();
    engine::SceneObject* model = rotateSceneObject.Get();
    if (!camera || !model) return;
    const glm::vec2 at = recognizer.touchLocation();
    engine::RaycastHit hit;
    if (engine::Physics::Raycast(camera->ScreenPointToRay(at), hit)) {
        // The hit collider must be a direct child of the model; one on the model itself or deeper
        // down does not match.
        if (ParentOf(hit) == model) {
            target_deltax = target_deltay = 0.0f;
            isOnSceneObject = true;
        }
        // A scene hit settles the matter even when it is another object, so the interface camera
        // is tried only when the main camera's ray meets nothing.
        return;
    }
    if (!CanUICamera) return;
    engine::Camera* uiCamera = UIManager::UICamera();
    if (!uiCamera || !engine::Physics::Raycast(uiCamera->ScreenPointToRay(at), hit)) return;
    engine::SceneObject* owner = ParentOf(hit);
    // A hit on a child of RTTextureObj counts as touching the model.
    if (owner && (owner == model || owner == RTTextureObj.Get())) isOnSceneObject = true;
}

void PetRotateController::OnExitedEvent(AnyTouchRecognizer&) {
    isRotating = false;
    target_deltax = target_deltay = 0.0f;
    // Armed on each release. A turn begun within the half second sets it back to 0, so quick
    // repeated drags end in a single exit event.
    exitTimer = kExitDelay;
    isOnSceneObject = false;
}

void PetRotateController::OnGesturePan(PanRecognizer& r) {
    // The touch must have begun on the model and be the only one; interface hits block it, and 3D
    // interface hits do too unless Though3DUI is set.
    if (r.isOnUI || (r.isOn3DGUI && !Though3DUI) || !isOnSceneObject || engine::Input::touchCount() > 1) return;
    if (!isRotating) {
        isRotating = true;
        exitTimer = 0.0f;
        if (canRotate == 1.0f) SendGlobalEvent("OnPetRotateEnter");
    }
    // Each pan step restarts the idle clock that Update uses to notice a finger held still.
    deadTimer = 0.0f;
    target_deltax = r.deltaTranslation.x;
    // Only the vertical step is limited: 90 becomes 60, while a horizontal 90 stays.
    target_deltay = std::clamp(r.deltaTranslation.y, -60.0f, 60.0f);
}

void PetRotateController::Revert(float dt) {
    if (revertTimer <= 0.0f) return;
    revertTimer -= dt;
    // The last step is measured at 0, not past it, so that the revert ends exactly on its targets.
    const float left = revertDuration > 0.0f ? std::max(revertTimer, 0.0f) / revertDuration : 0.0f;
    // Starts fast and slows towards the end: with half the time left the share is 1 - 0.25 = 0.75,
    // and with none left it is 1.
    const float k = std::clamp(1.0f - left * left, 0.0f, 1.0f);
    if (engine::Transform* c = cm.Get()) c->SetLocalPosition(originalCmPos + (targetCmPos - originalCmPos) * k);
    if (engine::Transform* root = verticalRoot.Get()) {
        // The parent's angles are blended as plain numbers, so 350 to 10 runs down through 180. A
        // caller who wants the short way has to pass 370, or start from -10. The root itself turns
        // back to no rotation.
        if (engine::Transform* parent = root->parent())
            parent->SetEulerAngles(originalParentEuler + (targetParentEuler - originalParentEuler) * k);
        root->SetLocalRotation(Nlerp(originalVerticalQuaternion, glm::quat(1.0f, 0.0f, 0.0f, 0.0f), k));
    }
    if (revertTimer < 0.0f) revertTimer = 0.0f;
}

void PetRotateController::Turn(float dt) {
    engine::SceneObject* model = rotateSceneObject.Get();
    if (!model || engine::Input::touchCount() > 1) return;
    // Any factor at 0 stops the turn without touching the deltas, which go on easing in Update.
    const float factor = rotateMulti * canRotate * dt;
    engine::Transform* t = model->transform();
    t->SetLocalRotation(t->localRotation() *
                        glm::angleAxis(glm::radians(deltax * rotateSpeed * factor), glm::vec3(0, 1, 0)));
    glm::vec3 euler = t->localEulerAngles();
    // Converted before clamping, because an angle read as 350 means -10 and would otherwise jump
    // to the upper limit. The limits bound the turn about the y axis, and the minimum must not
    // exceed the maximum, as std::clamp requires.
    euler.y = std::clamp(ConvertToAngle180(euler.y), minPitchAngle, maxPitchAngle);
    t->SetLocalEulerAngles(euler);

    engine::Transform* root = verticalRoot.Get();
    // With no vertical speed the limits below are not applied either.
    if (verticalRotateSpeed <= 0.0f || !root) return;
    root->SetLocalRotation(root->localRotation() *
                           glm::angleAxis(glm::radians(deltay * verticalRotateSpeed * factor), glm::vec3(1, 0, 0)));
    // Read as 0 to 360, so upward tilt appears just below 360. With limits of 30 down and 20 up,
    // 35 is set to 30, and 335, being under 340, is set to -20. Both corrections also zero the
    // other two angles.
    const float pitch = root->localEulerAngles().x;
    if (pitch > maxDownAngle && pitch < 180.0f)
        root->SetLocalEulerAngles({maxDownAngle, 0.0f, 0.0f});
    else if (pitch > 180.0f && pitch < 360.0f - maxUpAngle)
        root->SetLocalEulerAngles({-maxUpAngle, 0.0f, 0.0f});
}

// Turn comes last so that it uses this frame's eased deltas and its limits apply to whatever
// Revert has just set.
void PetRotateController::Update() {
    const float dt = engine::Time::deltaTime();
    if (engine::SceneObject* model = rotateSceneObject.Get()) {
        engine::Transform* t = model->transform();
        // Covers a tenth of the remaining way per frame, whatever the frame time: a gap of 10
        // becomes 9, then 8.1. A position set elsewhere is pulled back towards cmTargetPos.
        t->SetPosition(t->position() + (cmTargetPos - t->position()) * 0.1f);
    }
    Revert(dt);
    // CountDown stands first so that the timer runs even while canRotate is not 1; the event is
    // then dropped, not delayed.
    if (CountDown(exitTimer, dt) && canRotate == 1.0f) SendGlobalEvent("OnPetRotateExit");
    // With steps of 0.02 after the last pan, the clock reads 0.02, 0.04, 0.06, and the fourth
    // update clears the targets.
    if (deadTimer < kDeadTime)
        deadTimer += dt;
    else
        target_deltax = target_deltay = 0.0f;

    const float damp = std::clamp(moveDamp, 0.0f, 1.0f);
    // Each axis eases by itself. With a damp of 0.5 and a target of 10, the delta goes 0, 5, 7.5.
    // Once the target is 0 it loses a tenth per frame and is cut to 0 at 1 or below, so that the
    // model comes to rest instead of creeping.
    for (auto [delta, target] : {std::pair{&deltax, target_deltax}, std::pair{&deltay, target_deltay}}) {
        if (target != 0.0f)
            *delta += (target - *delta) * damp;
        else if (std::abs(*delta) > 1.0f)
            *delta *= 0.9f;
        else
            *delta = 0.0f;
    }
    Turn(dt);
}

// ---- zoom ----

void PetZoomController::Awake() {
    ZoomController* zoom = sceneObject()->GetComponent<ZoomController>();
    // Adds the controller when the object has none, so OnEnable has one to hook into.
    if (!zoom) zoom = sceneObject()->AddComponent<ZoomController>();
    mZoomController = zoom;
}

void PetZoomController::OnEnable() {
    aim = engine::CameraComposer::Of(virtualCamera.Get());
    ZoomController* zoom = mZoomController.Get();
    if (!zoom) return;
    // Assigned, not added: earlier handlers are replaced. The closures hold `this`, which is why
    // OnDisable clears them.
    zoom->OnPinchStartEvent = [this](PinchRecognizer* r) { OnPinchStart(r); };
    zoom->OnPinchEvent = [this](PinchRecognizer* r) { OnPinch(r); };
    zoom->OnPinchCompleteEvent = [this](PinchRecognizer* r) { OnPinchComplete(r); };
}

void PetZoomController::OnDisable() {
    ZoomController* zoom = mZoomController.Get();
    if (!zoom) return;
    zoom->OnPinchStartEvent = nullptr;
    zoom->OnPinchEvent = nullptr;
    zoom->OnPinchCompleteEvent = nullptr;
}

void PetZoomController::OnPinchStart(PinchRecognizer*) {
    if (PetRotateController* rotate = petRotateController.Get()) rotate->rotateMulti = 0.0f;
}

void PetZoomController::OnPinch(PinchRecognizer* r) {
    PetRotateController* rotate = petRotateController.Get();
    const bool canRotate = rotate && rotate->canRotate == 1.0f;
    if (!isZooming) {
        // Set on the first step whatever the permission, so the enter event can be sent on that
        // step only.
        isZooming = true;
        if (canRotate && r->deltaScale != 0.0f) SendGlobalEvent("OnPetZoomEnter");
    }
    engine::Transform* t = cm_pos.Get();
    // Steps within the dead zone, or while rotation is not fully allowed, leave the depth alone.
    if (!canRotate || !t || std::abs(r->deltaScale) <= deadZone) return;
    glm::vec3 local = t->localPosition();
    float depth = local.z - zoomSpeed * r->deltaDistance;
    // Each direction checks only the limit it moves towards, so a depth already outside the other
    // limit eases back without a jump. From 5, with a speed of 0.01 and a distance of 50, the goal
    // is 4.5; a damp of 0.2 then gives 4.9.
    if (r->deltaScale > 0.0f)
        depth = std::max(depth, minZ);
    else
        depth = std::min(depth, maxZ);
    local.z += (depth - local.z) * std::clamp(zoomDamp, 0.0f, 1.0f);
    t->SetLocalPosition(local);
}

void PetZoomController::OnPinchComplete(PinchRecognizer*) {
    isZooming = false;
    exitTimer = kExitDelay;
    if (PetRotateController* rotate = petRotateController.Get()) rotate->rotateMulti = 1.0f;
}

void PetZoomController::Update() {
    PetRotateController* rotate = petRotateController.Get();
    // CountDown stands first, so the timer runs out even without a rotate controller.
    if (CountDown(exitTimer, engine::Time::deltaTime()) && rotate && rotate->canRotate == 1.0f)
        SendGlobalEvent("OnPetZoomExit");
    // Rewritten every frame from the number of fingers, so a pinch that never completes cannot
    // leave turning off. A value a script writes to rotateMulti lasts until this line runs again.
    if (rotate) rotate->rotateMulti = engine::Input::touchCount() < 2 ? 1.0f : 0.0f;
}

void PetZoomController::LateUpdate() {
    engine::CameraComposer* composer = aim.Get();
    engine::Transform* t = cm_pos.Get();
    if (!composer || !t) return;
    // A range without depth would divide by zero: the aim stays at the near height.
    const float share = maxZ != minZ ? (t->localPosition().z - minZ) / (maxZ - minZ) : 0.0f;
    // Near is high and far is low. For depths 2 to 10 and heights 1 to 3, a depth of 4 gives a
    // share of 0.25 and a height of 1 + 2 * 0.75 = 2.5. The share is not clamped, so a depth
    // outside the range carries the height past its limits.
    composer->trackedObjectOffset.y = minY + (maxY - minY) * (1.0f - share);
}

}  // namespace YarvGame::Input

// ---- what the scripts see ----

#include "engine/script/LuaClass.h"

YARV_LUA_PUBLISH(YarvGame_Input_PetControllers) {
    using namespace YarvGame::Input;
    // The speed in use has no field here; scripts choose it through the two speed setters.
    engine::LuaClass<PetRotateController>("PetRotateController")
        .Method("SetCmTargetPos", &PetRotateController::SetCmTargetPos)
        .Method("SetModelRotateSpeed", &PetRotateController::SetModelRotateSpeed)
        .Method("SetCameraRotateSpeed", &PetRotateController::SetCameraRotateSpeed)
        .Method("StartRevert", &PetRotateController::StartRevert)
        .Method("OnGesturePan", &PetRotateController::OnGesturePan)
        .Static("ConvertToAngle180", &PetRotateController::ConvertToAngle180)
        .Field("rotateSceneObject", &PetRotateController::rotateSceneObject)
        .Field("verticalRoot", &PetRotateController::verticalRoot)
        .Field("RTTextureObj", &PetRotateController::RTTextureObj)
        .Field("CanUICamera", &PetRotateController::CanUICamera)
        .Field("Though3DUI", &PetRotateController::Though3DUI)
        .Field("modelRotateSpeed", &PetRotateController::modelRotateSpeed)
        .Field("cameraRotateSpeed", &PetRotateController::cameraRotateSpeed)
        .Field("maxUpAngle", &PetRotateController::maxUpAngle)
        .Field("maxDownAngle", &PetRotateController::maxDownAngle)
        .Field("maxPitchAngle", &PetRotateController::maxPitchAngle)
        .Field("minPitchAngle", &PetRotateController::minPitchAngle)
        .Field("canRotate", &PetRotateController::canRotate)
        .Field("rotateMulti", &PetRotateController::rotateMulti)
        .Field("moveDamp", &PetRotateController::moveDamp)
        .Field("deltax", &PetRotateController::deltax)
        .Field("deltay", &PetRotateController::deltay)
        .Field("target_deltax", &PetRotateController::target_deltax)
        .Field("target_deltay", &PetRotateController::target_deltay);
}
