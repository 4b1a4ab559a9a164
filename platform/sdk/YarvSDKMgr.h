#pragma once
// The game side's front of the platform SDK: forwards the client's requests to the bridge and is the one
// sink of SDK events (OnYarvSDKEvent), which write the SDK manager's state. Events arrive through the
// bridge's listener and through "sdk_receiver" (SDKEventController). Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/android/AndroidBridge.h"
#include "engine/core/Component.h"
#include "platform/sdkdata/YarvBaseData.h"
#include "platform/sdkdata/YarvData.h"

namespace YarvGame::Platform {

enum class YarvEventType {
    Init = 0,
    Login = 1,
    Logout = 2,
    Relogin = 3,
    VipInfo = 4,
    ExitGame = 5,
    Pay = 6,
    CheckReview = 7
};

const char* YarvEventTypeName(YarvEventType type);

class YarvSDKMgr {
public:
    using YarvBaseData = Platform::YarvBaseData;

    static constexpr const char* ENTER_GAME = "1";
    static constexpr const char* CREATE_ROLE = "2";
    static constexpr const char* ROLE_LEVEL_UP = "3";
    static constexpr const char* EXIT_GAME = "4";
    static constexpr const char* GAME_PURCHASE = "5";
    static constexpr const char* COMPLETE_TUTORIAL = "6";
    static constexpr const char* PAY_SUCCESS = "7";
    static constexpr const char* VIP_LEVEL_UP = "10";
    static constexpr const char* CHANGE_LANGUAGE = "201";
    static constexpr const char* UNZIP_RES_COMPLETE = "301";
    static constexpr const char* UPDATE_RES_COMPLETE = "302";
    static constexpr const char* LOADING_COMPLETE = "303";
    static constexpr const char* SDK_RECEIVER = "sdk_receiver";
    static constexpr const char* IAP = "1";
    static constexpr const char* THIRDPAY = "2";
    static constexpr const char* EXTRA = "3";
    static constexpr const char* EXTRA2 = "4";

    // The attribute names of the SDK protocol, as the manager's callers name them.
    using AttrName = Platform::AttName;

    // The game side's result codes: the protocol's table, and the one code only the manager reports.
    struct ErrorCode : Platform::ErrorCode {
        static constexpr int32_t VIP_FAILURE = 601;
    };

    static YarvSDKMgr& Inst();

    void Init();
    void Login();
    void Logout();
    void SwitchAccount();
    void ShowToolBar(bool visible);
    std::string GetChannelID();
    std::string GetSubChannelID();
    std::string GetChannelName();
    std::string GetSdkVersion();
    // 0 (after the error log) when the text is not an integer.
    int32_t channelId();
    int32_t subChannelId();
    void UploadGameInfo(const YarvData& roleInfoPro);
    void LogEventsByDataType(const std::string& dataType);
    void PayItem(const YarvData& payInfoPro);
    void ExitGame();
    void OnExitGame();
    void DoAnyFunction(const std::string& funcName, const std::string& paramData);
    bool IsLogin() const { return false; }
    void SetListener() {}
    void LogEvents(const std::string&, const std::string&) {}
    void GetVipInfo(const std::string&) {}

    // The login info the login server takes as the password: id, token, the extra parameters as a map (or
    // as the text when they are no JSON object) and the SDK version, indented.
    std::string ConvertToLoginData(const YarvData& userInfo);

    void OnYarvSDKEvent(YarvEventType eventType, const std::string& eventStr);
};

// The component on "sdk_receiver": each handler passes the Android side's text on unchanged.
class SDKEventController : public engine::Component, public engine::android::MessageReceiver {
public:
    void NotifyInitFinish(const std::string& evtStr);
    void NotifyLogin(const std::string& evtStr);
    void NotifyRelogin(const std::string& evtStr);
    void NotifyLogout(const std::string& evtStr);
    void NotifyPayResult(const std::string& evtStr);
    void NotifyVipInfo(const std::string& evtStr);
    void NotifyExitGame(const std::string& evtStr);
    void NotifyCheckReview(const std::string& evtStr);

    bool ReceiveMessage(const std::string& method, const std::string& text) override;
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<SDKEventController>(); }
};

// A do-nothing SDK that only logs; a base for SDK variants.
class SDKHelperMgr {
public:
    virtual ~SDKHelperMgr() = default;
    static SDKHelperMgr& GetInst();

    virtual void DoInitial();
    virtual void DoShowLogin();
    virtual void DoLogout();
    virtual void DoSwitchAccount();
    virtual void DoShowToolBar();
    virtual void DoShowUserCenter();
    virtual void DoCustomerService();
    virtual std::string GetChannelID();
    virtual std::string GetChannelName();
    virtual std::string GetSdkVersion();
    virtual void DoUploadGameInfo(const std::string& roleInfo);
    virtual void DoPayItem(const std::string& payInfo);
    virtual void DoExitGame();
    virtual void DoOnExitGame();
    virtual void CustomFunc(const std::string& funcName, const std::vector<std::string>& args);
    virtual void CallLuaCallBack(const std::string& funcName, int32_t code, const std::string& resultJson);

    static void ClearData(bool isClear);
    static void SetData(const std::string& name, const std::string& value, bool isClear);
    static void SetData(const std::string& name, int32_t value, bool isClear);
    static void SetData(const std::string& name, int64_t value, bool isClear);
    static void SetResultCode(int32_t code);
    static void SetResultCode(const std::string& code);
    static std::string GetData(int32_t code);
    static std::string GetData(const std::string& code);

    static void Reset();
};

}  // namespace YarvGame::Platform
