/*
 * Runs the login's waits as per-frame coroutines: the two login-server exchanges, the syn
 * handshake, the first game-server login, the watcher for a dropped connection and the reverify
 * after a drop. Those that send a request subscribe to their Login reply slot first, and the
 * handlers only set status fields that the coroutine polls once a frame and turns into a
 * RoutineProcessErrorCode. Both game logins nest a ProcessLoginSyn, which has to succeed before
 * the secret in Login::LoginSyncData is put on the connection. Cancel takes precedence over a drop
 * wherever both are seen.
 */
#include "startup/login/LoginProcesses.h"

#include <algorithm>
#include <cctype>
#include <random>

#include "engine/common/Exceptions.h"
#include "engine/log/Log.h"
#include "net/packet/Net.h"
#include "net/tcp/NetworkHelper.h"
#include "startup/framework/StartUpErrorCode.h"
#include "startup/steps/StartUpUtility.h"

namespace YarvGame::StartUp::Login {

using engine::Log;
using Network::Net;
using Network::NetworkHelper;

namespace {

using Code = RoutineProcessErrorCode;

// Strictly greater: with since 1000 and limit 5000 this is false at tick 6000 and true at 6001.
bool TimedOut(uint64_t since, uint64_t limit) { return NetworkHelper::GetTickCount() > since + limit; }

// Subscriptions that last for one wait: both end when this goes, on every way out of the wait.
class WaitSubscriptions {
public:
    // The handlers capture raw process pointers, so a subscription that outlived its wait could
    // call into a destroyed process.
    ~WaitSubscriptions() { Drop(); }
    // Call once per object: a second call would overwrite the first id, and that handler could no
    // longer be removed.
    void Disconnect(std::function<void()> fn) {
        net_ = &Net::Instance();
        disconnect_ = net_->AddDisconnectHandler(std::move(fn));
    }
    template <typename Slot, typename Fn>
    void Reply(Slot& slot, Fn fn) {
        // The subscription is made here, in the capture initialiser. The closure hides the slot's
        // type, so one member serves slots of different signatures; the slot must outlive this
        // object, as Login's static slots do.
        dropReply_ = [&slot, id = slot.Add(std::move(fn))] { slot.Remove(id); };
    }
    // May be called early and again by the destructor: each part clears its own marker, so the
    // second call does nothing.
    void Drop() {
        // The id is valid only for the instance that issued it, so nothing is removed if that Net
        // is gone or another has taken its place.
        if (net_ && disconnect_ && Net::InstanceIfExists() == net_) net_->RemoveDisconnectHandler(disconnect_);
        disconnect_ = 0;
        net_ = nullptr;
        if (dropReply_) dropReply_();
        dropReply_ = nullptr;
    }

private:
    Net* net_ = nullptr;
    // 0 stands for no subscription.
    int disconnect_ = 0;
    std::function<void()> dropReply_;
};

// A SHA-256 digest is 32 bytes, hence 64 hex digits; either letter case passes. The unsigned char
// parameter is needed because isxdigit is undefined for negative values.
bool IsSha256Hex(const std::string& text) {
    return text.size() == 64 && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isxdigit(c); });
}

// Digests are compared as plain strings, so a pin such as "AB12" must first become "ab12".
std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The pin as the SHA-256 hex of a DER public key; empty for no pin.
std::string& PinnedDigest() {
    // Function-local, so it is built on first use and does not depend on the order in which
    // statics of different files are initialised.
    static std::string digest;
    return digest;
}
// The pin exactly as it was given, for PinnedServerKey; the check itself uses the digest.
std::string& PinnedText() {
    static std::string text;
    return text;
}

}  // namespace

// ---- the login server ----

