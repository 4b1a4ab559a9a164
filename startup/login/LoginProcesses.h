#pragma once
// The login's exchanges with the login server and the game server. Each is a process: an object made
// for one run plus a routine that a sub-step starts on Login::LoginBehaviour(). A process connects,
// sends its request, waits for the reply a handler delivers through Login's slots, applies its
// time-out (on NetworkHelper::GetTickCount) and reports (outcome, error code) through its callback.
// A report never comes inside the call that starts the routine. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/routine/Routine.h"
#include "startup/login/Login.h"

namespace YarvGame::StartUp::Login {

class LoginRoutineBase : public std::enable_shared_from_this<LoginRoutineBase> {
public:
    virtual ~LoginRoutineBase() = default;
    // Cooperative: the process sees the flag at its next step.
    void Close() {
        _canceled = true;
        OnCancel();
    }
    bool IsCanceled() const { return _canceled; }

protected:
    virtual void OnCancel() {}
    bool _canceled = false;
};

// The result of one syn exchange. Secrets stay in memory only: they are never logged.
class LoginSynCallbackData {
public:
    int32_t loginSyn = -1;
    std::string publicKey;
    std::string clientSecrets;
    std::string encrptSecrets;

    bool Success() const { return !publicKey.empty() && !encrptSecrets.empty() && loginSyn >= 0; }
};

// The account check and the role list: one request to the login server and its reply.
class LoginServerExchange : public LoginRoutineBase {
public:
    void OnDisconnect() { _closed = true; }

protected:
    // What tells one exchange from the other: its logs, codes, time-out, request and reply slot.
    struct Exchange {
        const char* connecting;
        const char* connectFailed;
        const char* connected;
        const char* working;
        const char* succeeded;
        const char* failed;
        const char* timedOut;
        const char* cancelled;
        const char* closed;
        int32_t connectError;
        int32_t timeoutError;
        int32_t cancelError;
        int32_t closedError;
        uint64_t timeout;
        // The account check does not keep the login connection.
        bool closeAfter;
        void (*request)();
        LoginHandlerSlot<bool, int32_t>* reply;
    };

    void OnReply(bool success, int32_t errCode) {
        _status = success ? 1 : 2;
        errorCode = errCode;
    }
    static engine::Routine Run(std::shared_ptr<LoginServerExchange> self, std::vector<std::string> loginUrls,
                               InternalLoginContinue callBack, const Exchange* exchange);

    uint64_t _last_time = 0;
    bool _closed = false;
    // NONE 0, success 1, failure 2 (the Status of each exchange).
    int32_t _status = 0;
    int32_t errorCode = 0;
};

// Account check at the login server; the login connection is closed afterwards.
class ProcessLoginVerify : public LoginServerExchange {
public:
    enum class Status { NONE = 0, VERIFIED_SUCCESS = 1, VERIFIED_FAILED = 2 };
    static constexpr uint64_t kVerifyTimeout = 20000;

    engine::Routine Start(std::vector<std::string> loginUrls, InternalLoginContinue callBack);
    void OnVerified(bool verified, int32_t errCode) { OnReply(verified, errCode); }
};

// The role list per zone at the login server; the connection stays open for the game login to replace.
class ProcessLoginRolesSync : public LoginServerExchange {
public:
    enum class Status { NONE = 0, SYNC_SUCCESS = 1, SYNC_FAILED = 2 };
    static constexpr uint64_t kSyncTimeout = 20000;

    engine::Routine Start(std::vector<std::string> loginUrls, InternalLoginContinue callBack);
    void OnRolesSync(bool success, int32_t errCode) { OnReply(success, errCode); }
};

// The first half of the game-server handshake, on the connection already open: the server's syn and
// public key in, a fresh secret encrypted with that key out (in the data handed to the callback).
class ProcessLoginSyn : public LoginRoutineBase {
public:
    enum class Status { NONE = 0, VERIFIED_SUCCESS = 1, VERIFIED_FAILED = 2 };
    static constexpr uint64_t kVerifyTimeout = 10000;
    static constexpr const char* kSecretCustomChars = "OnLoginSyn";
    static constexpr int kSecretLength = 12;

    using Callback = std::function<void(std::shared_ptr<LoginSynCallbackData> data)>;

    // The callback gets the data of the reply, or none when no reply came.
    engine::Routine Start(Callback callback);
    void OnDisconnect() { _closed = true; }
    // Runs inside the reply handler: reads the key, draws the secret, encrypts it. A key that cannot be
    // read, or an encryption that fails, is logged, leaves the status NONE (the wait then times out) and
    // aborts the reply's handling with the error; a key that differs from the pinned one is refused at
    // once, and aborts it too.
    void OnLoginSyn(int32_t syn, uint64_t taskId, const std::string& publicKey);
    // The data of the last reply, or none.
    const std::shared_ptr<LoginSynCallbackData>& Data() const { return loginSynCallbackData; }

