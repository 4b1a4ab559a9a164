#pragma once
// The login sub-steps after account input: the account check, the background role list, the zone
// choice, the game login, the launch statistics between them, and the wait, queue and ready that follow
// a game login. Each polls once per frame; those that talk to a server start a process and act on its
// report at their next poll. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>

#include "startup/login/Login.h"
#include "startup/login/SubStepLoginBase.h"

namespace YarvGame::StartUp::Login {

class ProcessGameVerify;

// Logs one launch-funnel stage between two real sub-steps, then goes on in the same call.
class SubStepUploadLoginStatistics : public SubStepLoginBase {
public:
    using SubStepLoginBase::SubStepLoginBase;
    // Runs the callback (an error it throws is logged, never held against the step) and finishes.
    void Start() override;
    std::function<void()> startCallback;
};

class SubStepAccountLogin : public SubStepLoginBase {
public:
    using SubStepLoginBase::SubStepLoginBase;
    void Start() override;
    void OnUpdate() override;
    void OnStopStart() override;
    GetServerUrls getLoginUrls;
};

// Asks the login server where the account has roles, in the background: it ends at once and reports
// through OnRolesSyncCallBack while a later sub-step runs.
class SubStepRolesSync : public SubStepLoginBase {
public:
    using SubStepLoginBase::SubStepLoginBase;
    void Start() override;
    void OnStopStart() override;
    void RolesSyncCallBack(RoutineProcessErrorCode code, int32_t errCode);
    GetServerUrls getLoginUrls;
    std::function<void(bool success, int32_t errCode)> OnRolesSyncCallBack;
};

class SubStepSelectZone : public SubStepLoginBase {
public:
    using SubStepLoginBase::SubStepLoginBase;
    void Start() override;
    // Zone 0 is reported once and the zone panel comes back; the sub-step waits for another choice.
    void OnUpdate() override;
};

class SubStepGameLogin : public SubStepLoginBase {
public:
    using SubStepLoginBase::SubStepLoginBase;
    void Start() override;
    void OnUpdate() override;
    void OnStopStart() override;
    GetServerUrls getGameServerUrls;

protected:
    // What tells the relogin from the first game login.
    virtual void LogStart();
    virtual void OnLoginSucceeded();
    virtual void OnRefused();
    virtual void OnNetworkCancel();
};

class SubStepLoginWait : public SubStepLoginBase {
public:
    using SubStepLoginBase::SubStepLoginBase;
    void Start() override;
    // Ready wins over queue when both arrived: the ready sub-step ends up current.
    void OnUpdate() override;
};

class SubStepLoginQueue : public SubStepLoginBase {
public:
    using SubStepLoginBase::SubStepLoginBase;
    static constexpr uint64_t kQueueSyncInterval = 10000;
    static constexpr uint64_t kPannelRefreshInterval = 1000;

    void Start() override;
    void OnUpdate() override;
    // An empty queue-information request, resent until acknowledged.
    static void QueueInfoReq();
    std::function<void(bool show, int32_t count)> ShowLoginQueueUI;
};

// Asks for the role list; Login::OnEnterGame continues it once a role is entered (or there is none).
class SubStepLoginReady : public SubStepLoginBase {
public:
    using SubStepLoginBase::SubStepLoginBase;
    void Start() override;
    void OnUpdate() override;
};

}  // namespace YarvGame::StartUp::Login
