/*
 * Holds the sub-steps of the login, from the launch statistics to the ready state. A step that
 * needs a server makes a process, starts its routine under a name and receives the outcome through
 * a guarded callback. The account check and the game login wait for that outcome and act on it in
 * OnUpdate once the state is End, either moving on or pausing behind an error box; the role list
 * is handled directly in its callback. After the game login, the steps pass control on by polling
 * the queue number and ready flag kept in Login.
 */
#include "startup/login/LoginSubSteps.h"

#include <exception>
#include <string>

#include "engine/common/Exceptions.h"
#include "engine/log/Log.h"
#include "net/packet/Net.h"
#include "net/tcp/NetworkHelper.h"
#include "proto/Packet.pb.h"
#include "startup/framework/StartUpErrorCode.h"
#include "startup/framework/StartUpModule.h"
#include "startup/login/LoginProcesses.h"
#include "startup/login/RoleController.h"

namespace YarvGame::StartUp::Login {

using engine::Log;
using Network::Net;
using Network::NetworkHelper;
using Code = RoutineProcessErrorCode;

namespace {

// A UI hook may be left unset. The call goes through a copy, so a hook that replaces or clears
// itself while running does not destroy the function being executed.
void Show(const ShowUICallBack& callback, bool show) {
    if (!callback) return;
    auto copy = callback;
    copy(show);
}

// Without a box neither answer is ever called, so no retry or cancel follows and the log line is
// the only trace.
void NetworkErrorBox(int32_t errCode, std::function<void()> ok, std::function<void()> cancel) {
    MessageOkCancelCallBack box = StartUpModule::messageOkCancelCallBack;
    if (!box) {
        Log::ErrorF("[Login.Step7] no message box is set up; the network error {0} is not shown", errCode);
        return;
    }
    box(MessageType::NetworkError, errCode, std::move(ok), std::move(cancel));
}

[[noreturn]] void UnknownCode(Code code) {
    throw StartUpFlowException(std::string("[Login.Step7]processErrorCode错误，没有这个ErrorCode:") + ToString(code));
}

}  // namespace

// ---- launch statistics ----

void SubStepUploadLoginStatistics::Start() {
    // This step has no waiting state: it finishes inside Start, whatever work the callback may
    // have set going.
    StartUpSubStep::Start();
    RunStatisticsCallback(startCallback, "UploadLoginStatistics");
    FinishAndPause();
}

// ---- account check ----

void SubStepAccountLogin::Start() {
    // Tested before the base Start, so a missing hook raises the error before the step has begun
    // or the waiting display is shown.
    if (!getLoginUrls) throw StartUpFlowException("[Login.Step7]流程错误，没有设置获取登陆地址的回调函数");
    StartUpSubStep::Start();
    auto process = std::make_shared<ProcessLoginVerify>();
    Show(ShowWaitingUI, true);
    std::vector<std::string> urls = getLoginUrls(Login::Zone);
    engine::Routine routine = process->Start(
        std::move(urls), Guard<Code, int32_t>([this](Code code, int32_t err) { InternalContinue(code, err); }));
    StartRoutine("login_verify", process, std::move(routine));
    // Setting Wait last is sound only because the process does not report inside the starting
    // call; an earlier report's End would be overwritten here and the step would never go on.
    state = SubStepState::Wait;
}

void SubStepAccountLogin::OnUpdate() {
    if (IsPause() || state != SubStepState::End) return;
    // Comes before the forced-stop test, so the waiting display is taken down even when the result
    // is then ignored.
    Show(ShowWaitingUI, false);
    if (forceStopStart) return;
    RemoveRoutine("login_verify");
    switch (processErrorCode) {
        case Code::ERROR_NONE:
            Log::Info("[Login.Step7]账号登录结束");
            FinishAndPause();
            return;
        case Code::ERROR_PROCESS:
            // The state is still End, so without the pause the next update would handle the same
            // result and open a second box. Pausing before the box also keeps the pause from
            // landing after an answer given at once.
            Pause();
            Login::ShowVerifyErrorMessageBox(Login::errorCodeVerify, errorCode);
            break;
        case Code::ERROR_NETWORK:
            Pause();
            // Retry runs Start again, which asks for the addresses anew and makes a new process,
            // since a process serves one run. The cancel answer uses nothing of this step, only
            // Login::Inst, which may be null by the time the box is answered.
            NetworkErrorBox(errorCode, BoxAnswer([this] { Start(); }), [] {
                if (Login::Inst) Login::Inst->GoStep<SubStepInputUserNamePassword>();
            });
            break;
        default: UnknownCode(processErrorCode);
    }
    Log::Info("[Login.Step7]登录验证失败");
}

void SubStepAccountLogin::OnStopStart() {
    StartUpSubStep::OnStopStart();
    StopAllRoutines();
}

// ---- role list per zone ----

void SubStepRolesSync::Start() {
    StartUpSubStep::Start();
    if (!OnRolesSyncCallBack)
        throw StartUpFlowException("[Login.Step7]流程错误，没有“同步在哪个服务器创建了角色的状态”的回调函数");
    if (!getLoginUrls) throw StartUpFlowException("[Login.Step7]流程错误，没有设置获取登陆地址的回调函数");
    Log::Info("[Login.Step7]登录角色同步开始");
    auto process = std::make_shared<ProcessLoginRolesSync>();
    std::vector<std::string> urls = getLoginUrls(Login::Zone);
    engine::Routine routine = process->Start(
        std::move(urls), Guard<Code, int32_t>([this](Code code, int32_t err) { RolesSyncCallBack(code, err); }));
    StartRoutine("login_roles", process, std::move(routine));
    // The step finishes while its request is still running. The result arrives later in
    // RolesSyncCallBack, so a slow or failed role list does not hold up the login.
    FinishDirectly();
}

void SubStepRolesSync::RolesSyncCallBack(Code code, int32_t errCode) {
    // A result that reaches a paused or stopped step is dropped, and the role callback is then not
    // called at all, not even with a failure.
    if (IsPause() || forceStopStart) return;
    state = SubStepState::End;
    RemoveRoutine("login_roles");
    bool success = code == Code::ERROR_NONE;
    if (!success) Log::Info("[Login.Step7]登录角色同步失败");
    auto callback = OnRolesSyncCallBack;
    callback(success, errCode);
    Log::Info("[Login.Step7]登录角色同步结束");
    // The pause has to wait until here, because the test at the top would drop the result of a
    // step paused earlier.
    Pause();
}

void SubStepRolesSync::OnStopStart() {
    StartUpSubStep::OnStopStart();
    StopAllRoutines();
}

// ---- zone choice ----

void SubStepSelectZone::Start() {
    StartUpSubStep::Start();
    Show(ShowWaitingUI, false);
    Show(ShowUserNamePasswordUI, false);
    Show(ShowGameLoginUI, true);
    state = SubStepState::Wait;
}

// End is a request to leave that holds only with a zone chosen. With Zone 7 the step finishes;
// with Zone 0 it logs the error, returns to Wait and shows the login display again for another
// try.
void SubStepSelectZone::OnUpdate() {
    if (IsPause() || forceStopStart || state != SubStepState::End) return;
    if (Login::Zone != 0) {
        FinishAndPause();
        return;
    }
    Log::Error("[Login.Step7]流程错误，没有选择Zone");
    state = SubStepState::Wait;
    Show(ShowGameLoginUI, true);
}

// ---- game login ----

void SubStepGameLogin::Start() {
    if (!getGameServerUrls) throw StartUpFlowException("[Login.Step7]流程错误，没有设置获取游戏服地址的回调函数");
    StartUpSubStep::Start();
    LogStart();
    Show(ShowWaitingUI, true);
    auto process = std::make_shared<ProcessGameVerify>();
    // Depends on Login::Zone being chosen already. The list is fetched on each Start, so a retry
    // works with the current addresses.
    std::vector<std::string> urls = getGameServerUrls(Login::Zone);
    engine::Routine routine = process->Start(
        std::move(urls), Guard<Code, int32_t>([this](Code code, int32_t err) { InternalContinue(code, err); }));
    StartRoutine("game_verify", process, std::move(routine));
    state = SubStepState::Wait;
}

void SubStepGameLogin::LogStart() { Log::Info("[Login.Step7]游戏登录开始"); }

// Reached on ERROR_NONE, so the heartbeat and the drop watcher start on a connection the game
// server has accepted.
void SubStepGameLogin::OnLoginSucceeded() {
    Net::Instance().StartHeartBeat();
    Login::StartAutoRelogin();
    Go<SubStepLoginWait>();
}

void SubStepGameLogin::OnRefused() { Login::ShowVerifyErrorMessageBox(Login::errorCodeVerify, errorCode); }

// Takes down the display that the zone choice left open before going back to the user name step.
void SubStepGameLogin::OnNetworkCancel() {
    Show(ShowGameLoginUI, false);
    if (Login::Inst) Login::Inst->GoStep<SubStepInputUserNamePassword>();
}

void SubStepGameLogin::OnUpdate() {
    if (IsPause() || state != SubStepState::End) return;
    Show(ShowWaitingUI, false);
    if (forceStopStart) return;
    RemoveRoutine("game_verify");
    switch (processErrorCode) {
        case Code::ERROR_NONE: OnLoginSucceeded(); break;
        case Code::ERROR_PROCESS:
            Pause();
            Log::Info("[Login.Step7]游戏验证失败");
            OnRefused();
            break;
        case Code::ERROR_NETWORK:
            Pause();
            Log::Info("[Login.Step7]游戏验证失败");
            // Unlike the account check, both answers here use this step, so both are wrapped in
            // BoxAnswer.
            NetworkErrorBox(errorCode, BoxAnswer([this] { Start(); }), BoxAnswer([this] { OnNetworkCancel(); }));
            break;
        default: UnknownCode(processErrorCode);
    }
    Log::Info("[Login.Step7]游戏登录结束");
}

void SubStepGameLogin::OnStopStart() {
    StartUpSubStep::OnStopStart();
    StopAllRoutines();
}

// ---- wait, queue and ready ----

void SubStepLoginWait::Start() {
    StartUpSubStep::Start();
    Show(ShowWaitingUI, true);
    state = SubStepState::Wait;
}

// There is no time-out here: the step polls until a queue position or the ready flag appears.
void SubStepLoginWait::OnUpdate() {
    if (IsPause() || forceStopStart) return;
    if (Login::queueNumber > 0) {
        Show(ShowWaitingUI, false);
        Go<SubStepLoginQueue>();
    }
    if (Login::serverReady) {
        Show(ShowWaitingUI, false);
        Go<SubStepLoginReady>();
    }
}

void SubStepLoginQueue::Start() {
    StartUpSubStep::Start();
    // Both timers start at entry, so the first refresh and the first query come a full interval
    // later.
    Login::lastTimeSync = Login::lastTimeRefresh = static_cast<uint64_t>(NetworkHelper::GetTickCount());
    state = SubStepState::Wait;
}

void SubStepLoginQueue::OnUpdate() {
    if (IsPause() || forceStopStart || state != SubStepState::Wait) return;
    auto now = static_cast<uint64_t>(NetworkHelper::GetTickCount());
    // Adding the interval to the old time avoids an unsigned subtraction that could wrap. The test
    // is strict: with a last time of 5000 and an interval of 1000, 6000 does nothing and 6001
    // refreshes. The timer then restarts from now, so a long stall causes one refresh, not
    // several.
    if (now > Login::lastTimeRefresh + kPannelRefreshInterval) {
        if (ShowLoginQueueUI) {
            auto show = ShowLoginQueueUI;
            show(true, Login::queueNumber);
        }
        Login::lastTimeRefresh = now;
    }
    if (now > Login::lastTimeSync + kQueueSyncInterval) {
        QueueInfoReq();
        Login::lastTimeSync = now;
    }
    // Checked last, so a refresh in the same update cannot bring the queue panel back after it is
    // hidden.
    if (Login::serverReady) {
        if (ShowLoginQueueUI) {
            auto show = ShowLoginQueueUI;
            show(false, 0);
        }
        Go<SubStepLoginReady>();
    }
}

void SubStepLoginQueue::QueueInfoReq() { Net::Instance().Send(Packet::QUEUEINFO_REQ, Packet::QueueInfoReq(), true); }

void SubStepLoginReady::Start() {
    StartUpSubStep::Start();
    // Uses up the flag; left set, it would let the wait step of a later login pass at once.
    Login::serverReady = false;
    RoleController::Instance().ListRole();
    state = SubStepState::Wait;
}

void SubStepLoginReady::OnUpdate() {
    if (IsPause() || forceStopStart || state != SubStepState::End) return;
    FinishAndPause();
}

}  // namespace YarvGame::StartUp::Login
