/*
 * Runs a drag as a small state machine whose state is Target. A long press picks the target or
 * takes the one already set, pans move it over the plane and track what lies beneath it, and the
 * end of the touch drops it and clears it. Pan and drop do nothing without a target. Taps take a
 * separate path and need none. The press and the end come from the component's own recognizers,
 * taps and pans from the input manager, and SetPlane has to be called before a drag can follow the
 * finger.
 */
#include "scene/input/models/ModelDragCtrl.h"

#include <algorithm>

#include "engine/common/Exceptions.h"
#include "engine/layers/LayerMask.h"
#include "engine/log/Log.h"
#include "engine/physics/Physics.h"
#include "engine/ui/Screen.h"
#include "host/frame/AppFacade.h"
#include "host/frame/GameManager.h"
#include "host/frame/ManagerName.h"
#include "scene/camera/CameraModule.h"
#include "scene/input/GesturePackage.h"
#include "scene/input/InputManager.h"

namespace YarvGame::Input {

// Referenced by the link options of this library's users, so that the publication below is linked in
// although the client's own code may never call into this file.
extern "C" {
int yarv_scene_input_models_drag_anchor = 0;
}

namespace {

constexpr float kRayLength = 1000.0f;

std::shared_ptr<CameraModule> FindCameraModule() {
    auto* manager =
        LuaFramework::AppFacade::Instance().GetManager<LuaFramework::GameManager>(LuaFramework::ManagerName::Game);
    if (!manager) return nullptr;
    const auto& modules = manager->GameModuleList();
    auto it = modules.find("CameraModule");
    // An entry of another type under this name counts as no module.
    return it == modules.end() ? nullptr : std::dynamic_pointer_cast<CameraModule>(it->second);
}

}  // namespace

engine::Camera* ModelDragCtrl::SceneCamera() {
    // Held weakly, so this component does not keep the module alive; once it expires, the next
    // call looks it up again. A failed lookup is not remembered either.
    std::shared_ptr<CameraModule> module = _cameraModule.lock();
    if (!module) {
        module = FindCameraModule();
        _cameraModule = module;
    }
    if (module)
        if (engine::Camera* real = module->RealCamera()) return real;
    // No module counts as a module without a camera: the main camera stands in.
    engine::Log::Error("无法从CameraModule获取到Camera");
    // The error is logged on each call that ends here. One pan step asks for the camera twice,
    // once for the plane and once for the sweep, and so logs it twice.
    return engine::Camera::main();
}

// Ends a drag quietly: the target stays where it is and OnDragEnd is not called. OnClickObject and
// FstParam are kept, so taps are still reported.
void ModelDragCtrl::Clear() {
    OnPickTarget = nullptr;
    OnDragEnd = nullptr;
    OnSweepObject = nullptr;
    _prev = nullptr;
    Target = nullptr;
}

// The move plane is not copied, so a clone needs its own SetPlane before it can be dragged over
// one.
std::unique_ptr<engine::Component> ModelDragCtrl::Clone() const {
    auto copy = std::make_unique<ModelDragCtrl>();
    copy->Target = Target;
    copy->PickTargetLayer = PickTargetLayer;
    copy->SweepLayer = SweepLayer;
    copy->ClickLayer = ClickLayer;
    return copy;
}

void ModelDragCtrl::Awake() {
    _pressRecognizer = std::make_shared<LongPressRecognizer>();
    _pressRecognizer->minimumPressDuration = _pressTime;
    _pressRecognizer->requiredTouchesCount = 1;
    _pressRecognizer->allowableMovementCm = -1.0f;
    _pressRecognizer->gestureRecognizedEvent.Add(this, [this](LongPressRecognizer& r) { _OnBegin(r); });
    // The rectangle takes the screen size at the time of waking.
    _anyRecognizer = std::make_shared<AnyTouchRecognizer>(
        engine::Rect{0.0f, 0.0f, float(engine::Screen::width()), float(engine::Screen::height())});
    _anyRecognizer->onExitedEvent.Add(this, [this](AnyTouchRecognizer& r) { _OnEnd(r); });
}

void ModelDragCtrl::OnEnable() {
    // Without an input manager no taps or pans arrive, but the component's own two recognizers are
    // still registered.
    if (InputManager* m = InputManager::Find()) {
        m->AddReceiver(InputType::Tap, this);
        m->AddReceiver(InputType::Pan, this);
    }
    GesturePackage& package = GesturePackage::Instance();
    package.AddGestureRecognizer(_pressRecognizer);
    package.AddGestureRecognizer(_anyRecognizer);
}

void ModelDragCtrl::OnDisable() {
    // Forgets the swept object but keeps Target, so the next pan reports what it is over afresh.
    _prev = nullptr;
    if (GesturePackage* package = GesturePackage::Find()) {
        package->RemoveGestureRecognizer(_pressRecognizer);
        package->RemoveGestureRecognizer(_anyRecognizer);
    }
    if (InputManager* m = InputManager::Find()) {
        m->RemoveReceiver(InputType::Tap, this);
        m->RemoveReceiver(InputType::Pan, this);
    }
}

engine::Transform* ModelDragCtrl::_RayTarget(glm::vec2 screenPoint, int32_t layer) {
    engine::Camera* camera = SceneCamera();
    if (!camera) {
        engine::Log::Warning("Try to access the scene camera, but it does not exists");
        return nullptr;
    }
    engine::RaycastHit hit;
    if (!engine::Physics::Raycast(camera->ScreenPointToRay(screenPoint), hit, kRayLength, layer)) return nullptr;
    engine::Collider* collider = hit.collider.Get();
    return collider ? collider->transform() : nullptr;
}

glm::vec3 ModelDragCtrl::_Screen2PlanePoint(glm::vec2 screenPoint) {
    engine::Camera* camera = SceneCamera();
    if (!camera) return glm::vec3(0.0f);
    const engine::Ray ray = camera->ScreenPointToRay(screenPoint);
    float enter = 0.0f;
    if (!_movePlane.Raycast(ray, enter)) return glm::vec3(0.0f);
    // `enter` is the distance along the ray. From (0, 10, 0) straight down to a plane at height 0
    // it is 10, which gives (0, 0, 0).
    return ray.origin + ray.direction * enter;
}

bool ModelDragCtrl::UIObjFilter(const engine::SceneObject* object) {
    return object &&
           std::find(s_FilterUIObjName.begin(), s_FilterUIObjName.end(), object->name()) != s_FilterUIObjName.end();
}

void ModelDragCtrl::Report(const Callback& callback, const engine::LuaValue& fstParam, engine::Transform* target) {
    if (!callback) return;
    // A script callback that raises is its own failure; the drag goes on.
    try {
        callback(fstParam, target);
    } catch (const std::exception& e) {
        engine::Log::Exception(e.what());
    }
}

void ModelDragCtrl::_OnBegin(LongPressRecognizer& press) {
    const glm::vec2 at = press.touchLocation();
    // A target set beforehand, by a template or a script, skips the pick, and OnPickTarget is not
    // called for it.
    if (!Target) {
        Target = _RayTarget(at, PickTargetLayer);
        if (Target) Report(OnPickTarget, FstParam, Target.Get());
    }
    // Read again after the callback, since a script may have cleared or replaced Target in it.
    engine::Transform* target = Target.Get();
    if (!target) return;
    // Saved before the first move, so that _OnEnd can put the target back.
    _targetRawPos = target->localPosition();
    const glm::vec3 p = _Screen2PlanePoint(at);
    _rayRawPos = p;
    target->SetLocalPosition(p);
}

void ModelDragCtrl::_OnPanning(PanRecognizer& pan) {
    engine::Transform* target = Target.Get();
    if (!target) return;
    const glm::vec2 at = pan.touchLocation();
    target->SetLocalPosition(_Screen2PlanePoint(at));
    engine::Transform* over = _RayTarget(at, SweepLayer);
    // Reports changes only, and leaving counts as one: passing over nothing, A, A, nothing calls
    // back twice, with A and then with null.
    if (over != _prev.Get()) Report(OnSweepObject, FstParam, over);
    _prev = over;
}

void ModelDragCtrl::_OnEnd(AnyTouchRecognizer&) {
    engine::Transform* target = Target.Get();
    if (!target) return;
    engine::Transform* over = _prev.Get();
    // Dropped over nothing, the target returns to where the drag began; over an object it stays,
    // and the callback decides what follows.
    if (!over) target->SetLocalPosition(_targetRawPos);
    Report(OnDragEnd, FstParam, over);
    _prev = nullptr;
    // Cleared after the callback, so a script can still read Target in it. A target set by a
    // script is cleared too and must be set again for another drag.
    Target = nullptr;
}

void ModelDragCtrl::_OnTap(TapRecognizer& tap) {
    // A tap over an interface object that no longer exists is treated like one over the scene.
    engine::SceneObject* overUi = tap.isOnUI ? tap.isOnUI_Obj.Get() : nullptr;
    if (overUi) {
        // Shared by all instances. A failed lookup gives a negative number and is not stored, so
        // the next such tap tries again.
        if (!LayerUI) {
            const int ui = engine::LayerMask::NameToLayer("UI");
            if (ui >= 0) LayerUI = ui;
        }
        // An object on the UI layer stops the tap unless its name is in the filter list: "ClickBG"
        // lets it through, another name does not. Interface objects on other layers, or an unknown
        // UI layer, let it through as well.
        if (LayerUI && overUi->layer() == *LayerUI && !UIObjFilter(overUi)) return;
    }
    engine::Transform* hit = _RayTarget(tap.touchLocation(), ClickLayer);
    if (hit) Report(OnClickObject, FstParam, hit);
}

}  // namespace YarvGame::Input

