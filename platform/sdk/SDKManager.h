#pragma once
// The game side's SDK state and the one entry point for the rest of the client: initialisation and login
// with the wait for initialisation, logout and relogin with the flags the game loop acts on, role data
// uploaded to the SDK, payment orders, the SDK's extra pages and the channel numbers. YarvSDKMgr's event
// routing writes the state kept here. Main thread only; the lock guards the creation of the instance.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/wiring/Slot.h"
#include "platform/sdk/YarvSDKMgr.h"
#include "platform/sdkdata/YarvData.h"

namespace YarvGame::Platform {

// A channel entry of the web configuration.
struct WebChannel {
    int32_t sdk_id = 0;
    int32_t channel_id = 0;
    std::string pay_callback_url;
};

// What the SDK manager calls in folders built above it. An empty slot is skipped.
struct SDKServices {
    // The start-up controller's SDK login result (the record of the event, none when there is none).
    static inline engine::Slot<void(bool success, const YarvData* message)> onSDKLoginComplete{
        "SDKServices.onSDKLoginComplete", "yarv_startup_controller"};
    // The web configuration's channel list, in file order.
    static inline engine::Slot<std::vector<WebChannel>()> webChannels{"SDKServices.webChannels", "yarv_startup_steps"};
    // The client's own quit confirmation box.
    static inline engine::Slot<void()> quitGameOwn{"SDKServices.quitGameOwn", "yarv_scene_escape"};
};

struct UserAttribute {
    std::string userId;
    std::string userName;
    std::string userToken;
};

struct RoleAttribute {
    uint64_t roleId = 0;
    int64_t roleLevel = 0;
    std::string roleName;
    std::string roleCT;
    std::string roleLUT;

    std::string ToString() const;
};

enum class UploadType {
    CreateRole = 0,
    EnterGame = 1,
    RoleLevelUp = 2,
    ExitGame = 3,
    CompleteTutorial = 4,
    PaySuccess = 5,
    ChangeLanguage = 6,
    VipLevelUp = 7
};

struct FuncName {
    static constexpr const char* open_support = "openSupport";
    static constexpr const char* open_user_center = "openUserCenter";
    static constexpr const char* show_agreement = "showAgreement";
    static constexpr const char* show_private = "showPrivate";
    static constexpr const char* copy_string = "copystring";
};

class SDKEventController;

class SDKManager {
public:
    using Callback = std::function<void()>;
    using PayCallback = std::function<void(int32_t result)>;

    static constexpr int32_t SDKType = 3;

    // The manager, created on first use with its persistent receiver "sdk_receiver".
    static SDKManager& Instance();
    static SDKEventController* SDKController();

    static void Init();
    static void InitSDK() { Init(); }
    static void Login(Callback loginCallback = nullptr);
    static void SetLoginFailedListener(Callback callBack);
    static void InvokeLoginFailCallback();
    static void Initialize();
    static void Logout();
    static void LogoutDoNotNeedRep();
    static void ExitGame();

    static void OnSDKLoginGame(const std::string& id, const std::string& name, const std::string& token);
    static void OnPlayerLogin(uint64_t ct);
    static void OnRoleCreate(uint64_t roleId, const std::string& name, uint64_t ct);
    static void OnRoleLogin();
    static void OnValueChanged(uint32_t key, int64_t value, int32_t source);
    static void OnPaySuccess(const std::string& orderId);
    static void OnTutorialComplete();
    static void OnChangeLanguage(const std::string&) {}
    static void OnExitGame() {}

    // Refuses an item description that is not a JSON object, or lacks a key the chosen path reads, with
    // ArgumentException; nothing is sent then.
    static void Pay(const std::string& itemData, PayCallback callback);
    static void CustomFunc(const std::string& funcName, const std::vector<std::string>& args);

    static int32_t ChannelId();
    static int32_t SubChannelId();
    static std::string ChannelName();

    // The pay callback address of this package's channel; empty when the web configuration names none.
    std::string PayCallbackUrl();

    static inline int32_t _channelId = -1;
    static inline int32_t _subChannelId = -1;
    static inline std::optional<std::string> _channelName;
    static inline std::optional<std::string> loginSDKCBInfo;
    static inline Callback _loginCallback;
    static inline Callback _loginFailCallback;
    static inline bool isInitRetry = false;
    static inline bool isInitSucc = false;
    static inline bool isLogoutSucc = false;
    static inline bool isSwitchAcc = false;
    static inline bool hasReceiveRelogin = false;
    static inline bool isShouldRelogin = false;
    static inline bool logoutDoNotNeedRep = false;
    static inline PayCallback payCallback;
    static inline std::optional<UserAttribute> userAttr;
    static inline std::optional<RoleAttribute> roleAttr;

    std::optional<std::string> cachedPayUrl;

    // Back to the first state (world resets and tests).
    static void Reset();

private:
    static void CommonLogout();
    static void Upload(UploadType type, const std::string& extraParams = {});

    engine::Handle<SDKEventController> controller_;
};

}  // namespace YarvGame::Platform
