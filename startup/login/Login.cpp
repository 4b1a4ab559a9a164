/*
 * Runs the login as a row of sub steps and holds what they share. Account, token, zone, roles and
 * reply handlers are static, while the callbacks into the interface belong to the instance that
 * Inst points to. Requests build their packet from the static state; replies store what arrived
 * first and then call their handler, so the handler sees the new state. Callbacks and SDK numbers
 * have to be set before Start, and ResetState clears the static part when the world resets.
 */
#include "startup/login/Login.h"

#include <typeindex>

#include <fmt/format.h>

#include "engine/common/Exceptions.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "net/packet/Net.h"
#include "net/tcp/NetworkHelper.h"
#include "startup/framework/StartUpModule.h"
#include "startup/login/LoginProcesses.h"
#include "startup/login/LoginRecord.h"
#include "startup/login/LoginSubSteps.h"
#include "startup/login/Relogin.h"
#include "startup/login/MessageManager.h"
#include "startup/login/SubStepLoginBase.h"

namespace YarvGame::StartUp::Login {

namespace {

engine::Handle<class LoginBehaviour>& behaviourSlot() {
    static engine::Handle<class LoginBehaviour> h;
    return h;
}

// The flag is not cleared by ResetState, so however many Login objects are made, the reset is
// registered once.
void RegisterResetOnce() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    engine::World::RegisterReset("Login", &Login::ResetState);
}

std::string OptionalText(const std::optional<int32_t>& value) { return value ? std::to_string(*value) : ""; }

void FillUnset(ShowUICallBack& target, const ShowUICallBack& from) {
    // A callback that the sub step already has wins over the step's own.
    if (!target) target = from;
}

}  // namespace

const char* ToString(RoutineProcessErrorCode code) {
    switch (code) {
        case RoutineProcessErrorCode::ERROR_NONE: return "ERROR_NONE";
        case RoutineProcessErrorCode::ERROR_NETWORK: return "ERROR_NETWORK";
        case RoutineProcessErrorCode::ERROR_PROCESS: return "ERROR_PROCESS";
        case RoutineProcessErrorCode::PROCESS_CANCEL: return "PROCESS_CANCEL";
    }
    // Reached only by a number outside the enumeration.
    return "";
}

Login::Login() {
    RegisterResetOnce();
    Inst = this;
    MessageManager::Instance().Start();
}

Login::~Login() {
    // A newer Login may have taken over Inst before this one is destroyed; its pointer must
    // survive.
    if (Inst == this) Inst = nullptr;
}

void Login::Start() {
    if (!OnEnterGameCallBack) throw StartUpFlowException("[Login.Step7]流程错误，没有设置进入游戏的回调函数");
    if (!ShowUserNamePasswordUI)
        throw StartUpFlowException("[Login.Step7]流程错误，没有设置显示用户名密码界面的回调函数");
    if (!ShowGameLoginUI) throw StartUpFlowException("[Login.Step7]流程错误，没有设置选服、进入游戏界面回调函数");
    if (!ShowWaitingUI) throw StartUpFlowException("[Login.Step7]流程错误，没有设置显示waiting界面的回调函数");
    // Tests whether the numbers were set, not their value, so 0 passes.
    if (!sdkChannel || !sdkId)
        throw StartUpFlowException(fmt::format("[Login.Step7]流程错误，没有设置channel:{0},sdkId:{1}",
                                               OptionalText(sdkChannel), OptionalText(sdkId)));
    SDKChannel = *sdkChannel;
    SDKId = *sdkId;
    // Done before the base class starts, so that the sub steps have their callbacks by then. On a
    // Restart this finds them filled and changes nothing.
    for (const auto& subStep : GetSubSteps()) {
        auto* login = dynamic_cast<SubStepLoginBase*>(subStep.get());
        if (!login) continue;
        FillUnset(login->ShowWaitingUI, ShowWaitingUI);
        FillUnset(login->ShowUserNamePasswordUI, ShowUserNamePasswordUI);
        FillUnset(login->ShowGameLoginUI, ShowGameLoginUI);
    }
    StartUpStep::Start();
}

void Login::NextSubStep() {
    // Copied, so the callback can replace the member while it runs. It comes before the base call,
    // while CurrentSubStep still names the one that ended; a sub step without an error code of its
    // own reports ERROR_NONE.
    auto callback = OnLoginSubStepEnd;
    if (callback) {
        StartUpSubStep* current = CurrentSubStep();
        auto* login = dynamic_cast<SubStepLoginBase*>(current);
        callback(current, login ? login->processErrorCode : RoutineProcessErrorCode::ERROR_NONE);
    }
    StartUpStep::NextSubStep();
}