engine::Routine ProcessLoginVerify::Start(std::vector<std::string> loginUrls, InternalLoginContinue callBack) {
    // Static because Run keeps only a pointer to it across its suspensions, after Start has
    // returned. The values are positional and must follow the field order of Exchange; the true is
    // closeAfter, so Run closes the connection once the wait is over.
    static const Exchange exchange{"登录服务器连接中...",
                                   "登录服务器连接失败",
                                   "登录服务器连接成功",
                                   "登录服务器验证中...",
                                   "登录服务器验证成功",
                                   "登录服务器验证失败",
                                   "登录服务器验证超时",
                                   "登录服务器验证取消",
                                   "登录服务器验证断开",
                                   StartUpErrorCode::LOGIN_VERIFY_CONNECT_ERROR,
                                   StartUpErrorCode::LOGIN_VERIFY_TIMEOUT,
                                   StartUpErrorCode::LOGIN_VERIFY_CANCEL,
                                   StartUpErrorCode::LOGIN_VERIFY_CLOSED,
                                   kVerifyTimeout,
                                   true,
                                   &Login::LoginVerifyReq,
                                   &Login::LoginVerifiedHandler};
    // The shared pointer goes into the coroutine, so the process stays alive while the routine is
    // suspended. The process must already be owned by a shared_ptr, otherwise shared_from_this
    // throws.
    return Run(std::static_pointer_cast<LoginServerExchange>(shared_from_this()), std::move(loginUrls),
               std::move(callBack), &exchange);
}

engine::Routine ProcessLoginRolesSync::Start(std::vector<std::string> loginUrls, InternalLoginContinue callBack) {
    // Here closeAfter is false: the connection stays open when the wait ends.
    static const Exchange exchange{"登录角色同步服务器连接中...",
                                   "登录角色同步服务器连接失败",
                                   "登录角色同步服务器连接成功",
                                   "登录角色同步服务器同步中...",
                                   "登录角色同步服务器同步成功",
                                   "登录角色同步服务器同步失败",
                                   "登录角色同步服务器同步超时",
                                   "登录角色同步服务器同步取消",
                                   "登录角色同步服务器同步断开",
                                   StartUpErrorCode::LOGIN_ROLES_SYNC_CONNECT_ERROR,
                                   StartUpErrorCode::LOGIN_ROLES_SYNC_TIMEOUT,
                                   StartUpErrorCode::LOGIN_ROLES_SYNC_CANCEL,
                                   StartUpErrorCode::LOGIN_ROLES_SYNC_CLOSED,
                                   kSyncTimeout,
                                   false,
                                   &Login::LoginRolesReq,
                                   &Login::LoginRolesSyncHandler};
    return Run(std::static_pointer_cast<LoginServerExchange>(shared_from_this()), std::move(loginUrls),
               std::move(callBack), &exchange);
}

engine::Routine LoginServerExchange::Run(std::shared_ptr<LoginServerExchange> self, std::vector<std::string> loginUrls,
                                         InternalLoginContinue callBack, const Exchange* exchange) {
    // The sub-step moves to Wait only after starting this routine: the report must come later.
    co_await engine::NextFrame();
    Code code = Code::ERROR_NONE;
    Log::Info(exchange->connecting);
    auto open = Net::Instance().Open(loginUrls);
    while (!open->done()) co_await engine::NextFrame();
    // The outcome is read from Connected, not from the finished open. A failure ends here, before
    // anything is subscribed or sent, and closeAfter does not apply.
    if (!Net::Instance().Connected) {
        self->errorCode = exchange->connectError;
        Log::Info(exchange->connectFailed);
        if (callBack) callBack(Code::ERROR_NETWORK, self->errorCode);
        co_return;
    }
    Log::Info(exchange->connected);
    {
        // The block ends the subscriptions before the result is reported, so neither the Close
        // below nor anything the callback does reaches this process's handlers.
        WaitSubscriptions subscriptions;
        // A raw pointer is enough: self lives in the coroutine frame and outlasts the
        // subscriptions.
        LoginServerExchange* p = self.get();
        subscriptions.Disconnect([p] { p->OnDisconnect(); });
        subscriptions.Reply(*exchange->reply, [p](bool ok, int32_t err) { p->OnReply(ok, err); });
        Log::Info(exchange->working);
        exchange->request();
        // The clock starts after the request, so time spent inside the send call does not count
        // against the timeout.
        self->_last_time = NetworkHelper::GetTickCount();
        // The status is tested before the clock, so a reply that arrives in the same frame as the
        // deadline still counts.
        while (true) {
            if (self->_status == 1) {
                code = Code::ERROR_NONE;
                Log::Info(exchange->succeeded);
                break;
            }
            if (self->_status == 2) {
                code = Code::ERROR_PROCESS;
                Log::Info(exchange->failed);
                break;
            }
            if (TimedOut(self->_last_time, exchange->timeout)) {
                code = Code::ERROR_NETWORK;
                self->errorCode = exchange->timeoutError;
                Log::Info(exchange->timedOut);
                break;
            }
            if (self->_closed || self->_canceled) break;
            co_await engine::NextFrame();
        }
    }
    // Both branches replace the loop's result: status 1 together with _canceled is reported as
    // PROCESS_CANCEL with cancelError, not as success.
    if (self->_canceled) {
        code = Code::PROCESS_CANCEL;
        self->errorCode = exchange->cancelError;
        Log::Info(exchange->cancelled);
    } else if (self->_closed) {
        // A lost connection overrides whatever the same frame delivered.
        code = Code::ERROR_NETWORK;
        self->errorCode = exchange->closedError;
        Log::Info(exchange->closed);
    }
    // Closed before the callback, so that a connection the callback opens is not ended by this
    // call.
    if (exchange->closeAfter) Net::Instance().Close();
    if (callBack) callBack(code, self->errorCode);
}

