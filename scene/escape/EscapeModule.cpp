/*
 * Turns a press of Escape into one action: it goes to a shown message box, else to the registered
 * callback, else to a quit request. One module object, created on demand and kept across scene
 * loads, polls the key and holds the callback. Separately, EscItem lets callers ask whether a UI
 * element could be clicked now and then click it from code. IsClickable fills the pointer data
 * that SendPointerClickMessage sends, so it should run first.
 */
#include "scene/escape/EscapeModule.h"

#include <vector>

#include "engine/core/Player.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/log/Log.h"
#include "engine/script/LuaClass.h"
#include "engine/time/Time.h"
#include "engine/ui/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Screen.h"
#include "foundation/language/LanguageModule.h"
#include "host/frame/GameManager.h"
#include "scene/services/SceneServices.h"

namespace YarvGame {

// ---------------------------------------------------------------- the module

EscapeModule* EscapeModule::GetInst() {
    if (!instance) {
        engine::SceneObject* go = engine::SceneObject::Create("EscapeModule");
        engine::DontDestroyOnLoad(go);
        // The component is not stored here: Awake sets instance, and the return below hands out
        // whatever it stored. Callers therefore still test for null.
        go->AddComponent<EscapeModule>();
    }
    return instance;
}

void EscapeModule::Awake() { instance = this; }

void EscapeModule::OnDestroy() {
    // Only the registered module clears the pointer, so destroying a duplicate does not unregister
    // the current one.
    if (instance == this) instance = nullptr;
}

void EscapeModule::SetEscapeClickCB(Callback luaCB) {
    EscapeModule* m = GetInst();
    if (!m) return;
    // Clearing first means that a null callback leaves the slot empty, and Escape then leads to
    // QuitGame. A native callback always counts as having handled the key.
    m->onEscapeClick = nullptr;
    if (luaCB)
        m->onEscapeClick = [luaCB] {
            luaCB();
            return true;
        };
}

void EscapeModule::SetEscapeClickCB(engine::LuaFunction luaCB) {
    EscapeModule* m = GetInst();
    if (!m) return;
    m->onEscapeClick = nullptr;
    if (luaCB.IsValid())
        m->onEscapeClick = [luaCB] {
            // The script function may have become invalid since it was registered. Returning false
            // then lets Update go on to QuitGame.
            if (!luaCB.IsValid()) return false;
            luaCB.CallLogged({});
            return true;
        };
}

void EscapeModule::QuitGame() {
    // The game manager can refuse here; Quit skips that question and calls the exit hook directly.
    if (LuaFramework::GameManager::CanQuitGame()) Quit();
}

void EscapeModule::Quit() {
    if (exitGame)
        exitGame();
    else
        SceneServices::NoteEmpty(exitGame);
}

void EscapeModule::QuitGameOwn() {
    if (!showQuitBox) {
        SceneServices::NoteEmpty(showQuitBox);
        return;
    }
    auto& language = Language::LanguageModule::Instance();
    // Returns at once with the game still running; the player quits only when the box runs the
    // callback passed here.
    showQuitBox(language.GetBundleString(22), language.GetBundleString(34), [] { engine::Player::Quit(); });
}

void EscapeModule::Update() {
    if (!engine::Input::GetKeyDown(engine::KeyCode::Escape)) return;
    float now = engine::Time::time();
    // Presses within half a second of the last handled one are ignored: after one at 10.0, a press
    // at 10.4 is dropped and one at 10.6 counts. A press given to a message box does not restart
    // this interval.
    if (now - lastClickTime <= 0.5f) return;
    if (messageBoxIsShowing && messageBoxIsShowing()) {
        if (messageBoxEscape) messageBoxEscape();
        return;
    }
    lastClickTime = now;
    // Called through a copy: the callback may replace itself.
    if (auto call = onEscapeClick; call && call()) return;
    QuitGame();
}

// ---------------------------------------------------------------- items

bool EscItem::IsClickable() {
    engine::SceneObject* go = sceneObject();
    if (!go || !go->activeInHierarchy()) return false;
    // With this flag, being active is enough: neither screen position nor covering elements
    // matter, and pointerData keeps its earlier contents.
    if (ignoreRaycastCheck) return true;
    engine::SceneObject* uiCameraObject = engine::SceneObject::FindWithTag("GuiCamera");
    engine::Camera* uiCamera = uiCameraObject ? uiCameraObject->GetComponent<engine::Camera>() : nullptr;
    glm::vec3 world = go->transform()->position();
    // Without a GUI camera the world position is taken as pixels directly.
    glm::vec3 screen = uiCamera ? uiCamera->WorldToScreenPoint(world) : world;
    float w = static_cast<float>(engine::Screen::width());
    float h = static_cast<float>(engine::Screen::height());
    // An element may lie up to offsetRange outside the screen. With a range of 50 on a width of
    // 1920, an x of 1950 passes and is then pulled back to 1920 for the raycast.
    if (screen.x < -offsetRange || screen.x > w + offsetRange) return false;
    if (screen.y < -offsetRange || screen.y > h + offsetRange) return false;
    float x = std::min(screen.x, w);
    float y = std::min(screen.y, h);
    pointerData = engine::PointerEventData{};
    pointerData.button = engine::PointerEventData::Button::Left;
    pointerData.position = {x, y};
    engine::EventSystem* events = engine::EventSystem::current();
    if (!events) return false;
    // In the order a touch would meet them: a panel sorted above the element covers it.
    static std::vector<engine::RaycastResult> hits;
    events->RaycastAll(pointerData.position, hits);
    for (const engine::RaycastResult& hit : hits) {
        engine::SceneObject* object = hit.gameObject.Get();
        // Hits on other layers are skipped, and the first one on layer 5 decides. It must be this
        // object or a direct child; a deeper descendant does not count.
        if (!object || object->layer() != 5) continue;
        engine::Transform* parent = object->transform()->parent();
        return object == go || (parent && parent->sceneObject() == go);
    }
    return false;
}

void EscItem::SendPointerClickMessage() {
    engine::SceneObject* go = sceneObject();
    if (!go) return;
    bool restore = false;
    bool wasEnabled = false;
    // The pass setting is switched off for the duration of the click and put back afterwards, but
    // only if its old value could be read.
    if (ignoreRaycastCheck && SceneServices::getEventPass && SceneServices::getEventPass(go, &wasEnabled)) {
        restore = true;
        if (SceneServices::setEventPass) SceneServices::setEventPass(go, false);
    }
    engine::Pointer::Click(go, pointerData);
    if (restore && SceneServices::setEventPass) SceneServices::setEventPass(go, wasEnabled);
}

void EscItem::SetState(int32_t newState) {
    // Scripts pass a plain number, so values outside 0 to 2 are ignored and the state stays as it
    // was.
    if (newState >= 0 && newState <= 2) state = static_cast<State>(newState);
}

const std::vector<EscItem*>& EscItem::GetEscItemsInChildren(engine::SceneObject* obj) {
    // One shared list is refilled on each call, so the returned reference shows new contents after
    // the next call. A null object gives an empty list.
    tempEscItemList.clear();
    if (obj) tempEscItemList = obj->GetComponentsInChildren<EscItem>();
    return tempEscItemList;
}

YARV_LUA_PUBLISH_ENUM(EscItemState) {
    engine::LuaEnum<EscItem::State>("EscItem.State")
        .Value("Hold", EscItem::State::Hold)
        .Value("Normal", EscItem::State::Normal)
        .Value("Disabled", EscItem::State::Disabled);
}

YARV_LUA_PUBLISH(EscapeModule) {
    // Only the script form of SetEscapeClickCB is published; the other overload serves native
    // callers.
    engine::LuaClass<EscapeModule>("EscapeModule")
        .Static("SetEscapeClickCB", [](engine::LuaFunction cb) { EscapeModule::SetEscapeClickCB(std::move(cb)); })
        .Static("QuitGame", &EscapeModule::QuitGame)
        .Static("Quit", &EscapeModule::Quit)
        .Static("QuitGameOwn", &EscapeModule::QuitGameOwn);
    // The lambda for GetEscItemsInChildren returns by value, so scripts receive a copy that later
    // calls do not change.
    engine::LuaClass<EscItem>("EscItem")
        .Method("IsClickable", &EscItem::IsClickable)
        .Method("SendPointerClickMessage", &EscItem::SendPointerClickMessage)
        .Method("GetState", &EscItem::GetState)
        .Method("SetState", &EscItem::SetState)
        .Static("GetEscItemsInChildren", [](engine::SceneObject* obj) { return EscItem::GetEscItemsInChildren(obj); });
}

}  // namespace YarvGame