engine::Routine Login::OnStop() {
    co_await StartUpStep::OnStop();
    // The watcher is stopped before the connection closes, in the same order as in Logout.
    StopAutoRelogin();
    Network::Net::Instance().Close();
}

// Inside the body this method hides the class of the same name, hence the word "class" before each
// use of the type. The remembered object is tried first, then one already in the world, and only
// then is a new one made, which outlives scene changes.
LoginBehaviour* Login::LoginBehaviour() {
    auto& slot = behaviourSlot();
    if (class LoginBehaviour* found = slot.Get()) return found;
    class LoginBehaviour* found = engine::World::Get().FindObjectOfType<class LoginBehaviour>(true);
    if (!found) {
        engine::SceneObject* object = engine::SceneObject::Create("LoginBehaviour");
        found = object->AddComponent<class LoginBehaviour>();
        engine::DontDestroyOnLoad(object);
    }
    slot = found;
    return found;
}

void Login::Restart() {
    if (Inst) Inst->Start();
}

void Login::Logout() {
    Network::Net& net = Network::Net::Instance();
    // Has to come before Close, which takes away the connection it needs.
    net.Send(Packet::LOGOUT_REQ, Packet::LogoutReq(), false);
    StopAutoRelogin();
    net.Close();
}

bool Login::IsInternalMode() { return Inst && Inst->checkInternalLoginMode && Inst->checkInternalLoginMode(); }

bool Login::IsSelectServerCanCreateRole() {
    // An unknown server state does not block role creation; only state 2 does.
    if (!Inst || !Inst->getServerState) return true;
    return static_cast<int32_t>(Inst->getServerState(Zone)) != 2;
}

void Login::OnServerVersionConfirm(const std::string& version) {
    // Stored even when there is no instance to tell.
    ServerVersion = version;
    if (Inst && Inst->OnServerVersionSync) {
        auto callback = Inst->OnServerVersionSync;
        callback(version);
    }
}

// The message type decides what OK does: back to account input, or a full logout. A type that is
// not listed throws, so a new one needs its case here.
void Login::ShowVerifyErrorMessageBox(MessageType msg, int32_t errCode) {
    std::function<void()> okAction;
    switch (msg) {
        case MessageType::VerifyErrorLoginParam:
        case MessageType::VerifyErrorLoginPassword:
        case MessageType::VerifyErrorGameOverload:
        // A refusal the login server did not name: back to account input, as for the named ones, so
        // that the paused account check has a way on.
        case MessageType::Unknown:
            okAction = [] {
                // Tested when OK is pressed, since the instance may be gone by then.
                if (Inst) Inst->GoStep<SubStepInputUserNamePassword>();
            };
            break;
        case MessageType::VerifyErrorGameVerify: okAction = [] { StartUpModule::Logout(); }; break;
        default: throw StartUpFlowException(std::string("[Login.Step7]处理验证错误失败，:") + MessageTypeName(msg));
    }
    MessageOkCallBack box = StartUpModule::messageOkCallBack;
    if (!box) {
        engine::Log::Error("[Login.Step7] no message box is set up; the verification error " + std::to_string(errCode) +
                           " is not shown");
        return;
    }
    box(msg, errCode, std::move(okAction));
}

// Returns the sub step instead of the interface, because callers need its Start and ForceStop. The
// first match wins.
StartUpSubStep* Login::FindAutoReloginWatcher() const {
    for (const auto& subStep : GetSubSteps())
        if (dynamic_cast<IAutoReloginWatcher*>(subStep.get())) return subStep.get();
    return nullptr;
}

void Login::StartAutoRelogin() {
    if (!Inst) return;
    // Started directly, outside the row, so this call does not go through NextSubStep.
    if (StartUpSubStep* watcher = Inst->FindAutoReloginWatcher()) watcher->Start();
}

void Login::StopAutoRelogin() {
    if (!Inst) return;
    if (StartUpSubStep* watcher = Inst->FindAutoReloginWatcher()) watcher->ForceStop();
}

void Login::LoginQueue(int32_t num) {
    StartUpSubStep* current = Inst ? Inst->CurrentSubStep() : nullptr;
    std::string currentName = current ? current->ToString() : "";
    const uint64_t now = Network::NetworkHelper::GetTickCount();
    // The first call logs at once; later ones log only when the interval has passed since the last
    // line written, however often the count arrives.
    if (!lastQueueLog || now - *lastQueueLog >= kQueueLogIntervalMs) {
        engine::Log::InfoF("[Login.Step7] LoginQueue:{0},CurrentSubStep:{1}", num, currentName);
        lastQueueLog = now;
    }
    if (!current) return;
    // Only these exact classes wait for the queue count.
    const std::type_index cls(typeid(*current));
    // typeid compares the exact class, so a subclass of these does not match. In other sub steps
    // the count is dropped and queueNumber keeps its value.
    if (cls == typeid(SubStepLoginQueue) || cls == typeid(SubStepGameLogin) || cls == typeid(SubStepLoginWait) ||
        cls == typeid(SubStepGameRelogin))
        queueNumber = num;
}

