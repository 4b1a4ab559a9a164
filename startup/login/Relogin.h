#pragma once
// What keeps a game connection after the first login: a watcher that catches a drop, the reverify that
// resumes the place on the same server, and the full game login again when the scripts choose it.
// Main thread only.

#include <memory>

#include "startup/login/Login.h"
#include "startup/login/LoginSubSteps.h"
#include "startup/login/SubStepLoginBase.h"

namespace YarvGame::StartUp::Login {

class ProcessAutoReloginWait;

// Started out of order (Login::StartAutoRelogin) after each successful game login, relogin or
// reverify; a drop makes the reverify the current sub-step.
class SubStepAutoCheckRelogin : public SubStepLoginBase, public IAutoReloginWatcher {
public:
    using SubStepLoginBase::SubStepLoginBase;
    void Start() override;
    void ForceStop() override;
    void WaitToAutoRelogin();
    void DoRelogin();
    void CloseAutoRelogin();

    std::shared_ptr<ProcessAutoReloginWait> autoReloginProcessor;
};

class SubStepGameReverify : public SubStepLoginBase {
public:
    using SubStepLoginBase::SubStepLoginBase;
    void Start() override;
    // At End (the scripts chose to log in again): the full game login.
    void OnUpdate() override;
    void OnStopStart() override;
    void DoRelogin();
    void ReloginEnd(RoutineProcessErrorCode code, GoBackCode gobackCode, int32_t errorCode);

    DoReloginGoBackAction GoBackAction;
};

// The game login again, with a fresh secret; a refusal or a cancelled network retry logs out.
class SubStepGameRelogin : public SubStepGameLogin {
public:
    using SubStepGameLogin::SubStepGameLogin;

protected:
    void LogStart() override;
    void OnRefused() override;
    void OnNetworkCancel() override;
};

}  // namespace YarvGame::StartUp::Login
