/*
 * Fills a component registry with one entry per component type, each holding a table of setters
 * keyed by field name. The helpers wrap member pointers, so a key is tied to its member here and
 * nowhere else in this code; a renamed member needs its key kept if existing templates are to go
 * on working. Runtime state, such as timers and callbacks, gets no key.
 */
#include "scene/input/models/ModelComponents.h"

#include "engine/assets/FieldSetters.h"
#include "scene/input/LongPressEventTrigger.h"
#include "scene/input/TouchHelpers.h"
#include "scene/input/models/ModelDragCtrl.h"
#include "scene/input/models/PetControllers.h"

namespace YarvGame::Input {

void RegisterModelComponents(engine::ComponentRegistry& r) {
    using namespace engine::fields;
    // Bound by reference, since a copy would collect the setters and lose them. Each such
    // reference is used up before the next Add, so nothing here depends on it staying valid
    // afterwards.
    auto& rotate = Add<PetRotateController>(r, "PetRotateController").fields;
    rotate["rotateSceneObject"] = OfComponent<PetRotateController>(NodeObject(&PetRotateController::rotateSceneObject));
    rotate["verticalRoot"] = OfComponent<PetRotateController>(Ref(&PetRotateController::verticalRoot));
    rotate["RTTextureObj"] = OfComponent<PetRotateController>(NodeObject(&PetRotateController::RTTextureObj));
    rotate["CanUICamera"] = Bool(&PetRotateController::CanUICamera);
    rotate["Though3DUI"] = Bool(&PetRotateController::Though3DUI);
    // Neither speed acts directly: SetModelRotateSpeed or SetCameraRotateSpeed copies one into the
    // speed that turning uses.
    rotate["modelRotateSpeed"] = Float(&PetRotateController::modelRotateSpeed);
    rotate["cameraRotateSpeed"] = Float(&PetRotateController::cameraRotateSpeed);
    rotate["maxUpAngle"] = Float(&PetRotateController::maxUpAngle);
    rotate["maxDownAngle"] = Float(&PetRotateController::maxDownAngle);
    rotate["maxPitchAngle"] = Float(&PetRotateController::maxPitchAngle);
    rotate["minPitchAngle"] = Float(&PetRotateController::minPitchAngle);
    // A number, not a flag: it scales the turn, while events and zooming need exactly 1. At 0.5
    // the model turns at half speed and sends no events.
    rotate["canRotate"] = Float(&PetRotateController::canRotate);
    rotate["moveDamp"] = Float(&PetRotateController::moveDamp);

    auto& zoom = Add<PetZoomController>(r, "PetZoomController").fields;
    // Its zoom controller is the one on its own object and its aim the camera's, both found when it wakes.
    zoom["petRotateController"] =
        OfComponent<PetZoomController>(NodeComponent(&PetZoomController::petRotateController));
    zoom["virtualCamera"] = OfComponent<PetZoomController>(NodeComponent(&PetZoomController::virtualCamera));
    zoom["cm_pos"] = OfComponent<PetZoomController>(Ref(&PetZoomController::cm_pos));
    zoom["CanUICamera"] = Bool(&PetZoomController::CanUICamera);
    // The depth range also drives the aim height, crosswise: minZ goes with maxY and maxZ with
    // minY.
    zoom["maxZ"] = Float(&PetZoomController::maxZ);
    zoom["minZ"] = Float(&PetZoomController::minZ);
    zoom["maxY"] = Float(&PetZoomController::maxY);
    zoom["minY"] = Float(&PetZoomController::minY);
    zoom["zoomSpeed"] = Float(&PetZoomController::zoomSpeed);
    zoom["zoomDamp"] = Float(&PetZoomController::zoomDamp);
    zoom["deadZone"] = Float(&PetZoomController::deadZone);
    zoom["scrollWheelMulti"] = Float(&PetZoomController::scrollWheelMulti);

    // Interface objects carry the touch helpers; their events and callbacks are the scripts' to fill.
    auto& press = Add<LongPressEventTrigger>(r, "LongPressEventTrigger").fields;
    press["TimeInterval"] = Float(&LongPressEventTrigger::TimeInterval);
    press["TimeDelay"] = Float(&LongPressEventTrigger::TimeDelay);
    press["IsRepeat"] = Bool(&LongPressEventTrigger::IsRepeat);
    // Has to be set before the component wakes, because Awake copies it into the recognizer.
    Add<TouchActionCtrl>(r, "TouchActionCtrl").fields["longPressTime"] = Float(&TouchActionCtrl::longPressTime);
    // Authored as the toolkit's own button is; whether a drag swallows the next click is the press's state.
    Add<WorldMapButton>(r, "WorldMapButton").fields["interactable"] =
        Set<engine::Selectable, bool>([](engine::Selectable& s, const bool& v) { s.SetInteractable(v); });

    auto& drag = Add<ModelDragCtrl>(r, "ModelDragCtrl").fields;
    // Refers to another object, so ModelDragCtrl redirects it in RemapReferences when objects are
    // copied.
    drag["Target"] = OfComponent<ModelDragCtrl>(Ref(&ModelDragCtrl::Target));
    drag["PickTargetLayer"] = Int(&ModelDragCtrl::PickTargetLayer);
    drag["SweepLayer"] = Int(&ModelDragCtrl::SweepLayer);
    drag["ClickLayer"] = Int(&ModelDragCtrl::ClickLayer);
}

}  // namespace YarvGame::Input