// ---- syn ----

void ProcessLoginSyn::SetPinnedServerKey(const std::string& pin) {
    if (pin.empty()) {
        PinnedDigest().clear();
        PinnedText().clear();
        return;
    }
    std::string digest;
    // 64 hex digits are taken as the digest itself; anything else must parse as a public key and
    // is reduced to its digest.
    if (IsSha256Hex(pin)) {
        digest = Lower(pin);
    } else {
        try {
            auto key = StartUpUtility::ReadPublicKey(pin);
            digest = StartUpUtility::PublicKeyDigest(key);
        } catch (const engine::Exception& e) {
            throw engine::ArgumentException(
                std::string("the pinned game-server key is neither a public key nor a SHA-256 digest: ") + e.what());
        }
    }
    // Stored only once the pin has been understood: a pin that cannot be read throws above and
    // leaves the earlier one in force.
    PinnedDigest() = digest;
    PinnedText() = pin;
}

const std::string& ProcessLoginSyn::PinnedServerKey() { return PinnedText(); }

engine::Routine ProcessLoginSyn::Start(Callback callback) {
    return Run(std::static_pointer_cast<ProcessLoginSyn>(shared_from_this()), std::move(callback));
}

// The wait sits in Inner so that its subscriptions are gone before the callback runs. The callback
// gets null when no syn reply came, and data without secrets when the reply could not be used, so
// the receiver has to test both.
engine::Routine ProcessLoginSyn::Run(std::shared_ptr<ProcessLoginSyn> self, Callback callback) {
    self->loginSynCallbackData.reset();
    self->_closed = false;
    Log::Info("[LoginSyn] 开始发送连接协议");
    co_await Inner(self);
    if (callback) callback(self->loginSynCallbackData);
}