// ---- what the scripts see ----

#include "engine/script/LuaClass.h"

YARV_LUA_PUBLISH(YarvGame_Input_ModelDragCtrl) {
    using namespace YarvGame::Input;
    // SceneCamera is published as a property, so merely reading it can search for the module and
    // log an error.
    engine::LuaClass<ModelDragCtrl>("ModelDragCtrl")
        .Method("Clear", &ModelDragCtrl::Clear)
        .Method("SetPlane", [](ModelDragCtrl& c, glm::vec3 point) { c.SetPlane(point); })
        .Method("SetPlane", [](ModelDragCtrl& c, glm::vec3 point, glm::vec3 normal) { c.SetPlane(point, normal); })
        .Property("SceneCamera", &ModelDragCtrl::SceneCamera)
        .Field("Target", &ModelDragCtrl::Target)
        .Field("PickTargetLayer", &ModelDragCtrl::PickTargetLayer)
        .Field("SweepLayer", &ModelDragCtrl::SweepLayer)
        .Field("ClickLayer", &ModelDragCtrl::ClickLayer)
        .Field("FstParam", &ModelDragCtrl::FstParam)
        .Field("OnPickTarget", &ModelDragCtrl::OnPickTarget)
        .Field("OnDragEnd", &ModelDragCtrl::OnDragEnd)
        .Field("OnSweepObject", &ModelDragCtrl::OnSweepObject)
        .Field("OnClickObject", &ModelDragCtrl::OnClickObject);
}