    // The game server's public key as the deployment knows it: PEM text (or its bare Base64 body), or the
    // 64 hex digits of the SHA-256 of its DER form. Empty: any key is taken. Raises ArgumentException for
    // text that is neither.
    static void SetPinnedServerKey(const std::string& pin);
    static const std::string& PinnedServerKey();

private:
    static engine::Routine Run(std::shared_ptr<ProcessLoginSyn> self, Callback callback);
    static engine::Routine Inner(std::shared_ptr<ProcessLoginSyn> self);

    uint64_t _last_time = 0;
    RoutineProcessErrorCode code = RoutineProcessErrorCode::ERROR_NONE;
    std::shared_ptr<LoginSynCallbackData> loginSynCallbackData;
    bool _closed = false;
    Status _loginSynStatus = Status::NONE;
};

// The game login: each game-server address in shuffled order until one accepts the handshake, one
// refuses for a reason other than overload, or the list is done.
class ProcessGameVerify : public LoginRoutineBase {
public:
    enum class Status { NONE = 0, VERIFIED_SUCCESS = 1, VERIFIED_FAILED = 2 };
    static constexpr uint64_t kVerifyTimeout = 10000;

    // Draws an index uniformly from lo to hi inclusive; the shuffle's source.
    using ShufflePick = std::function<size_t(size_t lo, size_t hi)>;

    // Without a pick, a generator seeded from the device's random source shuffles.
    explicit ProcessGameVerify(ShufflePick pick = {});

    engine::Routine Start(std::vector<std::string> gameServerUrls, InternalLoginContinue callBack);
    // One attempt on one address.
    engine::Routine Verify(std::string host, int port);
    void OnDisconnect() { _closed = true; }
    void OnVerified(bool verified, GoBackCode gobackCode, int32_t errCode);
    void OnLoginSyn(std::shared_ptr<LoginSynCallbackData> data);

    // The address order the last Start tried (tests and diagnostics).
    const std::vector<std::string>& Order() const { return order_; }

protected:
    void OnCancel() override;

private:
    static engine::Routine Run(std::shared_ptr<ProcessGameVerify> self, std::vector<std::string> gameServerUrls,
                               InternalLoginContinue callBack);
    static engine::Routine RunVerify(std::shared_ptr<ProcessGameVerify> self, std::string host, int port);

    ShufflePick pick_;
    std::vector<std::string> order_;
    std::shared_ptr<ProcessLoginSyn> syn_;
    uint64_t _last_time = 0;
    RoutineProcessErrorCode code = RoutineProcessErrorCode::ERROR_NONE;
    int32_t errorCode = 0;
    bool _closed = false;
    Status _status = Status::NONE;
};

// The relogin watcher: waits for a drop of the game connection, reports it once, then waits until it
// is told to watch again (Continue) or is closed.
class ProcessAutoReloginWait : public LoginRoutineBase {
public:
    engine::Routine Start(std::function<void()> callBack);
    void Continue() {
        _waiting = false;
        _closed = false;
    }
    void OnDisconnect() { _closed = true; }

private:
    static engine::Routine Run(std::shared_ptr<ProcessAutoReloginWait> self, std::function<void()> callBack);

    bool _waiting = false;
    bool _closed = false;
};

// Resumes the place on the same game server after a drop: reconnect, a new syn, and an acknowledgement
// that reuses the first login's secret (the server keeps that key for the session), so that the
// messages not yet acknowledged can be sent again.
class ProcessGameReverify : public LoginRoutineBase {
public:
    enum class Status { NONE = 0, VERIFIED_SUCCESS = 1, VERIFIED_FAILED = 2 };
    static constexpr uint64_t kVerifyTimeout = 5000;

    // The callback is called once, also when the process is closed before its end.
    engine::Routine Start(OnReloginEnd callBack);
    void OnVerified(bool verified, GoBackCode gobackCode, int32_t errCode);
    void OnLoginSyn(const std::shared_ptr<LoginSynCallbackData>& data);

protected:
    void OnCancel() override;

private:
    static engine::Routine Run(std::shared_ptr<ProcessGameReverify> self);
    void End(RoutineProcessErrorCode code);

    uint64_t _last_time = 0;
    Status _status = Status::NONE;
    GoBackCode _gobackCode = Packet::LoginAckRep::GOBACK_STAY;
    int32_t _errorCode = 0;
    RoutineProcessErrorCode code = RoutineProcessErrorCode::ERROR_NONE;
    OnReloginEnd continueCallback;
    std::shared_ptr<ProcessLoginSyn> syn_;
};

}  // namespace YarvGame::StartUp::Login
