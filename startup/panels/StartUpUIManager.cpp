/*
 * Routes what start-up and login want to show to one of two places: native panels and boxes, or
 * script functions reached by name. The update panel is created on demand and held by a handle,
 * and the calls that drive it do nothing once it is gone. Login screens go out as a global script
 * event, notices as a call on the script table Game. The close callback of a notice is kept here
 * until the notice is closed or another one replaces it.
 */
#include "startup/panels/StartUpUIManager.h"

#include <exception>
#include <memory>

#include "engine/common/Exceptions.h"
#include "engine/common/Format.h"
#include "engine/core/World.h"
#include "engine/io/Application.h"
#include "engine/log/Log.h"
#include "engine/script/LuaClass.h"
#include "foundation/language/LanguageModule.h"
#include "host/lua/Util.h"
#include "startup/panels/PanelServices.h"
#include "startup/panels/UI_MessageBox.h"
#include "startup/panels/UI_Waiting_Panel_Manager.h"
#include "ui/panel/PanelManager.h"

namespace YarvGame::StartUp {

namespace {

// Registers the world reset once, on first use, so a process that never touches the manager
// registers nothing. The reset empties the slot, and the next Instance() builds a fresh object.
std::unique_ptr<StartUpUIManager>& InstanceSlot() {
    static std::unique_ptr<StartUpUIManager> instance;
    static bool registered = [] {
        engine::World::RegisterReset("YarvGame::StartUp::StartUpUIManager", [] { StartUpUIManager::ResetInstance(); });
        return true;
    }();
    (void)registered;
    return instance;
}

constexpr int32_t kInstanceHash = 0x53554955;  // one facade for the process

std::string BundleString(int id) { return Language::LanguageModule::Instance().GetBundleString(id); }

// A native action as a script value: a callable function, or nil when there is none.
engine::LuaValue ActionValue(const std::function<void()>& action) {
    // An empty function becomes nil, so a script can test for a missing action instead of calling
    // one that would throw.
    if (!action) return {};
    return engine::LuaValue::FromPusher([action](lua_State* L) { engine::LuaPush(L, action); });
}

std::string BoolText(bool b) { return b ? "True" : "False"; }

bool IsWebAddress(const std::string& url) { return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0; }

}  // namespace

StartUpUIManager& StartUpUIManager::Instance() {
    auto& slot = InstanceSlot();
    if (!slot) slot = std::make_unique<StartUpUIManager>();
    // Runs on every call, not just on creation, so Add sees the same hash and pointer many times.
    AsyncHandler::Add(kInstanceHash, slot.get());
    return *slot;
}

void StartUpUIManager::ResetInstance() {
    auto& slot = InstanceSlot();
    // Taken out of the handler table before the object is destroyed, so the table keeps no
    // dangling pointer.
    if (slot) AsyncHandler::Remove(kInstanceHash, slot.get());
    slot.reset();
}

// errCode matters for NetworkError alone: 10320 gives text 27 with the code filled in, 10501 gives
// text 28, and 10400 falls to the general text 21. Other kinds ignore it.
std::string StartUpUIManager::parseMessageType(MessageType msgType, int32_t errCode) {
    const int32_t value = static_cast<int32_t>(msgType);
    switch (msgType) {
        case MessageType::None:
        case MessageType::Unknown: return BundleString(20);
        case MessageType::NetworkError:
            if (errCode >= 10311 && errCode <= 10352) return engine::Format(BundleString(27), errCode);
            if (errCode == 10501 || errCode == 10502) return engine::Format(BundleString(28), errCode);
            return BundleString(21);
        case MessageType::NetNotReachable: return BundleString(1);
        case MessageType::VerifyErrorGameReverify: return BundleString(25);
        case MessageType::VerifyErrorGameRelogin: return "未知错误:" + MessageTypeName(msgType);
        default: break;
    }
    // Reached just by kinds without a case of their own; those numbered 5 to 24 share the general
    // network text, and the rest show their number.
    if (value >= 5 && value <= 24) return BundleString(21);
    return "未知错误:" + std::to_string(value);
}

void StartUpUIManager::ShowLocalBox(MessageType type, int32_t msgCode, Action okCallBack, Action cancelCallBack,
                                    bool withCancel) {
    UI_MessageBox_Manager* box = UI_MessageBox_Manager::GetInst();
    // Wrapped even when the caller gave no action, so the button always has a handler.
    Action ok = UI_MessageBox_Manager::CloseThen(std::move(okCallBack));
    if (!withCancel) {
        box->ShowMessageBox_OK(BundleString(22), parseMessageType(type, msgCode), ok);
        return;
    }
    Action cancel = UI_MessageBox_Manager::CloseThen(std::move(cancelCallBack));
    box->ShowMessageBox_OKCancel(BundleString(22), parseMessageType(type, msgCode), ok, cancel, {}, {}, true);
}

void StartUpUIManager::ShowMessageBoxOK(MessageType type, int32_t msgCode, Action okCallBack) {
    // These three kinds are shown natively and need no script. The other kinds go to the scripts
    // with their name and the action, without msgCode.
    if (type == MessageType::Unknown || type == MessageType::NetworkError || type == MessageType::NetNotReachable) {
        ShowLocalBox(type, msgCode, std::move(okCallBack), {}, false);
        return;
    }
    CallLuaUILoginFunction("ShowMessageBoxOK", {engine::LuaValue(MessageTypeName(type)), ActionValue(okCallBack)});
}

void StartUpUIManager::ShowMessageBoxOKCancel(MessageType type, int32_t msgCode, Action okCallBack,
                                              Action cancelCallBack) {
    // NetNotReachable is not in this list, unlike in ShowMessageBoxOK: with a cancel button it
    // goes to the scripts.
    if (type == MessageType::Unknown || type == MessageType::NetworkError) {
        ShowLocalBox(type, msgCode, std::move(okCallBack), std::move(cancelCallBack), true);
        return;
    }
    CallLuaUILoginFunction("ShowMessageBoxOKCancel", {engine::LuaValue(MessageTypeName(type)), ActionValue(okCallBack),
                                                      ActionValue(cancelCallBack)});
}

void StartUpUIManager::ShowAssetsNeedUpdateMessageBox(int64_t size, Action callBack) {
    // Bytes to megabytes, divided as double before narrowing to float: 52428800 becomes 50.
    const float mb = static_cast<float>(static_cast<double>(size) / 1024.0 / 1024.0);
    std::string text;
    bool showClose = false;
    switch (engine::Application::internetReachability()) {
        case engine::NetworkReachability::ReachableViaLocalAreaNetwork:
            text = engine::Format(BundleString(24), mb);
            break;
        case engine::NetworkReachability::ReachableViaCarrierDataNetwork:
            text = engine::Format(BundleString(16), mb);
            break;
        case engine::NetworkReachability::NotReachable:
            text = engine::Format(BundleString(24), mb);
            // Offline uses the same text as a local network; the difference is the close button,
            // switched on through the last argument of the box.
            showClose = true;
            break;
    }
    Action ok = UI_MessageBox_Manager::CloseThen(std::move(callBack));
    // The same action fills the cancel slot and the one after it, so both ways of declining quit
    // the application. The fourth callback is a callable that does nothing, not an empty function.
    Action quit = [] { PanelServices::QuitApplication(); };
    UI_MessageBox_Manager::GetInst()->ShowMessageBox_OKCancel(
        BundleString(23), text, ok, quit, quit, [] {}, true, "", "", false, true, true, showClose);
}

void StartUpUIManager::ShowBundleNeedUpdateMessageBox(const std::string& url) {
    ForceUpdateNoticeText notice;
    std::optional<ForceUpdateNoticeText> configured;
    // The slot is tested first, and a filled slot may still answer with no notice; both cases lead
    // to the fallback text below.
    if (PanelServices::ForceUpdateNotice) configured = PanelServices::ForceUpdateNotice();
    if (configured) {
        notice = *configured;
    } else {
        // Without a notice the user must still learn that a new package is needed, and where.
        engine::Log::Warning(
            "[StartUpUIManager] no ForceUpdateNotice is configured; the package box shows the address");
        notice.title = BundleString(22);
        notice.content = url;
        notice.btn_text = BundleString(5);
    }
    // Holds its own copy of the address, since the button is pressed after this method has
    // returned.
    Action open = [url] {
        // The address goes to the platform's opener, which may accept other schemes too, so
        // anything but http or https is logged and dropped here.
        if (!IsWebAddress(url)) {
            engine::Log::Error("[StartUpUIManager] the package address is not a web address and is not opened: " + url);
            return;
        }
        engine::Application::OpenURL(url);
    };
    // The action is passed without CloseThen, unlike in the other boxes here, so this code does
    // not ask for the box to close on OK.
    UI_MessageBox_Manager::GetInst()->ShowMessageBox_OK(notice.title, notice.content, open, notice.btn_text);
}

// Runs initCallback just for a panel created by this call. If the handle is already set, or
// OpenPanel answers true, the method returns without it, so callers cannot count on the callback
// for a panel that exists.
void StartUpUIManager::ShowResUpdateUI(std::function<void(UIResUpdateCtrl*)> initCallback) {
    if (uiResUpdateCtrl) return;
    if (LuaFramework::PanelManager::OpenPanel(UIResUpdateCtrl::kPanelPath)) return;
    // Called ahead of CreatePanel, so the mode is in place by the time the new panel's Awake runs.
    UIResUpdateCtrl::SetShowMode(true);
    LuaFramework::PanelManager::CreatePanel(
        UIResUpdateCtrl::kPanelPath,
        [initCallback = std::move(initCallback)](engine::SceneObject* panel) {
            if (!panel) return;
            auto* ctrl = panel->GetComponent<UIResUpdateCtrl>();
            if (!ctrl) {
                engine::Log::Error(std::string("[StartUpUIManager] ") + UIResUpdateCtrl::kPanelPath +
                                   " has no UIResUpdateCtrl");
                return;
            }
            // Looked up again instead of capturing this: the manager may have been reset before
            // the panel arrives, and a captured pointer would then dangle.
            StartUpUIManager& self = Instance();
            // Stored before the callback runs, so calls the callback makes through the manager
            // already reach the panel.
            self.uiResUpdateCtrl = ctrl;
            ctrl->SetButtonRestCacheIsShow(true);
            if (initCallback) initCallback(ctrl);
        },
        true);
}

// A second call finds an empty handle and returns, so the download music is stopped just when a
// panel was really closed.
void StartUpUIManager::CloseResUpdateUI() {
    UIResUpdateCtrl* ctrl = uiResUpdateCtrl.Get();
    if (!ctrl) return;
    LuaFramework::PanelManager::ClosePanelUI(ctrl->sceneObject(), true);
    uiResUpdateCtrl = nullptr;
    PanelServices::StopDownloadMusic();
}

void StartUpUIManager::CloseStartUpUI() {
    CloseResUpdateUI();
    ShowLoginUI(false);
}

// This and the setters below drop the request when there is no panel. Nothing is remembered, so a
// panel opened later does not get earlier values.
void StartUpUIManager::ChangeResUpdateUIState(UIResUpdateStateEnum state) {
    if (UIResUpdateCtrl* c = uiResUpdateCtrl.Get()) c->ChangeState(state);
}
void StartUpUIManager::SetResUpdateReviewMode(bool isReview) {
    if (UIResUpdateCtrl* c = uiResUpdateCtrl.Get()) c->SetReviewMode(isReview);
}
void StartUpUIManager::SetButtonRestCacheIsShow(bool show) {
    if (UIResUpdateCtrl* c = uiResUpdateCtrl.Get()) c->SetButtonRestCacheIsShow(show);
}
void StartUpUIManager::StartResUpdateProcessBarTween(float from, float to, float duaration, bool isInfiniteMode,
                                                     float infiniteModeHalfLife) {
    if (UIResUpdateCtrl* c = uiResUpdateCtrl.Get())
        c->StartProcessBarTween(from, to, duaration, isInfiniteMode, infiniteModeHalfLife);
}
void StartUpUIManager::PauseResUpdateVideo(bool isPause) {
    if (UIResUpdateCtrl* c = uiResUpdateCtrl.Get()) c->PauseVideo(isPause);
}
void StartUpUIManager::SetResUpdateProcessBarValue(float value) {
    if (UIResUpdateCtrl* c = uiResUpdateCtrl.Get()) c->SetProcessBarValue(value);
}
void StartUpUIManager::SetResUpdateInfo(float downloadSpeed, int64_t nowSize, int64_t totalSize) {
    if (UIResUpdateCtrl* c = uiResUpdateCtrl.Get()) c->SetInfo(downloadSpeed, nowSize, totalSize);
}
void StartUpUIManager::SetVideoVolume(float volume) {
    // The sound goes to track 0.
    if (UIResUpdateCtrl* c = uiResUpdateCtrl.Get()) c->SetVideoVolume(0, volume);
}
UIResUpdateStateEnum StartUpUIManager::GetResUpdateUIState() const {
    const UIResUpdateCtrl* c = uiResUpdateCtrl.Get();
    return c ? c->GetState() : UIResUpdateStateEnum::None;
}
// Without a panel the bar counts as full (1.0), so a caller waiting for it to fill is not held up.
// With one, false reads the value as last drawn and does not advance a running tween.
float StartUpUIManager::GetResUpdateProcessBarValue() const {
    UIResUpdateCtrl* c = uiResUpdateCtrl.Get();
    return c ? c->GetProcessBarValue(false) : 1.0f;
}

// Puts the event name and the function name in front of the arguments: ShowLoginUI(true) arrives
// at OnGlobalEvent as OnCallUILoginFunction, ShowLoginUI, true. A script function must be matched
// by that exact string.
void StartUpUIManager::CallLuaUILoginFunction(const std::string& functionName,
                                              const std::vector<engine::LuaValue>& args) {
    std::vector<engine::LuaValue> all;
    all.reserve(args.size() + 2);
    all.emplace_back("OnCallUILoginFunction");
    all.emplace_back(functionName);
    all.insert(all.end(), args.begin(), args.end());
    LuaFramework::Util::CallMethod("EventManager", "OnGlobalEvent", all);
}

void StartUpUIManager::ShowLoginUI(bool isShow) {
    engine::Log::Info("[ShowLoginUI]" + BoolText(isShow));
    CallLuaUILoginFunction("ShowLoginUI", {engine::LuaValue(isShow)});
}

void StartUpUIManager::ShowUserNamePasswordUI(bool isShow) {
    engine::Log::Info("[ShowSDKLoginUI]" + BoolText(isShow));
    try {
        CallLuaUILoginFunction("ShowSDKLoginUI", {engine::LuaValue(isShow)});
        // Runs after the script call and just for showing, so the hook finds the panel already
        // requested. If the script call throws, the hook is skipped. An exception from either is
        // logged here and does not reach the login sub-step that asked for the panel.
        if (isShow && OnLoginUIShow) OnLoginUIShow();
    } catch (const std::exception& e) {
        engine::Log::Error(engine::DescribeException(e));
    }
}

void StartUpUIManager::ShowGameLoginUI(bool isShow) {
    engine::Log::Info("[ShowGameLoginUI]" + BoolText(isShow));
    CallLuaUILoginFunction("ShowGameLoginUI", {engine::LuaValue(isShow)});
}

void StartUpUIManager::ShowLoginQueueUI(bool isShow, int32_t queue) {
    engine::Log::Info(engine::Format("[ShowLoginQueueUI]{0},{1}", isShow, queue));
    CallLuaUILoginFunction("ShowLoginQueueUI", {engine::LuaValue(isShow), engine::LuaValue(queue)});
}

void StartUpUIManager::OnRolesSync(bool isSuccess, int32_t) {
    engine::Log::Info("[OnRolesSync]");
    CallLuaUILoginFunction("OnRolesSync", {engine::LuaValue(isSuccess)});
}

void StartUpUIManager::RefreshLoginServerList() {
    engine::Log::Info("[RefreshLoginServerList]");
    CallLuaUILoginFunction("RefreshLoginServerList", {});
}

// Show and hide must name the same float type, or the overlay would be asked to hide a different
// wait from the one it shows.
void StartUpUIManager::ShowWaitingUI(bool isShow) {
    UI_Waiting_Panel_Manager* overlay = UI_Waiting_Panel_Manager::GetInstance();
    if (isShow)
        overlay->ShowUI(FloatType::NETCONNECTING, overlay->default_delay);
    else
        overlay->HideUI(FloatType::NETCONNECTING);
}

void StartUpUIManager::ShowNoticeUI(int32_t infoType, NoticeCloseCallBack closeCallBack, bool) {
    // Stored before the script is called, so a notice that closes during the call already finds
    // its callback. It replaces one left from an earlier notice without running it.
    m_CloseCallBack = std::move(closeCallBack);
    LuaFramework::Util::CallMethod(
        "Game", "CommonCSCall",
        {engine::LuaValue("OnShowNoticeUI"), engine::LuaValue(true), engine::LuaValue(infoType)});
}

// Asks for info type 1 and leaves m_CloseCallBack as it is.
void StartUpUIManager::ShowCloseServerNotice(Action) {
    LuaFramework::Util::CallMethod("Game", "CommonCSCall",
                                   {engine::LuaValue("OnShowNoticeUI"), engine::LuaValue(true), engine::LuaValue(1)});
}

void StartUpUIManager::ShowLoginServerNotice(bool) {
    LuaFramework::Util::CallMethod("Game", "CommonCSCall",
                                   {engine::LuaValue("OnShowNoticeUI"), engine::LuaValue(true), engine::LuaValue(3)});
}

// Passes nullptr, so a callback must cope without a scene object. It stays stored afterwards and
// would run again on a second call.
void StartUpUIManager::RunCloseCallBack() {
    if (m_CloseCallBack) m_CloseCallBack(nullptr);
}

void StartUpUIManager::CloseNoticeUI() {
    LuaFramework::Util::CallMethod("Game", "CommonCSCall",
                                   {engine::LuaValue("OnCloseNoticeUI"), engine::LuaValue(true)});
    // Dropped after the script call, so a script that runs the callback while closing still finds
    // it. Closing does not run it from here.
    m_CloseCallBack = nullptr;
}

}  // namespace YarvGame::StartUp
