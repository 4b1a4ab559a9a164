/*
 * Shows and hides one overlay for waits that are opened and closed in pairs. Preload must come
 * first and its panel must have arrived, since ShowUI and HideUI drop their calls until
 * isLoadComplete is true. ShowUI raises one of two counters and may pass through ShowFloatUI to
 * the DelayShow routine, which turns the background on once its delay is over; HideUI lowers the
 * counter and hides the overlay when neither kind is left. The singleton lives in State(), and its
 * serial lets late panel answers and routines notice that their object was replaced. ClosedUI
 * destroys the singleton, so the next GetInstance starts unloaded.
 */
#include "startup/panels/UI_Waiting_Panel_Manager.h"

#include <memory>

#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/script/LuaClass.h"
#include "host/components/NativeExtensions.h"
#include "host/lua/Util.h"
#include "ui/panel/PanelManager.h"
#include "ui_widgets/graphics/BlurShot.h"

namespace YarvGame::StartUp {

namespace {

struct OverlayState {
    std::shared_ptr<UI_Waiting_Panel_Manager> instance;
    // Counts the singletons made, so that a late answer or routine can tell that its object is gone.
    uint64_t serial = 0;
};

// Each access to the singleton goes through here, so the reset hook is registered before an
// instance can exist, and only once.
OverlayState& State() {
    static OverlayState state;
    static bool registered = [] {
        engine::World::RegisterReset("YarvGame::StartUp::UI_Waiting_Panel_Manager",
                                     [] { UI_Waiting_Panel_Manager::ResetInstance(); });
        return true;
    }();
    (void)registered;
    return state;
}

// Compares the pointer without dereferencing it, so a dangling `self` may be passed. The serial is
// needed as well, because a new singleton can be allocated at the address of the old one: same
// pointer, but serial 2 instead of 1.
bool Alive(const UI_Waiting_Panel_Manager* self, uint64_t serial) {
    const OverlayState& s = State();
    return s.instance.get() == self && s.serial == serial;
}

void SetActive(const engine::Handle<engine::SceneObject>& object, bool active) {
    if (engine::SceneObject* o = object.Get()) o->SetActive(active);
}

engine::SceneObject* Child(engine::SceneObject* root, const std::string& path) {
    if (!root) return nullptr;
    engine::Transform* t = root->transform()->Find(path);
    return t ? t->sceneObject() : nullptr;
}

}  // namespace

UI_Waiting_Panel_Manager* UI_Waiting_Panel_Manager::GetInstance() {
    OverlayState& s = State();
    if (!s.instance) {
        s.instance = std::make_shared<UI_Waiting_Panel_Manager>();
        ++s.serial;
    }
    return s.instance.get();
}

void UI_Waiting_Panel_Manager::ResetInstance() { State().instance.reset(); }

// An overlay that is not the current singleton gets an empty token, which reads as expired.
std::weak_ptr<UI_Waiting_Panel_Manager> ScriptLifeToken(const UI_Waiting_Panel_Manager* overlay) {
    const OverlayState& s = State();
    if (s.instance.get() != overlay) return {};
    return s.instance;
}

void UI_Waiting_Panel_Manager::SendVisible(bool visible) {
    // The event name reaches the scripts as plain text, so its spelling cannot be changed on this
    // side alone.
    LuaFramework::Util::CallMethod("EventManager", "OnGlobalEvent",
                                   {engine::LuaValue("OnWaittingPanelVisible"), engine::LuaValue(visible)});
}

engine::CanvasGroup* UI_Waiting_Panel_Manager::BGCanvasGroup() const {
    engine::SceneObject* bg = UI_NetConnectingObjectBG.Get();
    return bg ? bg->GetComponent<engine::CanvasGroup>() : nullptr;
}

// Alpha hides the background during the blur shot without deactivating it, so its active state is
// untouched. The listeners are registered before the panel arrives, hence the null check.
void UI_Waiting_Panel_Manager::OnSnapShotBegin() {
    if (engine::CanvasGroup* group = BGCanvasGroup()) group->alpha = 0.0f;
}

void UI_Waiting_Panel_Manager::OnSnapShotEnd() {
    if (engine::CanvasGroup* group = BGCanvasGroup()) group->alpha = 1.0f;
}

void UI_Waiting_Panel_Manager::Preload(std::function<void()> callback) {
    // A second load must not leave a second pair of listeners behind.
    UIWidgets::BlurShotManager::Instance().UnregisterListener(this);
    UIWidgets::BlurShotManager::Instance().RegisterListener(
        this, [this] { OnSnapShotBegin(); }, [this] { OnSnapShotEnd(); });
    isLoadComplete = false;
    // Taken before the request, so that the answer can be matched to the singleton that asked for
    // it.
    const uint64_t serial = State().serial;
    LuaFramework::PanelManager::CreatePanel(
        kPanelPath,
        [this, serial, callback = std::move(callback)](engine::SceneObject* panel) {
            // Must stay the first statement: the lambda holds a raw `this`, and no member may be
            // touched before the check passes.
            if (!Alive(this, serial) || !panel) return;
            UI_NetConnectingObject = panel;
            auto* behaviour = Components::NativeExtensions::GetComponentEx<Components::YarvBehaviour>(panel);
            disableListener = Components::OnSceneObjectDisable([this](engine::SceneObject* o) { OnPanelDisable(o); });
            destroyListener = Components::OnSceneObjectDestroy([this](engine::SceneObject* o) { OnPanelDestroy(o); });
            behaviour->AddDisableListener(disableListener);
            behaviour->AddDestroyListener(destroyListener);
            UI_NetConnectingObjectBG = Child(panel, "Image_BG");
            UI_NetConnectingObjectButtonCover = Child(panel, "Button_Recover");
            holdText = Child(UI_NetConnectingObjectBG.Get(), "Image/Text");
            // All parts start hidden; a part missing from the panel leaves an empty handle, which
            // SetActive skips.
            SetActive(holdText, false);
            SetActive(UI_NetConnectingObject, false);
            SetActive(UI_NetConnectingObjectBG, false);
            SetActive(UI_NetConnectingObjectButtonCover, false);
            // Set before the callback runs, so that the callback can already call ShowUI and have
            // it counted.
            isLoadComplete = true;
            if (callback) callback();
        },
        false);
}

// Forgets the pending delays along with the background, so that shows from before the panel was
// disabled do not hold back a later one in DelayShow.
void UI_Waiting_Panel_Manager::OnPanelDisable(engine::SceneObject*) {
    delayQueue.clear();
    SetActive(UI_NetConnectingObjectBG, false);
}

void UI_Waiting_Panel_Manager::OnPanelDestroy(engine::SceneObject*) { isLoadComplete = false; }

// The counter goes up even when a silent mode keeps the overlay hidden, so that the matching
// HideUI balances. A type outside the enum changes nothing.
void UI_Waiting_Panel_Manager::ShowUI(FloatType type, float delay) {
    if (!isLoadComplete) return;
    switch (type) {
        case FloatType::NORMALWAITTING:
            normal_count += 1;
            // A normal wait does not start a show during a reconnect, because its routine would
            // switch the reconnect text off.
            if (normal_count >= 1 && !force_slient_mode && reconnect_count <= 0) ShowFloatUI(delay, true);
            break;
        case FloatType::NETCONNECTING:
            reconnect_count += 1;
            if (reconnect_count >= 1 && !silent_mode && !force_slient_mode) ShowFloatUI(delay, false);
            break;
    }
}

void UI_Waiting_Panel_Manager::HideUI(FloatType type) {
    if (!isLoadComplete) return;
    switch (type) {
        case FloatType::NORMALWAITTING:
            // A close without its open would otherwise leave the counter below zero, and the next real
            // wait would show nothing.
            normal_count = std::max(0, normal_count - 1);
            // With two normal waits open, the first close goes from 2 to 1 and returns here; the
            // second reaches 0 and hides, unless a reconnect is still counted.
            if (normal_count >= 1 || reconnect_count >= 1) return;
            HideFloatUI();
            normal_count = 0;
            break;
        case FloatType::NETCONNECTING:
            reconnect_count = std::max(0, reconnect_count - 1);
            if (reconnect_count >= 1) return;
            // Normal waits may outlast the reconnect. With one of each open, closing the reconnect
            // keeps the overlay up and starts a routine that hides the text after default_delay,
            // 1.5 seconds unless changed.
            if (normal_count >= 1)
                ShowFloatUI(default_delay, true);
            else
                HideFloatUI();
            reconnect_count = 0;
            break;
    }
}

// The root and the input cover go on at once; only the background waits for the routine. The state
// becomes SHOW here too, so IsShowing is true before the background can be seen.
void UI_Waiting_Panel_Manager::ShowFloatUI(float delay, bool isHideText) {
    SetActive(UI_NetConnectingObject, true);
    SetActive(UI_NetConnectingObjectButtonCover, true);
    Components::NativeExtensions::StartRoutine(UI_NetConnectingObject.Get(), DelayShow(delay, isHideText));
    _netConnectingState = NetConnectingState::SHOW;
}

engine::Routine UI_Waiting_Panel_Manager::DelayShow(float delayTime, bool isHideText) {
    const uint64_t serial = State().serial;
    // Only the number of entries matters; the stored delays are never read back. Of several
    // overlapping routines, the last to finish does the showing. With 1.5 second waits started at
    // 0 and 1, the one ending at 1.5 leaves one entry and returns, and the one ending at 2.5
    // empties the queue and shows the background with its own text setting.
    delayQueue.push_back(delayTime);
    co_await engine::WaitSeconds(delayTime);
    // The singleton may have been dropped during the wait, so this comes before any member is
    // used.
    if (!Alive(this, serial)) co_return;
    // OnPanelDisable may have cleared the queue in the meantime, and popping an empty deque is
    // undefined.
    if (!delayQueue.empty()) delayQueue.pop_front();
    if (!delayQueue.empty() || !isLoadComplete) co_return;
    SendVisible(true);
    SetActive(UI_NetConnectingObject, true);
    SetActive(UI_NetConnectingObjectBG, true);
    SetActive(UI_NetConnectingObjectButtonCover, true);
    SetActive(holdText, !isHideText);
}

void UI_Waiting_Panel_Manager::HideFloatUI() {
    // With any of the three objects gone, neither the notice is sent nor the state changed.
    if (!UI_NetConnectingObject || !UI_NetConnectingObjectButtonCover || !UI_NetConnectingObjectBG) return;
    // Sent on every hide, so a wait that ends before its delay gives the scripts a false with no
    // true before it.
    SendVisible(false);
    _netConnectingState = NetConnectingState::HIDE;
    SetActive(UI_NetConnectingObject, false);
    SetActive(UI_NetConnectingObjectButtonCover, false);
    SetActive(UI_NetConnectingObjectBG, false);
}

// Concerns reconnect waits only. The counters are left alone, so a reconnect still open when the
// mode ends is shown again.
void UI_Waiting_Panel_Manager::SetSilentMode(bool silent) {
    if (silent_mode == silent) return;
    silent_mode = silent;
    if (!isLoadComplete || reconnect_count < 1) return;
    if (silent)
        HideFloatUI();
    else
        ShowFloatUI(default_delay, false);
}

void UI_Waiting_Panel_Manager::SetForceSilentMode(bool silent) {
    if (force_slient_mode == silent) return;
    force_slient_mode = silent;
    if (!isLoadComplete) return;
    if (silent)
        HideFloatUI();
    else
        ShowFloatUI(default_delay, false);
}

// Ends all waits at once, whatever their nesting. Closes that arrive later from those waits are
// clamped at zero in HideUI.
void UI_Waiting_Panel_Manager::CheckAndHideFloatUI() {
    if (normal_count < 1 && reconnect_count < 1) return;
    HideFloatUI();
    normal_count = 0;
    reconnect_count = 0;
}

// Turns on the root and the input cover but not the background; counters and _netConnectingState
// stay as they are, so IsShowing does not change.
void UI_Waiting_Panel_Manager::ShowImageBG() {
    if (!isLoadComplete) return;
    SetActive(UI_NetConnectingObject, true);
    SetActive(UI_NetConnectingObjectButtonCover, true);
}

// Returns false and keeps the singleton when there is no loaded panel, though the blur listener is
// removed even then. The panel is closed before the instance is dropped, since its handle is a
// member.
bool UI_Waiting_Panel_Manager::ClosedUI() {
    UIWidgets::BlurShotManager::Instance().UnregisterListener(this);
    engine::SceneObject* root = UI_NetConnectingObject.Get();
    if (!isLoadComplete || !root) return false;
    if (auto* behaviour = root->GetComponent<Components::YarvBehaviour>()) {
        behaviour->RemoveDisableListener(disableListener);
        // The object goes with the singleton; its destroy notice must not reach it afterwards.
        behaviour->RemoveDestroyListener(destroyListener);
    }
    _netConnectingState = NetConnectingState::HIDE;
    LuaFramework::PanelManager::ClosePanelUI(root);
    isLoadComplete = false;
    State().instance.reset();  // `this` is gone from here on
    return true;
}

YARV_LUA_PUBLISH(UI_Waiting_Panel_Manager) {
    using M = UI_Waiting_Panel_Manager;
    // Scripts pass the wait type as a number: 0 for a reconnect, 1 for a normal wait. The property
    // setter only stores its value, so writing 1 makes IsShowing true without showing anything.
    engine::LuaClass<M>("UI_Waiting_Panel_Manager")
        .Static("GetInstance", &M::GetInstance)
        .Method("Preload", [](M& m, std::function<void()> callback) { m.Preload(std::move(callback)); })
        .Method("ShowImageBG", &M::ShowImageBG)
        .Method("SetSilentMode", &M::SetSilentMode)
        .Method("SetForceSilentMode", &M::SetForceSilentMode)
        .Method("ShowUI", [](M& m, int32_t type) { m.ShowUI(static_cast<FloatType>(type)); })
        .Method("ShowUI", [](M& m, int32_t type, float delay) { m.ShowUI(static_cast<FloatType>(type), delay); })
        .Method("HideUI", [](M& m, int32_t type) { m.HideUI(static_cast<FloatType>(type)); })
        .Method("DelayShow",
                [](M& m, float delay, bool isHideText) {
                    // Runs the routine directly, without touching the counters or the state; it
                    // still joins delayQueue and so can postpone other pending shows.
                    Components::NativeExtensions::StartRoutine(m.UI_NetConnectingObject.Get(),
                                                               m.DelayShow(delay, isHideText));
                })
        .Method("CheckAndHideFloatUI", &M::CheckAndHideFloatUI)
        .Method("ClosedUI", &M::ClosedUI)
        .Method("IsShowing", &M::IsShowing)
        .Property(
            "_netConnectingState", [](M& m) { return static_cast<int32_t>(m._netConnectingState); },
            [](M& m, int32_t v) { m._netConnectingState = static_cast<M::NetConnectingState>(v); });
}

}  // namespace YarvGame::StartUp
