#pragma once
// Start-up step 7, the login, and the login state shared by its sub-steps, processes and reply handlers.
//
// The state is process-wide: a later Login (after a return to step 2) starts with the values of the one
// before until they are overwritten. The reply handlers (MessageManager) turn replies into state changes
// and into calls of the handler slots below, to which the waiting processes subscribe for the length of
// their wait. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/routine/Routine.h"
#include "proto/Packet.pb.h"
#include "startup/framework/MessageType.h"
#include "startup/framework/StartUpStep.h"
#include "startup/steps/WebConfigFiles.h"

namespace YarvGame::StartUp::Login {

enum class RoutineProcessErrorCode : int32_t {
    ERROR_NONE = 0,
    ERROR_NETWORK = 1,
    ERROR_PROCESS = 2,
    PROCESS_CANCEL = 3
};
const char* ToString(RoutineProcessErrorCode code);

using GoBackCode = Packet::LoginAckRep::GoBackCode;

using GetServerState = std::function<ServerState(int32_t zone)>;
using CheckInternalLoginMode = std::function<bool()>;
using GetServerUrls = std::function<std::vector<std::string>(int32_t zone)>;
using InternalLoginContinue = std::function<void(RoutineProcessErrorCode code, int32_t errCode)>;
using OnReloginEnd = std::function<void(RoutineProcessErrorCode code, GoBackCode gobackCode, int32_t errorCode)>;
using DoReloginGoBackAction = std::function<void(int32_t gobackCode)>;
using ShowUICallBack = std::function<void(bool show)>;

class LoginSynCallbackData;

// A multicast slot: subscribers are called in subscription order; a subscriber may unsubscribe (itself
// or another) while the slot is being called.
template <typename... Args>
class LoginHandlerSlot {
public:
    int Add(std::function<void(Args...)> fn) {
        int id = nextId_++;
        subscribers_.push_back({id, std::move(fn)});
        return id;
    }
    void Remove(int id) {
        std::erase_if(subscribers_, [id](const Subscriber& s) { return s.id == id; });
    }
    bool Empty() const { return subscribers_.empty(); }
    size_t Count() const { return subscribers_.size(); }
    void Clear() { subscribers_.clear(); }
    void operator()(Args... args) const {
        auto called = subscribers_;
        for (auto& s : called)
            if (s.fn) s.fn(args...);
    }

private:
    struct Subscriber {
        int id;
        std::function<void(Args...)> fn;
    };
    std::vector<Subscriber> subscribers_;
    int nextId_ = 1;
};

// The component every login process runs its routine on; kept across scene loads.
class LoginBehaviour : public engine::Component {};

// Marks the sub-step that watches the game connection for a drop. StartAutoRelogin and StopAutoRelogin
// find it among the login step's sub-steps and run its Start and its ForceStop.
class IAutoReloginWatcher {
public:
    virtual ~IAutoReloginWatcher() = default;
};

class Login : public StartUpStep {
public:
    // Builds the empty step, makes it the current login (Inst) and registers the reply handlers.
    Login();
    ~Login() override;

    // Checks the host's set-up, fills the sub-steps' unset panel callbacks, then starts the first one.
    // A missing callback or SDK value raises StartUpFlowException and starts nothing.
    void Start() override;
    // Tells OnLoginSubStepEnd about the sub-step that ended, then moves on.
    void NextSubStep() override;
    // Stops every sub-step, then the relogin watcher, then closes the connection.
    engine::Routine OnStop() override;

    // Host callbacks, set by the controller before Start.
    ShowUICallBack ShowWaitingUI;
    ShowUICallBack ShowUserNamePasswordUI;
    ShowUICallBack ShowGameLoginUI;
    std::function<void(bool hasRole)> OnEnterGameCallBack;
    std::function<void(const std::string& version)> OnServerVersionSync;
    std::function<void(Packet::Token& token)> ModifyTokenHandler;
    std::function<void(StartUpSubStep* subStep, RoutineProcessErrorCode code)> OnLoginSubStepEnd;
    GetServerState getServerState;
    CheckInternalLoginMode checkInternalLoginMode;
    std::optional<int32_t> sdkChannel;
    std::optional<int32_t> sdkId;

    // ---- the login state ----
    static inline Login* Inst = nullptr;
    static inline std::string ServerVersion;
    static inline int32_t SDKChannel = 0;
    static inline int32_t SDKId = 0;
    static inline int32_t Zone = 0;
    static inline std::string Account;
    static inline std::string Password;
    static inline std::optional<Packet::Token> token;
    static inline MessageType errorCodeVerify = MessageType::None;
    static inline std::vector<Packet::LoginRolesRep::Role> RoleList;
    static inline std::shared_ptr<LoginSynCallbackData> LoginSyncData;
    static inline int32_t queueNumber = 0;
    static inline bool serverReady = false;
    static inline uint64_t lastTimeSync = 0;
    static inline uint64_t lastTimeRefresh = 0;
    // When the queue count was last logged (tick ms): a server may send it every frame.
    static inline std::optional<uint64_t> lastQueueLog;
    static constexpr uint64_t kQueueLogIntervalMs = 1000;

    // The slots the waiting processes subscribe to.
    static inline LoginHandlerSlot<bool, int32_t> LoginVerifiedHandler;
    static inline LoginHandlerSlot<bool, int32_t> LoginRolesSyncHandler;
    static inline LoginHandlerSlot<int32_t, uint64_t, std::string> LoginSynHandler;
    static inline LoginHandlerSlot<bool, GoBackCode, int32_t> GameVerifiedHandler;

    // The routine host of the login processes: found in the loaded scenes, else made on a scene object
    // "LoginBehaviour" kept across scene loads.
    static class LoginBehaviour* LoginBehaviour();

    // Start again on the current login (the SDK-login retry).
    static void Restart();
    // One logout request (not resent), the relogin watcher stopped, the connection closed.
    static void Logout();
    static bool IsInternalMode();
    // False only on a server marked BURST.
    static bool IsSelectServerCanCreateRole();
    static void OnServerVersionConfirm(const std::string& version);
    // The host's OK box for a refused verification; the OK action depends on the kind. A kind without
    // a box raises StartUpFlowException.
    static void ShowVerifyErrorMessageBox(MessageType msg, int32_t errCode);
    static void StartAutoRelogin();
    static void StopAutoRelogin();
    static void LoginQueue(int32_t num);
    static void LoginReady();
    // A role was entered (or there is none): continues the ready sub-step when it is current, then
    // tells the host.
    static void OnEnterGame(bool hasRole);

    // ---- requests, all sent once (never resent) ----
    static void LoginVerifyReq();
    static void LoginRolesReq();
    static void LoginSynReq();
    // Nothing is sent without data.
    static void GameVerifyReq(bool first, const std::shared_ptr<LoginSynCallbackData>& data);

    // ---- reply entry points of the handlers ----
    static void OnLoginVerifyRep(bool success, int32_t errCode, const Packet::Token* repToken);
    static void OnLoginRolesRep(bool success, const std::vector<Packet::LoginRolesRep::Role>* roles, int32_t errCode);
    static void OnLoginSynRep(int32_t syn, uint64_t taskId, const std::string& publicKey);
    static void OnGameVerifyRep(bool success, GoBackCode gobackCode, int32_t errCode);

    // Teardown and tests: the login state back to its start values.
    static void ResetState();

private:
    StartUpSubStep* FindAutoReloginWatcher() const;
};

}  // namespace YarvGame::StartUp::Login