engine::Routine ProcessLoginSyn::Inner(std::shared_ptr<ProcessLoginSyn> self) {
    WaitSubscriptions subscriptions;
    ProcessLoginSyn* p = self.get();
    subscriptions.Disconnect([p] { p->OnDisconnect(); });
    subscriptions.Reply(Login::LoginSynHandler,
                        [p](int32_t syn, uint64_t taskId, const std::string& key) { p->OnLoginSyn(syn, taskId, key); });
    Net& net = Net::Instance();
    // The LOGIN_SYN marker is up only during the send call and is back at NONE before the wait
    // begins.
    net.SetConnectionVerifyingSeq(Network::CONNECTION_VERIFYING_SEQ::LOGIN_SYN);
    Login::LoginSynReq();
    net.SetConnectionVerifyingSeq(Network::CONNECTION_VERIFYING_SEQ::NONE);
    self->_last_time = NetworkHelper::GetTickCount();
    while (true) {
        if (self->_loginSynStatus == Status::VERIFIED_SUCCESS) {
            self->code = Code::ERROR_NONE;
            Log::Info("[LoginSyn] 成功");
            break;
        }
        if (self->_loginSynStatus == Status::VERIFIED_FAILED) {
            self->code = Code::ERROR_PROCESS;
            Log::Info("[LoginSyn] 失败");
            break;
        }
        if (TimedOut(self->_last_time, kVerifyTimeout)) {
            self->code = Code::ERROR_NETWORK;
            Log::Info("[LoginSyn]验证超时");
            break;
        }
        if (self->_closed || self->_canceled) break;
        co_await engine::NextFrame();
    }
    // The callback in Run receives only the data; code is left on the process for whoever holds
    // it.
    if (self->_canceled) {
        self->code = Code::PROCESS_CANCEL;
        Log::Info("[LoginSyn]验证取消");
    } else if (self->_closed) {
        self->code = Code::ERROR_NETWORK;
        Log::Info("[LoginSyn]验证断开");
    }
}

// Reads the server's key, checks it against the pin, draws a secret and encrypts it with that key.
// The data object is published before anything can fail and gets both secrets together at the end,
// so a failure leaves it with the number and the key only.
void ProcessLoginSyn::OnLoginSyn(int32_t syn, uint64_t /*taskId*/, const std::string& publicKey) {
    auto data = std::make_shared<LoginSynCallbackData>();
    data->loginSyn = syn;
    data->publicKey = publicKey;
    loginSynCallbackData = data;
    std::string secret, encrypted;
    bool pinRefused = false;
    try {
        StartUpUtility::PublicKey key = StartUpUtility::ReadPublicKey(publicKey);
        // Comparing digests lets the pin be given as a key or as a hash. The check comes before
        // the secret is drawn, so none is made for a refused key.
        if (!PinnedDigest().empty() && StartUpUtility::PublicKeyDigest(key) != PinnedDigest()) {
            // Set before the throw, because the catch block receives refused and unreadable keys
            // alike as exceptions.
            pinRefused = true;
            throw engine::InvalidOperationException("the game server's public key is not the pinned one");
        }
        secret =
            StartUpUtility::GetRandomString(kSecretCustomChars, kSecretLength, true, true, true, true).value_or("");
        encrypted = StartUpUtility::EncryptToBase64(key, secret);
    } catch (const std::exception& e) {
        if (pinRefused) {
            // Refused at once: nothing is sent to this server and the next address is tried.
            Log::Error("[LoginSyn] the game server's public key is not the pinned one; the handshake is refused");
            _loginSynStatus = Status::VERIFIED_FAILED;
        } else {
            // No ciphertext: the syn wait runs out and the next address is tried.
            Log::Error("[LoginSyn] the syn reply cannot be used: " + engine::DescribeException(e));
        }
        // Passed on to the caller of the slot; subscribers after this one are then not called for
        // this reply.
        throw;
    }
    data->clientSecrets = std::move(secret);
    data->encrptSecrets = std::move(encrypted);
    _loginSynStatus = data->Success() ? Status::VERIFIED_SUCCESS : Status::VERIFIED_FAILED;
}

// ---- game login ----

ProcessGameVerify::ProcessGameVerify(ShufflePick pick) : pick_(std::move(pick)) {
    // The default generator is shared, so copies of pick_ continue one random sequence. A pick
    // passed in must also return an index from lo to hi, both included.
    if (!pick_) {
        auto engine = std::make_shared<std::mt19937>(std::random_device{}());
        pick_ = [engine](size_t lo, size_t hi) { return std::uniform_int_distribution<size_t>(lo, hi)(*engine); };
    }
}

engine::Routine ProcessGameVerify::Start(std::vector<std::string> gameServerUrls, InternalLoginContinue callBack) {
    return Run(std::static_pointer_cast<ProcessGameVerify>(shared_from_this()), std::move(gameServerUrls),
               std::move(callBack));
}