void Login::OnEnterGame(bool hasRole) {
    if (!Inst) return;
    StartUpSubStep* current = Inst->CurrentSubStep();
    // Only the ready step may be continued from here. In another step a warning is logged, but the
    // callback below still runs.
    if (current && std::type_index(typeid(*current)) == typeid(SubStepLoginReady))
        Inst->ContinueSubStep();
    else
        engine::Log::WarningF("[Login.Step7] OnEnterGame cannot continue,CurrentSubStep:{0} is not SubStepLoginReady",
                              current ? current->ToString() : "");
    if (Inst->OnEnterGameCallBack) {
        auto callback = Inst->OnEnterGameCallBack;
        callback(hasRole);
    }
}

void Login::LoginReady() {
    engine::Log::Info("[Login.Step7] LoginReady");
    serverReady = true;
}

// ---- requests ----

void Login::LoginVerifyReq() {
    Packet::LoginReq req;
    req.set_platform(SDKChannel);
    req.set_account(Account);
    req.set_password(Password);
    req.set_sdk_id(SDKId);
    Network::Net::Instance().Send(Packet::LOGIN_REQ, req, false);
}

void Login::LoginRolesReq() {
    Packet::LoginRolesReq req;
    // Without a token the field stays unset and the request still goes out.
    if (token) *req.mutable_token() = *token;
    Network::Net::Instance().Send(Packet::LOGINROLES_REQ, req, false);
}

void Login::LoginSynReq() { Network::Net::Instance().Send(Packet::LOGIN_SYN_REQ, Packet::LoginSynReq(), false); }

void Login::GameVerifyReq(bool first, const std::shared_ptr<LoginSynCallbackData>& data) {
    if (!data) return;
    Packet::LoginAckReq req;
    if (token) *req.mutable_token() = *token;
    req.set_isfirst(first);
    req.set_zone(Zone);
    // The acknowledgement is the server's number plus one: 41 is answered with 42.
    req.set_ack(data->loginSyn + 1);
    req.set_secret_key(data->encrptSecrets);
    Network::Net::Instance().Send(Packet::LOGIN_ACK_REQ, req, false);
}

// ---- replies ----

void Login::OnLoginVerifyRep(bool success, int32_t errCode, const Packet::Token* repToken) {
    // The token follows the reply whatever its outcome, so a reply without one also drops the
    // former token.
    if (repToken)
        token = *repToken;
    else
        token.reset();
    // A success without a token saves nothing, yet the handler below is still told of success.
    if (success && token) {
        LoginRecord::SaveLastUserACCID(token->accid());
        if (Inst && Inst->ModifyTokenHandler) {
            auto modify = Inst->ModifyTokenHandler;
            modify(*token);
        }
    }
    if (!LoginVerifiedHandler.Empty()) LoginVerifiedHandler(success, errCode);
}

void Login::OnLoginRolesRep(bool success, const std::vector<Packet::LoginRolesRep::Role>* roles, int32_t errCode) {
    // A failed reply keeps the former list, while a success without roles empties it.
    if (success) RoleList = roles ? *roles : std::vector<Packet::LoginRolesRep::Role>{};
    if (!LoginRolesSyncHandler.Empty()) LoginRolesSyncHandler(success, errCode);
}

void Login::OnLoginSynRep(int32_t syn, uint64_t taskId, const std::string& publicKey) {
    if (!LoginSynHandler.Empty()) LoginSynHandler(syn, taskId, publicKey);
}

void Login::OnGameVerifyRep(bool success, GoBackCode gobackCode, int32_t errCode) {
    if (!GameVerifiedHandler.Empty()) GameVerifiedHandler(success, gobackCode, errCode);
}

// Leaves Inst alone, which belongs to the constructor and destructor. Handlers are cleared too, so
// a late reply cannot call into the world that has gone.
void Login::ResetState() {
    ServerVersion.clear();
    SDKChannel = 0;
    SDKId = 0;
    Zone = 0;
    Account.clear();
    Password.clear();
    token.reset();
    errorCodeVerify = MessageType::None;
    RoleList.clear();
    LoginSyncData.reset();
    queueNumber = 0;
    serverReady = false;
    lastTimeSync = 0;
    lastTimeRefresh = 0;
    lastQueueLog.reset();
    LoginVerifiedHandler.Clear();
    LoginRolesSyncHandler.Clear();
    LoginSynHandler.Clear();
    GameVerifiedHandler.Clear();
    behaviourSlot() = nullptr;
}

}  // namespace YarvGame::StartUp::Login
