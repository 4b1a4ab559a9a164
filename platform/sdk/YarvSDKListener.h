/*
 * Sits between the raw replies of the Android side and the typed outcomes the game acts on.
 * YarvSDKListener declares one handler per kind of reply, each taking the reply's text, and a set
 * of pure virtual callbacks that take already separated values. YarvSDKEventListener implements
 * every one of those callbacks. YarvSDKMgr::Init installs it before it starts the SDK, so the
 * listener is in place when the first reply comes.
 */
#pragma once
// The component on "YarvSDKEventHandler" that the Android side's replies reach by handler name. Each reply
// is one JSON object whose "result_code" decides success; a reply without an integer code is logged and has
// no effect.

#include <string>

#include "engine/android/AndroidBridge.h"
#include "engine/core/Component.h"

namespace YarvGame::Platform {

class YarvSDKListener : public engine::Component, public engine::android::MessageReceiver {
public:
    void InitHandler(const std::string& result);
    void LoginHandler(const std::string& result);
    void ReloginHandler(const std::string& result);
    void LogoutHandler(const std::string& result);
    void PayHandler(const std::string& result);
    void ExitHandler(const std::string& result);
    void ExtraEventHandler(const std::string& result);
    void PluginsHandler(const std::string& result);

    bool ReceiveMessage(const std::string& method, const std::string& text) override;

    virtual void OnInitSuccess() = 0;
    virtual void OnInitFailure(const std::string& msg) = 0;
    virtual void OnLoginSuccess(const std::string& uid, const std::string& token, const std::string& data) = 0;
    virtual void OnLoginFailure(const std::string& msg) = 0;
    virtual void OnReLoginSuccess(const std::string& uid, const std::string& token, const std::string& data) = 0;
    virtual void OnReLoginFailure(const std::string& msg) = 0;
    virtual void OnLogoutSuccess() = 0;
    virtual void OnLogoutFailure(const std::string& msg) = 0;
    virtual void OnPaySuccess() = 0;
    virtual void OnPayFailure(const std::string& msg) = 0;
    virtual void OnExitConfirm() = 0;
    virtual void OnGameExit() = 0;
    virtual void OnExitCancel() = 0;
    // Both outcomes share this one callback, told apart by isSuccess, where login, logout and pay
    // have a success and a failure callback each.
    virtual void OnExtraEventFinished(const std::string& eventName, const std::string& eventMsg, bool isSuccess) = 0;
    virtual void OnPluginEvent(const std::string& pluginName, const std::string& actionName, const std::string& message,
                               bool isSuccess) = 0;
};

// The listener the client installs: every callback that matters becomes one event of YarvSDKMgr.
class YarvSDKEventListener : public YarvSDKListener {
public:
    void OnInitSuccess() override;
    void OnInitFailure(const std::string& msg) override;
    // OnYarvSDKEvent takes a single text, so the three values have to travel as one JSON object.
    // ConvertToLoginData later reads them back under USER_ID, SESSION_ID and EXTRA_PARAMS.
    void OnLoginSuccess(const std::string& uid, const std::string& token, const std::string& data) override;
    void OnLoginFailure(const std::string& msg) override;
    void OnReLoginSuccess(const std::string& uid, const std::string& token, const std::string& data) override;
    void OnReLoginFailure(const std::string& msg) override;
    void OnLogoutSuccess() override;
    void OnLogoutFailure(const std::string& msg) override;
    void OnPaySuccess() override;
    void OnPayFailure(const std::string& msg) override;
    void OnExitConfirm() override;
    void OnGameExit() override;
    // YarvEventType has no value for a cancelled exit, and the manager quits on ExitGame whatever
    // its result code, so raising ExitGame from here would close the game.
    void OnExitCancel() override;
    void OnExtraEventFinished(const std::string& eventName, const std::string& eventMsg, bool isSuccess) override;
    void OnPluginEvent(const std::string& pluginName, const std::string& actionName, const std::string& message,
                       bool isSuccess) override;
};

}  // namespace YarvGame::Platform