engine::Routine ProcessGameVerify::Verify(std::string host, int port) {
    return RunVerify(std::static_pointer_cast<ProcessGameVerify>(shared_from_this()), std::move(host), port);
}

// The go-back code is not used in a first login; ProcessGameReverify keeps it for its callback.
void ProcessGameVerify::OnVerified(bool verified, GoBackCode /*gobackCode*/, int32_t errCode) {
    _status = verified ? Status::VERIFIED_SUCCESS : Status::VERIFIED_FAILED;
    errorCode = errCode;
}

// Stores null or unsuccessful data too. RunVerify therefore reads the secret only after
// VERIFIED_SUCCESS, which implies that the data is there.
void ProcessGameVerify::OnLoginSyn(std::shared_ptr<LoginSynCallbackData> data) {
    Login::LoginSyncData = data;
    _status = data && data->Success() ? Status::VERIFIED_SUCCESS : Status::VERIFIED_FAILED;
}

void ProcessGameVerify::OnCancel() {
    // The syn under way ends at its next step too, instead of waiting out its time.
    if (syn_) syn_->Close();
}

// Tries the addresses in random order until one gives a final answer. Network failures move on to
// the next entry; success, cancel and refusals other than overload stop the search.
engine::Routine ProcessGameVerify::Run(std::shared_ptr<ProcessGameVerify> self, std::vector<std::string> urls,
                                       InternalLoginContinue callBack) {
    co_await engine::NextFrame();
    // Fisher-Yates shuffle: with three addresses, index 0 swaps with a pick from 0 to 2, then
    // index 1 with a pick from 1 to 2. The test i + 1 < size also keeps size - 1 from wrapping on
    // an empty list.
    for (size_t i = 0; i + 1 < urls.size(); ++i) std::swap(urls[i], urls[self->pick_(i, urls.size() - 1)]);
    self->order_ = urls;
    // No address at all is no server reached.
    Code last = Code::ERROR_NETWORK;
    for (const std::string& entry : urls) {
        std::string host;
        int port = 0;
        // Cleared for each address, since a _closed left by the last attempt would end the next
        // wait at once. _canceled is not cleared: a cancel holds for the whole list.
        self->_last_time = 0;
        self->code = Code::ERROR_NONE;
        self->_closed = false;
        self->_status = Status::NONE;
        if (!Net::SplitHostPort(entry, host, port)) {
            Log::ErrorF("[Login.Step7] game server entry \"{0}\" is not host:port; skipped", entry);
            last = Code::ERROR_NETWORK;
            continue;
        }
        co_await self->Verify(host, port);
        last = self->code;
        if (last == Code::ERROR_NONE || last == Code::PROCESS_CANCEL) break;
        // An overloaded server says nothing about the others, so the next address is tried; if it
        // was the last one, ERROR_PROCESS is what gets reported.
        if (last == Code::ERROR_PROCESS) {
            if (Login::errorCodeVerify == MessageType::VerifyErrorGameOverload) continue;
            break;
        }
    }
    if (callBack) callBack(last, self->errorCode);
}

