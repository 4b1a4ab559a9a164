/*
 * Recovers a dropped game connection. The watcher waits in a routine and, on a drop, makes the
 * reverify the current sub-step. Its result leads one of three ways: success starts the watcher
 * again, a network error asks the player to retry or log out, and a refusal leaves the choice to
 * the scripts. If they end the sub-step, the next update moves on to the full game login.
 */
#include "startup/login/Relogin.h"

#include "engine/log/Log.h"
#include "net/packet/Net.h"
#include "startup/framework/StartUpModule.h"
#include "startup/login/LoginProcesses.h"

namespace YarvGame::StartUp::Login {

using engine::Log;
using Code = RoutineProcessErrorCode;

// ---- the watcher ----

void SubStepAutoCheckRelogin::Start() {
    StartUpSubStep::Start();
    WaitToAutoRelogin();
}

// Keeps to one waiting routine: while a processor exists it is told to continue, and only after
// CloseAutoRelogin is a new one made.
void SubStepAutoCheckRelogin::WaitToAutoRelogin() {
    if (autoReloginProcessor) {
        autoReloginProcessor->Continue();
        return;
    }
    autoReloginProcessor = std::make_shared<ProcessAutoReloginWait>();
    engine::Routine routine = autoReloginProcessor->Start(Guard<>([this] { DoRelogin(); }));
    StartRoutine("auto_relogin", autoReloginProcessor, std::move(routine));
}

void SubStepAutoCheckRelogin::DoRelogin() { Go<SubStepGameReverify>(); }

void SubStepAutoCheckRelogin::ForceStop() { CloseAutoRelogin(); }

void SubStepAutoCheckRelogin::CloseAutoRelogin() {
    StopRoutine("auto_relogin", true);
    // Without this, the next WaitToAutoRelogin would continue a processor whose routine has been
    // stopped, and drops would go unnoticed.
    autoReloginProcessor.reset();
}

// ---- the reverify ----

void SubStepGameReverify::Start() {
    StartUpSubStep::Start();
    DoRelogin();
}

void SubStepGameReverify::DoRelogin() {
    auto process = std::make_shared<ProcessGameReverify>();
    Log::Info("[Login.Step7]重登开始");
    if (ShowWaitingUI) {
        auto show = ShowWaitingUI;
        show(true);
    }
    engine::Routine routine = process->Start(Guard<Code, GoBackCode, int32_t>(
        [this](Code code, GoBackCode goback, int32_t err) { ReloginEnd(code, goback, err); }));
    StartRoutine("game_reverify", process, std::move(routine));
    state = SubStepState::Wait;
}

// Hides the waiting display before testing for pause or stop, so that it does not stay on screen
// when the result itself is discarded.
void SubStepGameReverify::ReloginEnd(Code code, GoBackCode gobackCode, int32_t errCode) {
    if (ShowWaitingUI) {
        auto show = ShowWaitingUI;
        show(false);
    }
    if (IsPause() || forceStopStart) return;
    RemoveRoutine("game_reverify");
    processErrorCode = code;
    errorCode = errCode;
    auto goBack = [this](int32_t goback) {
        if (!GoBackAction) return;
        auto action = GoBackAction;
        action(goback);
    };
    switch (code) {
        case Code::ERROR_NONE: {
            Network::Net& net = Network::Net::Instance();
            net.RetransCmd();
            net.StartHeartBeat();
            Login::StartAutoRelogin();
            // A success reports GOBACK_STAY whatever code came with it, so the scripts leave the
            // player in place.
            goBack(static_cast<int32_t>(Packet::LoginAckRep::GOBACK_STAY));
            break;
        }
        case Code::ERROR_NETWORK: {
            // While paused, OnUpdate does nothing until the player answers. Retry runs Start again
            // with a new process; the scripts are not told of a network error.
            Pause();
            MessageOkCancelCallBack box = StartUpModule::messageOkCancelCallBack;
            if (box)
                box(MessageType::VerifyErrorGameReverify, errCode, BoxAnswer([this] { Start(); }),
                    [] { StartUpModule::Logout(); });
            else
                Log::ErrorF("[Login.Step7] no message box is set up; the reverify error {0} is not shown", errCode);
            break;
        }
        default:
            Log::Info("[Login.Step7]游戏重新验证失败");
            // The state is left as it is: moving on to the relogin needs End, which is set from
            // outside this method.
            goBack(static_cast<int32_t>(gobackCode));
            break;
    }
    Log::Info("[Login.Step7]重登结束");
}

void SubStepGameReverify::OnUpdate() {
    if (IsPause() || forceStopStart || state != SubStepState::End) return;
    Go<SubStepGameRelogin>();
}

void SubStepGameReverify::OnStopStart() {
    StartUpSubStep::OnStopStart();
    // A reverify under way must not reconnect after the login has stopped.
    StopAllRoutines();
}

// ---- the relogin ----

void SubStepGameRelogin::LogStart() { Log::Info("[Login.Step7]游戏重新登录开始"); }

void SubStepGameRelogin::OnRefused() {
    MessageOkCallBack box = StartUpModule::messageOkCallBack;
    if (!box) {
        Log::ErrorF("[Login.Step7] no message box is set up; the relogin error {0} is not shown", errorCode);
        return;
    }
    box(MessageType::VerifyErrorGameRelogin, errorCode, BoxAnswer([this] {
            Pause();
            StartUpModule::Logout();
        }));
}

// The player has already declined the retry, so this logs out without a further box.
void SubStepGameRelogin::OnNetworkCancel() {
    Pause();
    StartUpModule::Logout();
}

}  // namespace YarvGame::StartUp::Login
