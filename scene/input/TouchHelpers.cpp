/*
 * Turns recognizer and pointer events into callbacks, in three independent pieces. A named tap
 * runs from its recognizer through a ray from one static camera to the handler, so taps have no
 * effect until SetMainCamera has supplied that camera. The touch component makes its recognizer in
 * Awake and only registers and withdraws it in OnEnable and OnDisable, so Awake has to come first.
 * The map button relies on the order pointer down, begin drag, click to decide whether the click
 * presses it.
 */
#include "scene/input/TouchHelpers.h"

#include <limits>

#include "engine/common/Exceptions.h"
#include "engine/input/Input.h"
#include "engine/log/Log.h"
#include "engine/physics/Physics.h"
#include "engine/script/LuaClass.h"
#include "scene/input/GesturePackage.h"

namespace YarvGame::Input {

// GestureKitForLua -----------------------------------------------------------------------------------

void GestureKitForLua::AddClick(const std::string& name, engine::LuaFunction fun) {
    // The script function moves into the closure, so it lives as long as the recognizer's event
    // holds that closure. Both overloads share one registration path.
    AddClick(name, [fun = std::move(fun)](engine::SceneObject* hit) { fun.CallLogged({engine::LuaObject(hit)}); });
}

void GestureKitForLua::AddClick(const std::string& name, std::function<void(engine::SceneObject*)> fun) {
    // This check has to come before the recognizer is made: emplace would keep the old entry
    // without complaint, while the new recognizer would still be registered and out of
    // RemoveClick's reach.
    if (mTouches.count(name))
        throw engine::DuplicateKeyException("An item with the same key has already been added. Key: " + name);
    auto tap = std::make_shared<TapRecognizer>();
    // The closure holds the handler but not the recognizer, which arrives as the argument.
    // Capturing `tap` here would make the recognizer own itself and never be freed.
    tap->gestureRecognizedEvent.Add(nullptr, [fun = std::move(fun)](TapRecognizer& r) { OnTap(r, fun); });
    mTouches.emplace(name, tap);
    GesturePackage::Instance().AddGestureRecognizer(tap);
}

void GestureKitForLua::OnTap(TapRecognizer& tap, const std::function<void(engine::SceneObject*)>& fun) {
    if (tap.isOnUI) return;
    engine::Camera* cam = mCam.Get();
    // Warns once for the whole program, since the flag is static; setting a camera later does not
    // rearm it.
    if (!cam) {
        if (!warnedNoCamera_) engine::Log::Warning("GestureKitForLua: no main camera is set, taps are ignored");
        warnedNoCamera_ = true;
        return;
    }
    const engine::Ray ray = cam->ScreenPointToRay(tap.touchLocation());
    engine::RaycastHit hit;
    if (!engine::Physics::Raycast(ray, hit, std::numeric_limits<float>::infinity(),
                                  engine::Physics::kDefaultRaycastLayers))
        return;
    // The handler gets the collider's own object, not a parent, and is not called when the ray
    // hits nothing.
    if (engine::Collider* c = hit.collider.Get()) fun(c->sceneObject());
}

void GestureKitForLua::SetMainCamera(engine::SceneObject* object) {
    // A null object clears the camera, and taps are then ignored until another is set.
    mCam = engine::Handle<engine::Camera>(object ? object->GetComponent<engine::Camera>() : nullptr);
}

void GestureKitForLua::RemoveClick(const std::string& name) {
    // An unknown name leaves a null recognizer, which is still passed to the package; just the
    // erase is skipped.
    auto it = mTouches.find(name);
    std::shared_ptr<TapRecognizer> tap = it == mTouches.end() ? nullptr : it->second;
    GesturePackage::Instance().RemoveGestureRecognizer(tap);
    if (it != mTouches.end()) mTouches.erase(it);
}

void GestureKitForLua::ResetForTests() {
    mTouches.clear();
    mCam = {};
    warnedNoCamera_ = false;
}

// TouchActionCtrl ------------------------------------------------------------------------------------

void TouchActionCtrl::Awake() {
    // longPressTime is read here, once; a value set after waking does not reach this recognizer.
    m_recognizer = std::make_shared<LongPressRecognizer>();
    m_recognizer->minimumPressDuration = longPressTime;
    m_recognizer->allowableMovementCm = 1.0f;
    m_recognizer->requiredTouchesCount = -1;
    m_recognizer->gestureRecognizedEvent.Add(this, [this](LongPressRecognizer& r) { PressIsOnSelf(r); });
    m_recognizer->gestureCompleteEvent.Add(this, [this](LongPressRecognizer& r) { PressIsOnSelf(r); });
}

void TouchActionCtrl::OnEnable() { GesturePackage::Instance().AddGestureRecognizer(m_recognizer); }

void TouchActionCtrl::OnDisable() {
    // Find may give null, and then there is no package to withdraw from.
    if (GesturePackage* p = GesturePackage::Find()) p->RemoveGestureRecognizer(m_recognizer);
}

bool TouchActionCtrl::PressIsOnSelf(const LongPressRecognizer& r) const {
    // Objects are matched by name, not by identity.
    return r.isOnUI && r.isOnUI_Obj && r.isOnUI_Obj->name() == sceneObject()->name();
}

void TouchActionCtrl::OnPointerEnter(const engine::PointerEventData&) {
    // A second finger silences enter and exit; a count of 0, as with a mouse, still passes.
    if (engine::Input::touchCount() > 1) return;
    if (OnTouchEnter) OnTouchEnter();
}

void TouchActionCtrl::OnPointerExit(const engine::PointerEventData&) {
    if (engine::Input::touchCount() > 1) return;
    if (OnTouchExit) OnTouchExit();
}

void TouchActionCtrl::OnPointerUp(const engine::PointerEventData& data) {
    // The second release of a double click has a count of 2 and is not reported.
    if (data.clickCount > 1) return;
    if (OnTouchUp) OnTouchUp();
}

// WorldMapButton -------------------------------------------------------------------------------------

void WorldMapButton::OnPointerDown(const engine::PointerEventData& data) { isDraged = false; }

void WorldMapButton::OnBeginDrag(const engine::PointerEventData& data) {
    // Just a left drag counts, because just a left click can press the button.
    if (data.button == engine::PointerEventData::Button::Left) isDraged = true;
}

void WorldMapButton::OnPointerClick(const engine::PointerEventData& data) {
    if (data.button != engine::PointerEventData::Button::Left) return;
    // Press, drag, release: the flag goes false, true, and this click resets it without calling
    // Press. A plain click finds it false and presses.
    if (isDraged) {
        isDraged = false;
        return;
    }
    Press();
}

}  // namespace YarvGame::Input

// ---- what the scripts see ----

YARV_LUA_PUBLISH(YarvGame_Input_TouchHelpers) {
    using namespace YarvGame::Input;
    // AddClick is overloaded, so a lambda picks the variant that takes a script function.
    engine::LuaClass<GestureKitForLua>("GestureKitForLua")
        .Constructor<>()
        .Static("AddClick", [](const std::string& name,
                               engine::LuaFunction fun) { GestureKitForLua::AddClick(name, std::move(fun)); })
        .Static("SetMainCamera", &GestureKitForLua::SetMainCamera)
        .Static("RemoveClick", &GestureKitForLua::RemoveClick);
    engine::LuaClass<TouchActionCtrl>("TouchActionCtrl")
        .Field("longPressTime", &TouchActionCtrl::longPressTime)
        .Field("OnTouchEnter", &TouchActionCtrl::OnTouchEnter)
        .Field("OnTouchExit", &TouchActionCtrl::OnTouchExit)
        .Field("OnTouchUp", &TouchActionCtrl::OnTouchUp);
    engine::LuaClass<WorldMapButton>("WorldMapButton").Field("isDraged", &WorldMapButton::isDraged);
}