// One attempt at one address: connect, syn handshake, acknowledgement, then the wait for the
// verdict, with the result left in code. A failed syn counts as ERROR_NETWORK even when the
// server's key was refused, which makes Run go on to the next address.
engine::Routine ProcessGameVerify::RunVerify(std::shared_ptr<ProcessGameVerify> self, std::string host, int port) {
    Net& net = Net::Instance();
    Log::InfoF("游戏服务器[{0}:{1}]连接中...", host, port);
    auto open = net.Open(host, port);
    while (!open->done()) co_await engine::NextFrame();
    if (!Net::Instance().Connected) {
        self->code = Code::ERROR_NETWORK;
        Log::InfoF("游戏服务器[{0}:{1}]连接失败", host, port);
        co_return;
    }
    Log::InfoF("游戏服务器[{0}:{1}]连接成功", host, port);
    // Raised for the whole handshake; each way out below has to lower it again.
    net.SetConnectionVerifying(true);
    // A new process for each attempt, so no syn status carries over from the previous address. It
    // is kept in syn_ so that OnCancel can reach it.
    self->syn_ = std::make_shared<ProcessLoginSyn>();
    ProcessGameVerify* p = self.get();
    ProcessLoginSyn::Callback onSyn = [p](std::shared_ptr<LoginSynCallbackData> data) {
        p->OnLoginSyn(std::move(data));
    };
    engine::Routine syn = self->syn_->Start(std::move(onSyn));
    co_await std::move(syn);
    self->syn_.reset();
    // Tested before the status: a cancelled syn usually has no success either, and as
    // ERROR_NETWORK it would send Run on to the next address.
    if (self->_canceled) {
        self->code = Code::PROCESS_CANCEL;
        Log::Info("游戏服务器验证取消");
        net.SetConnectionVerifying(false);
        co_return;
    }
    if (self->_status != Status::VERIFIED_SUCCESS) {
        self->code = Code::ERROR_NETWORK;
        Log::InfoF("[LoginSynAndAck] 游戏服务器[{0}:{1}]连接失败", host, port);
        net.SetConnectionVerifying(false);
        co_return;
    }
    // The field has just served the syn; its VERIFIED_SUCCESS would otherwise end the wait below
    // before any verdict arrived.
    self->_status = Status::NONE;
    {
        WaitSubscriptions subscriptions;
        subscriptions.Disconnect([p] { p->OnDisconnect(); });
        subscriptions.Reply(Login::GameVerifiedHandler,
                            [p](bool ok, GoBackCode goback, int32_t err) { p->OnVerified(ok, goback, err); });
        Log::Info("游戏服务器验证中...");
        // The acknowledgement leaves under the default key; from the next byte both directions use the
        // secret. The receive side switches first: the reply may be read before this thread goes on.
        const std::string& secret = Login::LoginSyncData->clientSecrets;
        net.SetClietReceiveKey(secret);
        net.SetConnectionVerifyingSeq(Network::CONNECTION_VERIFYING_SEQ::LOGIN_ACK);
        Login::GameVerifyReq(true, Login::LoginSyncData);
        net.SetConnectionVerifyingSeq(Network::CONNECTION_VERIFYING_SEQ::NONE);
        net.SetClietSendKey(secret);
        net.SetConnectionVerifying(false);
        self->_last_time = NetworkHelper::GetTickCount();
        while (true) {
            if (self->_status == Status::VERIFIED_SUCCESS) {
                self->code = Code::ERROR_NONE;
                Log::Info("游戏服务器验证成功");
                break;
            }
            if (self->_status == Status::VERIFIED_FAILED) {
                self->code = Code::ERROR_PROCESS;
                Log::Info("游戏服务器验证失败");
                break;
            }
            if (TimedOut(self->_last_time, kVerifyTimeout)) {
                self->code = Code::ERROR_NETWORK;
                Log::Info("游戏服务器验证超时");
                break;
            }
            if (self->_closed || self->_canceled) break;
            co_await engine::NextFrame();
        }
    }
    // A drop in the same frame as the verdict wins over it, and as ERROR_NETWORK it lets Run try
    // the next address.
    if (self->_canceled) {
        self->code = Code::PROCESS_CANCEL;
        Log::Info("游戏服务器验证取消");
    } else if (self->_closed) {
        self->code = Code::ERROR_NETWORK;
        Log::Info("游戏服务器验证断开");
    }
}

// ---- the relogin watcher ----

engine::Routine ProcessAutoReloginWait::Start(std::function<void()> callBack) {
    return Run(std::static_pointer_cast<ProcessAutoReloginWait>(shared_from_this()), std::move(callBack));
}

