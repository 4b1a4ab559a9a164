#include "scene/input/models/ModelComponents.h"

#include "engine/assets/FieldSetters.h"
#include "scene/input/models/ModelDragCtrl.h"
#include "scene/input/models/PetControllers.h"

namespace YarvGame::Input {

void RegisterModelComponents(engine::ComponentRegistry& r) {
    using namespace engine::fields;
    auto& rotate = Add<PetRotateController>(r, "PetRotateController").fields;
    rotate["rotateSceneObject"] = OfComponent<PetRotateController>(NodeObject(&PetRotateController::rotateSceneObject));
    rotate["verticalRoot"] = OfComponent<PetRotateController>(Ref(&PetRotateController::verticalRoot));
    rotate["RTTextureObj"] = OfComponent<PetRotateController>(NodeObject(&PetRotateController::RTTextureObj));
    rotate["CanUICamera"] = Bool(&PetRotateController::CanUICamera);
    rotate["Though3DUI"] = Bool(&PetRotateController::Though3DUI);
    rotate["modelRotateSpeed"] = Float(&PetRotateController::modelRotateSpeed);
    rotate["cameraRotateSpeed"] = Float(&PetRotateController::cameraRotateSpeed);
    rotate["maxUpAngle"] = Float(&PetRotateController::maxUpAngle);
    rotate["maxDownAngle"] = Float(&PetRotateController::maxDownAngle);
    rotate["maxPitchAngle"] = Float(&PetRotateController::maxPitchAngle);
    rotate["minPitchAngle"] = Float(&PetRotateController::minPitchAngle);
    rotate["canRotate"] = Float(&PetRotateController::canRotate);
    rotate["moveDamp"] = Float(&PetRotateController::moveDamp);

    auto& zoom = Add<PetZoomController>(r, "PetZoomController").fields;
    zoom["CanUICamera"] = Bool(&PetZoomController::CanUICamera);
    zoom["maxZ"] = Float(&PetZoomController::maxZ);
    zoom["minZ"] = Float(&PetZoomController::minZ);
    zoom["maxY"] = Float(&PetZoomController::maxY);
    zoom["minY"] = Float(&PetZoomController::minY);
    zoom["zoomSpeed"] = Float(&PetZoomController::zoomSpeed);
    zoom["zoomDamp"] = Float(&PetZoomController::zoomDamp);
    zoom["deadZone"] = Float(&PetZoomController::deadZone);
    zoom["scrollWheelMulti"] = Float(&PetZoomController::scrollWheelMulti);

    auto& drag = Add<ModelDragCtrl>(r, "ModelDragCtrl").fields;
    drag["PickTargetLayer"] = Int(&ModelDragCtrl::PickTargetLayer);
    drag["SweepLayer"] = Int(&ModelDragCtrl::SweepLayer);
    drag["ClickLayer"] = Int(&ModelDragCtrl::ClickLayer);
}

}  // namespace YarvGame::Input
