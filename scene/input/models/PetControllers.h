#pragma once
// The pet viewer: one pet model shown large, turned by a drag across it (yaw of the model, pitch of a
// camera pivot, with smoothing, inertia and limits) and zoomed by a pinch (a camera transform along its
// depth, the virtual camera's aim height following). The scripts hear when a turn or a zoom starts and
// ends through global events.

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/render/CameraComposer.h"
#include "engine/render/CameraRig.h"
#include "scene/input/GestureControllers.h"
#include "scene/input/InputReceivers.h"

namespace YarvGame::Input {

class PetRotateController : public engine::Component, public IPanReceiver, public IAnyTouchReceiver {
public:
    engine::Handle<engine::SceneObject> rotateSceneObject;
    engine::Handle<engine::Transform> verticalRoot;
    engine::Handle<engine::SceneObject> RTTextureObj;
    bool CanUICamera = false;
    bool Though3DUI = false;
    float modelRotateSpeed = 4.0f;
    float cameraRotateSpeed = 2.0f;
    float maxUpAngle = 40.0f;
    float maxDownAngle = 10.0f;
    float maxPitchAngle = 180.0f;
    float minPitchAngle = -180.0f;
    // Multiplies every turn; the start and end events go out only while it is exactly 1.
    float canRotate = 1.0f;
    // Set by the zoom controller: 0 while two fingers are down.
    float rotateMulti = 1.0f;
    float moveDamp = 0.05f;
    float deltax = 0.0f;
    float deltay = 0.0f;
    float target_deltax = 0.0f;
    float target_deltay = 0.0f;

    void SetCmTargetPos(float x, float y, float z) { cmTargetPos = {x, y, z}; }
    void SetModelRotateSpeed();
    void SetCameraRotateSpeed();
    void StartRevert(float duration, engine::Transform* cm, glm::vec3 originalCmPos, glm::vec3 targetCmPos,
                     glm::vec3 originalParentEuler, glm::vec3 targetParentEuler);
    // Into (-180, 180].
    static float ConvertToAngle180(float input);

    void OnGesturePan(PanRecognizer& recognizer) override;
    void OnGesturePanComplete(PanRecognizer& recognizer) override {}
    void OnEnteredEvent(AnyTouchRecognizer& recognizer) override;
    void OnExitedEvent(AnyTouchRecognizer& recognizer) override;

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<PetRotateController>(*this); }
    void RemapReferences(const engine::ObjectRemap& remap) override {
        rotateSceneObject = remap(rotateSceneObject);
        verticalRoot = remap(verticalRoot);
        RTTextureObj = remap(RTTextureObj);
    }

private:
    void Revert(float dt);
    void Turn(float dt);

    bool isOnSceneObject = false;
    float rotateSpeed = 4.0f;
    float verticalRotateSpeed = 0.0f;
    float deadTimer = 0.0f;
    bool isRotating = false;
    float exitTimer = 0.0f;
    glm::vec3 cmTargetPos{0.0f};
    float revertTimer = 0.0f;
    float revertDuration = 0.0f;
    engine::Handle<engine::Transform> cm;
    glm::vec3 originalCmPos{0.0f};
    glm::vec3 targetCmPos{0.0f};
    glm::vec3 originalParentEuler{0.0f};
    glm::vec3 targetParentEuler{0.0f};
    glm::quat originalVerticalQuaternion{1.0f, 0.0f, 0.0f, 0.0f};
};

class PetZoomController : public engine::Component {
public:
    engine::Handle<ZoomController> mZoomController;
    engine::Handle<PetRotateController> petRotateController;
    engine::Handle<engine::VirtualCamera> virtualCamera;
    bool CanUICamera = false;
    engine::Handle<engine::Transform> cm_pos;
    float maxZ = 5.46f;
    float minZ = 3.0f;
    float maxY = 0.0f;
    float minY = -1.21f;
    float zoomSpeed = 0.5f;
    float zoomDamp = 0.5f;
    float deadZone = 1.0f;
    float scrollWheelMulti = 1.5f;
    bool isZooming = false;
    float exitTimer = 0.0f;
    engine::Handle<engine::CameraComposer> aim;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void LateUpdate() override;

    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<PetZoomController>(*this); }
    void RemapReferences(const engine::ObjectRemap& remap) override {
        mZoomController = remap(mZoomController);
        petRotateController = remap(petRotateController);
        virtualCamera = remap(virtualCamera);
        cm_pos = remap(cm_pos);
        aim = remap(aim);
    }

    void OnPinchStart(PinchRecognizer* recognizer);
    void OnPinch(PinchRecognizer* recognizer);
    void OnPinchComplete(PinchRecognizer* recognizer);
};

}  // namespace YarvGame::Input