engine::Routine ProcessAutoReloginWait::Run(std::shared_ptr<ProcessAutoReloginWait> self,
                                            std::function<void()> callBack) {
    // Subscribed for the watcher's whole life: a drop is reported only once, and one reported in the
    // frame after the watcher is told to go on (before it looks again) must not be missed. What is seen
    // while the reported drop is being handled is forgotten by Continue.
    WaitSubscriptions subscriptions;
    ProcessAutoReloginWait* p = self.get();
    subscriptions.Disconnect([p] { p->OnDisconnect(); });
    // Each round waits for _closed and then for _waiting to fall. Neither is reset here, so
    // telling the watcher to go on has to clear both; a _closed still set would report the same
    // drop again.
    while (!self->_canceled) {
        Log::Info("等待自动重登开始");
        while (!self->_closed && !self->_canceled) co_await engine::NextFrame();
        Log::Info("等待自动重登结束");
        // A cancel also ends the wait above and must not be reported as a drop.
        if (!self->_canceled) {
            // Set before the report: what the report starts may tell the watcher to go on at once.
            self->_waiting = true;
            if (callBack) callBack();
        }
        while (self->_waiting && !self->_canceled) co_await engine::NextFrame();
    }
}

// ---- the reverify ----

engine::Routine ProcessGameReverify::Start(OnReloginEnd callBack) {
    // Kept in a member, not passed to Run, because either End or OnCancel may deliver it,
    // whichever comes first.
    continueCallback = std::move(callBack);
    return Run(std::static_pointer_cast<ProcessGameReverify>(shared_from_this()));
}

void ProcessGameReverify::OnVerified(bool verified, GoBackCode gobackCode, int32_t errCode) {
    _status = verified ? Status::VERIFIED_SUCCESS : Status::VERIFIED_FAILED;
    _gobackCode = gobackCode;
    _errorCode = errCode;
}

// Fails as well when no earlier login left its LoginSyncData, as there is then no secret to
// continue with.
void ProcessGameReverify::OnLoginSyn(const std::shared_ptr<LoginSynCallbackData>& data) {
    // Only the server's new number is taken: the secret and its ciphertext stay those of the first login.
    if (data && data->Success() && Login::LoginSyncData) {
        Login::LoginSyncData->loginSyn = data->loginSyn;
        _status = Status::VERIFIED_SUCCESS;
    } else {
        _status = Status::VERIFIED_FAILED;
    }
}

// Reports the cancel at once, without waiting for the coroutine's next frame. End later finds the
// callback gone and only tidies up the connection, so the caller hears of one end.
void ProcessGameReverify::OnCancel() {
    if (syn_) syn_->Close();
    if (!continueCallback) return;
    OnReloginEnd callback = std::move(continueCallback);
    // A moved-from std::function has an unspecified value, so it is emptied explicitly, and before
    // the call, in case the callback comes back into this object.
    continueCallback = nullptr;
    callback(Code::PROCESS_CANCEL, _gobackCode, StartUpErrorCode::GAME_VERIFY_CANCEL);
}

// The connection is dealt with before the callback, and also when OnCancel has already reported.
// Anything but success disconnects, so a connection that was not verified does not stay up.
void ProcessGameReverify::End(Code endCode) {
    Net* net = Net::InstanceIfExists();
    if (net) {
        net->DetailedLog = false;
        if (endCode != Code::ERROR_NONE) net->Disconnect();
    }
    if (!continueCallback) return;
    OnReloginEnd callback = std::move(continueCallback);
    continueCallback = nullptr;
    callback(endCode, _gobackCode, _errorCode);
}

