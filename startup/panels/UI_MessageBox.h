#pragma once
// The client's own modal dialog, usable before the script UI exists: one box on screen at a time, later
// requests replacing it or waiting on a stack, duplicates of a shown or waiting text dropped, and
// requests that accept silent mode dropped while it is on.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "assets/resource/AsyncHandler.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "engine/render/RenderTexture.h"

namespace YarvGame::StartUp {

class UI_MessageBox_Info {
public:
    using Action = std::function<void()>;
    std::string TitleText;
    std::string ContentText;
    Action OkFunc;
    Action CancelFunc;
    Action CloseFunc;
    Action BGFunc;
    bool CancelBtnShow = true;
    std::string OkBtnText;
    std::string CancelBtnText;
    bool IsShowOkBtnIcon = false;
    bool NeedUnique = false;
    bool IsShowCloseBtn = false;
    bool IsReceiveSilentMode = false;
};

// The component on the box's template. Its parts are found under the panel by name when it wakes.
class UI_MessageBox_Update : public engine::Component {
public:
    using Action = std::function<void()>;

    engine::Handle<engine::SceneObject> node_bg, node_dialog, btn_bg, btn_close, btn_ok, text_btn_ok,
        image_btn_icon_obj, btn_cancel, text_btn_cancel, text_title_obj, text_title, text_content;
    Action m_ActionOk, m_ActionCancel, m_ActionClose, m_ActionBG;

    void Awake() override;
    void SetTitleText(const std::string& text);
    void SetContentText(const std::string& text);
    void SetOkButtonText(const std::string& text);
    void SetCancelButtonText(const std::string& text);
    void SetOkBtnIconShowState(bool show);
    void SetCloseBtnShow(bool show);
    void SetBtnShowState(bool showOk, bool showCancel, bool showBG);
    void SetButtonOkFunc(Action action) { m_ActionOk = std::move(action); }
    void SetButtonCancelFunc(Action action) { m_ActionCancel = std::move(action); }
    void SetButtonCloseFunc(Action action) { m_ActionClose = std::move(action); }
    void SetButtonBGFunc(Action action) { m_ActionBG = std::move(action); }
    void ButtonFunc(engine::SceneObject* clicked);
    void OnEscapeClick();
    void CloseUI();

    std::unique_ptr<engine::Component> Clone() const override;
};

class UI_MessageBox_Manager : public IAsyncHandler {
public:
    using Action = std::function<void()>;
    using OpenOrCloseCallBack = std::function<void(bool isOpen)>;

    static constexpr const char* kPanelPath = "UIPrefab/UI_MessageBox_Local";

    static UI_MessageBox_Manager* GetInst();
    static bool IsShowing();
    static void SetMessageBoxSilentModel(bool silent) { isSilent = silent; }
    static bool IsSilent() { return isSilent; }
    // Subscribers of the open/close notice, by key so that they can leave again.
    static void AddOpenOrCloseCallBack(const void* key, OpenOrCloseCallBack callback);
    static void RemoveOpenOrCloseCallBack(const void* key);
    static void RunCallBack(bool isOpen);
    // A box answer that closes the box and then runs `then`. Closing first matters when `then` asks for a
    // box again: a retry that fails at once shows its box (rather than being dropped as a duplicate of
    // the box still up and then closed with it), and a new question is not replaced by a stacked box
    // that the pressed box's close brings back.
    static Action CloseThen(Action then);
    // Everything static back to its start (world reset).
    static void ResetAll();
    // Told each time a box opens, with what it shows (the headless console prints it; a reset keeps it).
    static inline std::function<void(const UI_MessageBox_Info&)> opened;

    void ShowMessageBox_OKCancel(const std::string& sTitle, const std::string& sDesc, Action kOkFunc,
                                 Action kCancelFunc, Action kCloseFunc, Action kBGFunc, bool bIsShowCancal = true,
                                 const std::string& sOkBtnText = "", const std::string& sCancelBtnText = "",
                                 bool bIsShowOkBtnIcon = false, bool needUnique = true, bool isPush = true,
                                 bool isShowCloseBtn = true, bool isReceiveSilentMode = false);
    void ShowMessageBox_OK(const std::string& sTitle, const std::string& sDesc, Action kOkFunc,
                           const std::string& sOkBtnText = "", const std::string& sCancelBtnText = "",
                           bool isShowOkBtnIcon = false, bool needUnique = true, bool isPush = true);
    void ShowMessageBox_OKCancel(const UI_MessageBox_Info& info);
    void CloseUI();
    void ClearAll();
    void OnEscapeClick();
    bool CanUnload() override { return canUnload; }
    void Init() {}

    static inline bool isSilent = false;
    static inline std::vector<UI_MessageBox_Info> m_Stack;

    engine::Handle<UI_MessageBox_Update> m_UI_MessageBox;
    std::vector<int32_t> UID_List;
    UI_MessageBox_Info m_info;
    bool canUnload = true;

    // The key this object is registered under with the unload registry.
    int32_t HashCode() const { return hashCode_; }

private:
    void CreatePanel();
    void OnSnapshot(engine::RenderTexture* texture, int32_t snapshotId);
    void FillPanel(engine::SceneObject* panel, int32_t snapshotId, bool blurred);
    void ClosePanel();
    static void Drop();

    int32_t hashCode_ = 0;
};

}  // namespace YarvGame::StartUp
