#pragma once
// The one object through which start-up and login talk to the user: the update panel while start-up
// needs it, start-up message kinds turned into local boxes or handed to the scripts, the two update
// questions, reconnect waits, and the login-screen and notice requests forwarded to the scripts.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "assets/resource/AsyncHandler.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "engine/script/LuaState.h"
#include "startup/framework/MessageType.h"
#include "startup/panels/UIResUpdateCtrl.h"

namespace YarvGame::StartUp {

class StartUpUIManager : public IAsyncHandler {
public:
    using Action = std::function<void()>;
    using NoticeCloseCallBack = std::function<void(engine::SceneObject*)>;

    static StartUpUIManager& Instance();
    static void ResetInstance();

    bool CanUnload() override { return canUnload; }
    void SetCanUnload(bool value) { canUnload = value; }
    void Init() {}

    void ShowMessageBoxOK(MessageType type, int32_t msgCode, Action okCallBack);
    void ShowMessageBoxOKCancel(MessageType type, int32_t msgCode, Action okCallBack, Action cancelCallBack);
    static std::string parseMessageType(MessageType msgType, int32_t errCode);
    // The member name of a kind ("LogoutKickOut"), or its number for a value outside the table.
    void ShowAssetsNeedUpdateMessageBox(int64_t size, Action callBack);
    void ShowBundleNeedUpdateMessageBox(const std::string& url);

    void ShowResUpdateUI(std::function<void(UIResUpdateCtrl*)> initCallback);
    void CloseResUpdateUI();
    void CloseStartUpUI();
    void ChangeResUpdateUIState(UIResUpdateStateEnum state);
    void SetResUpdateReviewMode(bool isReview = true);
    void SetButtonRestCacheIsShow(bool show);
    void StartResUpdateProcessBarTween(float from, float to, float duaration, bool isInfiniteMode = true,
                                       float infiniteModeHalfLife = 10.0f);
    void PauseResUpdateVideo(bool isPause);
    void SetResUpdateProcessBarValue(float value);
    void SetResUpdateInfo(float downloadSpeed, int64_t nowSize, int64_t totalSize);
    void SetVideoVolume(float volume);
    UIResUpdateStateEnum GetResUpdateUIState() const;
    float GetResUpdateProcessBarValue() const;

    void ShowLoginUI(bool isShow);
    void ShowUserNamePasswordUI(bool isShow);
    void ShowGameLoginUI(bool isShow);
    void ShowLoginQueueUI(bool isShow, int32_t queue);
    void OnRolesSync(bool isSuccess, int32_t errCode);
    void RefreshLoginServerList();
    static void CallLuaUILoginFunction(const std::string& functionName, const std::vector<engine::LuaValue>& args);

    void ShowWaitingUI(bool isShow);

    void ShowNoticeUI(int32_t infoType, NoticeCloseCallBack closeCallBack, bool isManual = false);
    void ShowCloseServerNotice(Action closeCallBack);
    void ShowLoginServerNotice(bool isManual);
    void RunCloseCallBack();
    void CloseNoticeUI();

    Action OnLoginUIShow;
    engine::Handle<UIResUpdateCtrl> uiResUpdateCtrl;
    bool loginUIInitialized = false;
    NoticeCloseCallBack m_CloseCallBack;
    bool canUnload = true;

private:
    void ShowLocalBox(MessageType type, int32_t msgCode, Action okCallBack, Action cancelCallBack, bool withCancel);
};

}  // namespace YarvGame::StartUp