// Reconnects, runs a syn for a new number, then acknowledges with the secret of the first login.
// Every ending drops the reply subscription and goes through End, which also turns the detailed
// log off again.
engine::Routine ProcessGameReverify::Run(std::shared_ptr<ProcessGameReverify> self) {
    self->code = Code::ERROR_NONE;
    ProcessGameReverify* p = self.get();
    WaitSubscriptions subscriptions;
    subscriptions.Reply(Login::GameVerifiedHandler,
                        [p](bool ok, GoBackCode goback, int32_t err) { p->OnVerified(ok, goback, err); });
    Net& net = Net::Instance();
    net.DetailedLog = true;
    Log::Info("游戏服务器重新连接中...");
    auto connect = net.Connect();
    while (!connect->done()) co_await engine::NextFrame();
    if (!Net::Instance().Connected) {
        Log::Info("游戏服务器重新连接失败");
        // Dropped by hand because End may disconnect and run the callback while this frame, and so
        // the destructor, is still pending.
        subscriptions.Drop();
        self->End(Code::ERROR_NETWORK);
        co_return;
    }
    Log::Info("游戏服务器重新连接成功");
    // A cancel during the connect takes effect here; End then disconnects the connection that has
    // just come up.
    if (self->_canceled) {
        subscriptions.Drop();
        self->End(Code::PROCESS_CANCEL);
        co_return;
    }
    net.SetConnectionVerifying(true);
    net.SetInReverifying(true);
    self->syn_ = std::make_shared<ProcessLoginSyn>();
    engine::Routine syn = self->syn_->Start([p](std::shared_ptr<LoginSynCallbackData> data) { p->OnLoginSyn(data); });
    co_await std::move(syn);
    self->syn_.reset();
    // LoginSyncData is process-wide and is dereferenced below, so it is tested again. Failed and
    // cancelled syns both end here, and _canceled decides which code is reported.
    if (self->_status != Status::VERIFIED_SUCCESS || !Login::LoginSyncData) {
        Log::Info("[LoginSynAndAck] 游戏服务器重新连接失败");
        net.SetInReverifying(false);
        net.SetConnectionVerifying(false);
        subscriptions.Drop();
        self->End(self->_canceled ? Code::PROCESS_CANCEL : Code::ERROR_NETWORK);
        co_return;
    }
    // Cleared for the same reason as in RunVerify: the syn's success must not pass for the
    // verdict.
    self->_status = Status::NONE;
    Log::Info("游戏服务器重新验证中...");
    net.ResetSeqAndWaitRestore();
    // As in the first login, the receive side takes the secret before the acknowledgement leaves, so a
    // reply read at once is read with the right key.
    const std::string secret = Login::LoginSyncData->clientSecrets;
    net.SetClietReceiveKey(secret);
    net.SetConnectionVerifyingSeq(Network::CONNECTION_VERIFYING_SEQ::LOGIN_ACK);
    Login::GameVerifyReq(false, Login::LoginSyncData);
    net.SetConnectionVerifyingSeq(Network::CONNECTION_VERIFYING_SEQ::NONE);
    net.SetClietSendKey(secret);
    net.SetInReverifying(false);
    net.SetConnectionVerifying(false);
    self->_last_time = NetworkHelper::GetTickCount();
    Code result = Code::ERROR_NETWORK;
    bool decided = false;
    // No disconnect handler is subscribed here; a drop is noticed by polling Connected. That test
    // and the cancel come before the status, so a verdict arriving together with either is passed
    // over.
    while (Net::Instance().Connected && !self->_canceled) {
        if (self->_status == Status::VERIFIED_SUCCESS) {
            result = Code::ERROR_NONE;
            Log::Info("游戏服务器重新验证成功");
            decided = true;
            break;
        }
        if (self->_status == Status::VERIFIED_FAILED) {
            result = Code::ERROR_PROCESS;
            Log::Info("游戏服务器重新验证失败");
            decided = true;
            break;
        }
        if (TimedOut(self->_last_time, kVerifyTimeout)) {
            result = Code::ERROR_NETWORK;
            Log::Info("游戏服务器重新验证超时");
            decided = true;
            break;
        }
        co_await engine::NextFrame();
    }
    // Not decided means the loop condition ended the wait, so the cause is either a cancel or a
    // lost connection.
    if (!decided) {
        if (self->_canceled) {
            result = Code::PROCESS_CANCEL;
            Log::Info("游戏服务器重新验证取消");
        } else {
            result = Code::ERROR_NETWORK;
            Log::Info("游戏服务器重新验证断开");
        }
    }
    subscriptions.Drop();
    self->End(result);
}

}  // namespace YarvGame::StartUp::Login
