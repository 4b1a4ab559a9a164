/*
 * Shows one modal message box at a time over a blurred picture of the screen and keeps further
 * requests on a stack, newest first. A request becomes m_info, then CreatePanel asks for the
 * snapshot, OnSnapshot creates the panel and FillPanel puts texts and actions on it. Buttons only
 * run their action; the box goes away when that action reaches the manager's CloseUI, which then
 * shows the next stacked request or destroys the manager. Because the manager can vanish while a
 * snapshot or panel is pending, late answers find it again by its serial number and not by
 * pointer.
 */
#include "startup/panels/UI_MessageBox.h"

#include <algorithm>
#include <exception>

#include "assets/resource/ResourceModule.h"
#include "engine/common/Exceptions.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/routine/Routine.h"
#include "engine/ui/Text.h"
#include "engine/ui/Widgets.h"
#include "foundation/language/LanguageModule.h"
#include "foundation/language/LanguageService.h"
#include "host/components/NativeExtensions.h"
#include "host/lua/LuaManager.h"
#include "host/lua/Util.h"
#include "host/views/LuaBehaviour.h"
#include "startup/panels/UI_Waiting_Panel_Manager.h"
#include "ui/panel/PanelManager.h"
#include "ui_widgets/graphics/BlurShot.h"

namespace YarvGame::StartUp {

namespace {

// The key is only compared, never dereferenced, so any address that identifies the subscriber will
// do.
struct KeyedCallBack {
    const void* key = nullptr;
    UI_MessageBox_Manager::OpenOrCloseCallBack call;
};

// Subscribers sit beside the manager, not inside it, so they stay registered when Drop destroys it
// after the last box. The serial also survives ResetAll, so an answer asked for before a reset
// cannot match a manager made after it.
struct BoxState {
    std::unique_ptr<UI_MessageBox_Manager> instance;
    std::vector<KeyedCallBack> subscribers;
    int32_t serial = 0;
};

// The first access also registers the reset hook, exactly once, through the initialiser of the
// second static.
BoxState& State() {
    static BoxState state;
    static bool registered = [] {
        engine::World::RegisterReset("YarvGame::StartUp::UI_MessageBox_Manager",
                                     [] { UI_MessageBox_Manager::ResetAll(); });
        return true;
    }();
    (void)registered;
    return state;
}

// Keeps the low 32 bits of std::hash, whose values may differ between builds or runs, so they must
// not be stored. Two texts with equal bits count as the same request.
int32_t TextHash(const std::string& text) {
    return static_cast<int32_t>(static_cast<uint32_t>(std::hash<std::string>{}(text)));
}

// Runs the caller's action only when one was given.
UI_MessageBox_Info::Action Wrap(UI_MessageBox_Info::Action action) {
    // The result is never empty, even for an empty action, so the test in ButtonFunc passes and
    // the call simply does nothing. A request that comes back from the stack is wrapped again,
    // which adds a call but changes no effect.
    return [action = std::move(action)] {
        if (action) action();
    };
}

// The snapshot service answers once; a second answer (or the time-out after the answer) is ignored.
constexpr float kSnapshotTimeout = 1.0f;

// Parameters are taken by value because the coroutine runs on after its caller has returned;
// references would dangle after the first wait. The shared flag is what lets this routine and the
// snapshot callback see which of them came first.
engine::Routine SnapshotTimeout(std::shared_ptr<bool> answered, std::function<void()> onTimeout) {
    co_await engine::WaitRealSeconds(kSnapshotTimeout);
    if (*answered) co_return;
    *answered = true;
    onTimeout();
}

// Does nothing when the object is gone or carries no RichText, so text setters may be called on a
// box that is being destroyed.
void SetText(const engine::Handle<engine::SceneObject>& object, const std::string& text) {
    if (engine::SceneObject* o = object.Get())
        if (auto* label = o->GetComponent<engine::RichText>()) label->SetText(text);
}

void SetActive(const engine::Handle<engine::SceneObject>& object, bool active) {
    if (engine::SceneObject* o = object.Get()) o->SetActive(active);
}

std::string BundleString(int id) { return Language::LanguageModule::Instance().GetBundleString(id); }

}  // namespace

// ---- the panel component ----

std::unique_ptr<engine::Component> UI_MessageBox_Update::Clone() const {
    // Actions belong to one shown box; the copy finds its own parts when it wakes.
    return std::make_unique<UI_MessageBox_Update>();
}

// Finds the parts by path and wires one click handler for all four buttons. It has to run before
// the manager fills the box, since the setters work through these handles and silently do nothing
// while they are empty.
void UI_MessageBox_Update::Awake() {
    engine::Transform* root = transform();
    auto find = [&](const char* path) -> engine::Handle<engine::SceneObject> {
        engine::Transform* t = root->Find(path);
        return t ? t->sceneObject() : nullptr;
    };
    node_bg = find("node_bg");
    node_dialog = find("node_dialog");
    btn_bg = find("node_bg/btn_bg");
    btn_close = find("node_dialog/btn_close");
    btn_ok = find("node_dialog/btn_ok");
    text_btn_ok = find("node_dialog/btn_ok/text_btn_ok");
    image_btn_icon_obj = find("node_dialog/btn_ok/image_btn_icon");
    btn_cancel = find("node_dialog/btn_cancel");
    text_btn_cancel = find("node_dialog/btn_cancel/text_btn_cancel");
    text_title_obj = find("node_dialog/text_title");
    text_title = text_title_obj;
    text_content = find("node_dialog/text_content");
    // Fails here with a clear message instead of at the button loop below, which uses the objects
    // without a null test. The ok button's icon is left out of the list because a template may
    // lack it; SetOkBtnIconShowState checks for that.
    for (const auto* required : {&node_bg, &node_dialog, &btn_bg, &btn_close, &btn_ok, &text_btn_ok, &btn_cancel,
                                 &text_btn_cancel, &text_title_obj, &text_content})
        if (!*required) throw engine::InvalidOperationException("UI_MessageBox_Update: the box template lacks a part");

    SetActive(btn_close, true);
    // The click handlers hold a handle, not `this`, so a click that arrives after the box is
    // destroyed finds null and is dropped.
    engine::Handle<UI_MessageBox_Update> self(this);
    for (const auto* button : {&btn_ok, &btn_cancel, &btn_close, &btn_bg}) {
        engine::SceneObject* go = button->Get();
        auto* view = Components::NativeExtensions::GetComponentEx<LuaFramework::LuaBehaviour>(go);
        view->AddClick(go, [self](engine::SceneObject* clicked) {
            if (UI_MessageBox_Update* box = self.Get()) box->ButtonFunc(clicked);
        });
    }
}

// An empty title falls back to a default interface text. The other text setters write what they
// get; defaults for the button captions are chosen in FillPanel.
void UI_MessageBox_Update::SetTitleText(const std::string& text) {
    SetText(text_title, text.empty()
                            ? Language::LanguageService::Instance().GetLanguageText(Language::TextType::INTERFACE, 85)
                            : text);
}
void UI_MessageBox_Update::SetContentText(const std::string& text) { SetText(text_content, text); }
void UI_MessageBox_Update::SetOkButtonText(const std::string& text) { SetText(text_btn_ok, text); }
void UI_MessageBox_Update::SetCancelButtonText(const std::string& text) { SetText(text_btn_cancel, text); }

void UI_MessageBox_Update::SetOkBtnIconShowState(bool show) {
    engine::SceneObject* icon = image_btn_icon_obj.Get();
    if (icon && icon->activeSelf() != show) icon->SetActive(show);
}

void UI_MessageBox_Update::SetCloseBtnShow(bool show) { SetActive(btn_close, show); }

void UI_MessageBox_Update::SetBtnShowState(bool showOk, bool showCancel, bool showBG) {
    SetActive(btn_ok, showOk);
    SetActive(btn_cancel, showCancel);
    SetActive(btn_bg, showBG);
}

void UI_MessageBox_Update::ButtonFunc(engine::SceneObject* clicked) {
    // A null click must stop here: it would otherwise equal the first button whose handle is empty
    // and run that button's action.
    if (!clicked) return;
    Action action;
    if (clicked == btn_ok.Get())
        action = m_ActionOk;
    else if (clicked == btn_cancel.Get())
        action = m_ActionCancel;
    else if (clicked == btn_close.Get())
        action = m_ActionClose;
    else if (clicked == btn_bg.Get())
        action = m_ActionBG;
    // A copy: the action may close (and destroy) this box.
    if (action) action();
}

// Presses the first visible button in the order close, cancel, ok, background, so escape takes the
// same path as a real click. With the close and cancel buttons hidden, for example, the loop skips
// both and presses ok. The search ends at the first visible one even if it has no Button
// component.
void UI_MessageBox_Update::OnEscapeClick() {
    for (const auto* button : {&btn_close, &btn_cancel, &btn_ok, &btn_bg}) {
        engine::SceneObject* go = button->Get();
        if (!go || !go->activeInHierarchy()) continue;
        if (auto* b = go->GetComponent<engine::Button>()) b->Press();
        return;
    }
}

void UI_MessageBox_Update::CloseUI() {
    LuaFramework::PanelManager::ClosePanelUI(sceneObject(), true);
    // The box's blurred snapshot and panel are gone: collect and let their assets go.
    LuaFramework::Util::ClearMemory();
}

// ---- the service ----

UI_MessageBox_Manager* UI_MessageBox_Manager::GetInst() {
    BoxState& s = State();
    if (!s.instance) {
        s.instance = std::make_unique<UI_MessageBox_Manager>();
        // Serials start at 1 and grow with each new manager. If manager 1 is dropped and manager 2
        // created, an answer still carrying 1 no longer matches.
        s.instance->hashCode_ = ++s.serial;
    }
    AsyncHandler::Add(s.instance->hashCode_, s.instance.get());
    return s.instance.get();
}

// Stays false while the snapshot or panel is pending, because the handle is set only in FillPanel.
// Asking does not create a manager, unlike GetInst.
bool UI_MessageBox_Manager::IsShowing() {
    const BoxState& s = State();
    return s.instance && s.instance->m_UI_MessageBox;
}

void UI_MessageBox_Manager::Drop() {
    BoxState& s = State();
    if (!s.instance) return;
    // The handler was given a raw pointer, so it must be removed before the manager is destroyed.
    // Members must not be touched after a call to Drop, even from the manager's own methods.
    AsyncHandler::Remove(s.instance->hashCode_, s.instance.get());
    s.instance.reset();
}

// Clears state only: no panel is closed and no subscriber is told. The stack and the silent flag
// are static and would outlive the manager, so they are reset by hand.
void UI_MessageBox_Manager::ResetAll() {
    BoxState& s = State();
    if (s.instance) AsyncHandler::Remove(s.instance->hashCode_, s.instance.get());
    s.instance.reset();
    s.subscribers.clear();
    m_Stack.clear();
    isSilent = false;
}

// The same key may be added more than once and each entry is called; RemoveOpenOrCloseCallBack
// takes out all entries with that key.
void UI_MessageBox_Manager::AddOpenOrCloseCallBack(const void* key, OpenOrCloseCallBack callback) {
    State().subscribers.push_back({key, std::move(callback)});
}

void UI_MessageBox_Manager::RemoveOpenOrCloseCallBack(const void* key) {
    auto& list = State().subscribers;
    list.erase(std::remove_if(list.begin(), list.end(), [&](const KeyedCallBack& k) { return k.key == key; }),
               list.end());
}

// Works on a copy, so a subscriber may add or remove entries while being called; one removed
// during the round is still called in it. An exception is logged and the rest still run. Opens and
// closes do not pair up: when box B is pushed over box A, then both are closed, the calls are
// true, true, false, true, false.
void UI_MessageBox_Manager::RunCallBack(bool isOpen) {
    const std::vector<KeyedCallBack> copy = State().subscribers;
    for (const KeyedCallBack& k : copy) {
        if (!k.call) continue;
        try {
            k.call(isOpen);
        } catch (const std::exception& e) {
            engine::Log::Error("[UI_MessageBox_Manager] open/close subscriber failed: " + engine::DescribeException(e));
        }
    }
}

// Closes first and runs `then` afterwards, so the follow-up may open another box. The manager is
// fetched at click time and not captured, as the one that built this action may be gone by then.
UI_MessageBox_Manager::Action UI_MessageBox_Manager::CloseThen(Action then) {
    return [then = std::move(then)] {
        GetInst()->CloseUI();
        if (then) then();
    };
}

void UI_MessageBox_Manager::ShowMessageBox_OKCancel(const std::string& sTitle, const std::string& sDesc, Action kOkFunc,
                                                    Action kCancelFunc, Action kCloseFunc, Action kBGFunc,
                                                    bool bIsShowCancal, const std::string& sOkBtnText,
                                                    const std::string& sCancelBtnText, bool bIsShowOkBtnIcon,
                                                    bool needUnique, bool isPush, bool isShowCloseBtn,
                                                    bool isReceiveSilentMode) {
    // A request refused here or as a duplicate below runs none of its actions, so the caller gets
    // no answer from it.
    if (isReceiveSilentMode && isSilent) {
        engine::Log::Info(std::string("当前处于静默模式") + (isSilent ? "True" : "False") + "，不会弹出弹窗");
        return;
    }
    // Repeats are refused only for requests that are both unique and pushed. The hash stays listed
    // while the request is on screen or stacked, so the same text is turned away until that box is
    // closed or replaced.
    if (needUnique && isPush) {
        const int32_t hash = TextHash(sDesc);
        if (std::find(UID_List.begin(), UID_List.end(), hash) != UID_List.end()) return;
        UID_List.push_back(hash);
    }
    UI_MessageBox_Info info;
    info.TitleText = sTitle;
    info.ContentText = sDesc;
    info.OkFunc = Wrap(std::move(kOkFunc));
    info.CancelFunc = Wrap(std::move(kCancelFunc));
    info.CloseFunc = Wrap(std::move(kCloseFunc));
    info.BGFunc = Wrap(std::move(kBGFunc));
    info.CancelBtnShow = bIsShowCancal;
    info.OkBtnText = sOkBtnText;
    info.CancelBtnText = sCancelBtnText;
    info.IsShowOkBtnIcon = bIsShowOkBtnIcon;
    info.NeedUnique = needUnique;
    info.IsShowCloseBtn = isShowCloseBtn;
    info.IsReceiveSilentMode = isReceiveSilentMode;

    if (m_UI_MessageBox) {
        // A pushed request covers the current box, which goes on the stack and returns later: with
        // A showing and B pushed, closing B brings A back. Without isPush the current box is
        // discarded. Neither way reports a close to the subscribers.
        if (isPush) {
            m_Stack.push_back(m_info);
        } else if (m_info.NeedUnique) {
            // The replaced request is gone for good; its text may be asked for again.
            const int32_t hash = TextHash(m_info.ContentText);
            auto it = std::find(UID_List.begin(), UID_List.end(), hash);
            if (it != UID_List.end()) UID_List.erase(it);
        }
        ClosePanel();
    } else if (isPush && !canUnload) {
        m_Stack.push_back(std::move(info));
        return;
    }
    // Must be in place before CreatePanel, since the opened callback and later FillPanel read the
    // request from m_info.
    m_info = std::move(info);
    CreatePanel();
}

void UI_MessageBox_Manager::ShowMessageBox_OK(const std::string& sTitle, const std::string& sDesc, Action kOkFunc,
                                              const std::string& sOkBtnText, const std::string& sCancelBtnText,
                                              bool isShowOkBtnIcon, bool needUnique, bool isPush) {
    // The empty actions become harmless no-ops in Wrap, and the final false lets the box appear
    // even in silent mode.
    ShowMessageBox_OKCancel(sTitle, sDesc, std::move(kOkFunc), {}, {}, {}, false, sOkBtnText, sCancelBtnText,
                            isShowOkBtnIcon, needUnique, isPush, true, false);
}

void UI_MessageBox_Manager::ShowMessageBox_OKCancel(const UI_MessageBox_Info& info) {
    // isPush is false, which skips the duplicate check: a unique request coming off the stack
    // still has its own hash listed and would otherwise refuse itself.
    ShowMessageBox_OKCancel(info.TitleText, info.ContentText, info.OkFunc, info.CancelFunc, info.CloseFunc, info.BGFunc,
                            info.CancelBtnShow, info.OkBtnText, info.CancelBtnText, info.IsShowOkBtnIcon,
                            info.NeedUnique, false, true, false);
}

// Subscribers hear of the opening before the panel exists. A snapshot, a refusal to take one and a
// time-out all lead to OnSnapshot, and the shared flag lets only the first of them through.
void UI_MessageBox_Manager::CreatePanel() {
    if (opened) opened(m_info);
    RunCallBack(true);
    // From here until the panel is filled or has failed, pushed requests are stacked instead of
    // starting a second panel.
    canUnload = false;
    UI_Waiting_Panel_Manager* overlay = UI_Waiting_Panel_Manager::GetInstance();
    overlay->ShowUI(FloatType::NORMALWAITTING, overlay->default_delay);

    const int32_t hash = hashCode_;
    auto answered = std::make_shared<bool>(false);
    // Looks the manager up anew and compares serials, so the callbacks never hold a pointer to a
    // destroyed manager.
    auto alive = [hash] {
        const BoxState& s = State();
        return s.instance && s.instance->hashCode_ == hash ? s.instance.get() : nullptr;
    };
    UIWidgets::BlurShotManager& blur = UIWidgets::BlurShotManager::Instance();
    const int32_t id = blur.SnapshotAsync(
        {},
        [answered, alive](engine::RenderTexture* texture, int32_t snapshotId) {
            if (*answered) return;
            *answered = true;
            if (UI_MessageBox_Manager* self = alive()) self->OnSnapshot(texture, snapshotId);
        },
        {1, 2}, UIWidgets::BlurTimePoint::End);
    if (id == -1) {
        *answered = true;
        engine::Log::Warning("[UI_MessageBox_Manager] no blurred snapshot can be taken; the box shows without blur");
        OnSnapshot(nullptr, -1);
        return;
    }
    // Timed on the panel manager, so that a snapshot service that stops (its object gone) is noticed.
    LuaFramework::PanelManager::GetInst()->StartRoutine(SnapshotTimeout(answered, [alive] {
        engine::Log::Warning("[UI_MessageBox_Manager] the blurred snapshot did not answer; the box shows without blur");
        if (UI_MessageBox_Manager* self = alive()) self->OnSnapshot(nullptr, -1);
    }));
}

void UI_MessageBox_Manager::OnSnapshot(engine::RenderTexture* texture, int32_t snapshotId) {
    UI_Waiting_Panel_Manager::GetInstance()->HideUI(FloatType::NORMALWAITTING);
    // The loaded template is only tested for null; CreatePanel below gets the path again.
    if (!ResourceModule::LoadFromLocalRes<engine::SceneObject>(kPanelPath)) {
        engine::Log::Error(std::string("[UI_MessageBox_Manager] the box template ") + kPanelPath +
                           " cannot be created");
        // Without this, every later pushed request would be stacked behind a box that never comes.
        canUnload = true;
        return;
    }
    const int32_t hash = hashCode_;
    // The texture only tells whether there is a picture; FillPanel mounts it by the snapshot id.
    const bool blurred = texture != nullptr;
    LuaFramework::PanelManager::CreatePanel(
        kPanelPath,
        [hash, snapshotId, blurred](engine::SceneObject* panel) {
            BoxState& s = State();
            if (!s.instance || s.instance->hashCode_ != hash || !panel) return;
            s.instance->FillPanel(panel, snapshotId, blurred);
        },
        true);
}

void UI_MessageBox_Manager::FillPanel(engine::SceneObject* panel, int32_t snapshotId, bool blurred) {
    if (blurred) UIWidgets::BlurShotManager::Lua_Mount(panel, 0.0f, 700.0f, 400.0f, 0.0f, 0.0f, snapshotId);
    auto* box = panel->GetComponent<UI_MessageBox_Update>();
    if (!box) {
        engine::Log::Error(std::string("[UI_MessageBox_Manager] ") + kPanelPath + " has no UI_MessageBox_Update");
        // A panel without the component could not be filled or closed by its buttons, so it is
        // removed at once and new requests are let through again.
        LuaFramework::PanelManager::ClosePanelUI(panel, true);
        canUnload = true;
        return;
    }
    m_UI_MessageBox = box;
    const UI_MessageBox_Info& info = m_info;
    box->SetTitleText(info.TitleText);
    box->SetContentText(info.ContentText);
    box->SetButtonOkFunc(info.OkFunc);
    box->SetButtonCancelFunc(info.CancelFunc);
    // Has to follow Awake, which switches the close button on.
    box->SetCloseBtnShow(info.IsShowCloseBtn);
    // The close button stands for cancel when there is one, and otherwise for ok, so closing a box
    // that has only an ok button runs its ok action.
    box->SetButtonCloseFunc(info.CancelBtnShow ? info.CancelFunc : info.OkFunc);
    box->SetButtonBGFunc(info.BGFunc);
    box->SetBtnShowState(true, info.CancelBtnShow, false);
    box->SetOkButtonText(info.OkBtnText.empty() ? BundleString(5) : info.OkBtnText);
    box->SetCancelButtonText(info.CancelBtnText.empty() ? BundleString(6) : info.CancelBtnText);
    box->SetOkBtnIconShowState(info.IsShowOkBtnIcon);
    canUnload = true;
}

// Takes down only the panel; the stack, the listed hashes and the subscribers are left to the
// caller.
void UI_MessageBox_Manager::ClosePanel() {
    if (UI_MessageBox_Update* box = m_UI_MessageBox.Get()) box->CloseUI();
    m_UI_MessageBox = nullptr;
}

// The panel is closed before the subscribers are told, so IsShowing is already false when they
// run. If a request was stacked, the manager lives on to show it.
void UI_MessageBox_Manager::CloseUI() {
    const size_t stacked = m_Stack.size();
    if (m_UI_MessageBox) {
        ClosePanel();
        if (m_info.NeedUnique) {
            auto it = std::find(UID_List.begin(), UID_List.end(), TextHash(m_info.ContentText));
            // The hash can be missing, because a request that is unique but not pushed never
            // listed its text.
            if (it != UID_List.end()) UID_List.erase(it);
        }
        RunCallBack(false);
    }
    if (stacked > 0) {
        // Moved into a local first, because the call passes its strings by reference and they must
        // outlive the popped element.
        UI_MessageBox_Info info = std::move(m_Stack.back());
        m_Stack.pop_back();
        ShowMessageBox_OKCancel(info);
        return;
    }
    Drop();  // `this` is gone from here on
}

// Discards stacked requests without showing them or running their actions; subscribers hear one
// close, and only if a panel was up.
void UI_MessageBox_Manager::ClearAll() {
    if (m_UI_MessageBox) {
        ClosePanel();
        RunCallBack(false);
    }
    m_Stack.clear();
    Drop();
}

void UI_MessageBox_Manager::OnEscapeClick() {
    // While the panel is still pending the handle is empty and escape has no effect.
    if (UI_MessageBox_Update* box = m_UI_MessageBox.Get()) box->OnEscapeClick();
}

}  // namespace YarvGame::StartUp
