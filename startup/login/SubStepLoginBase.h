#pragma once
// The base of every login sub-step, with its registry of running processes, and the first sub-step,
// account input.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <tsl/ordered_map.h>

#include "engine/routine/Routine.h"
#include "startup/framework/StartUpStep.h"
#include "startup/login/Login.h"

namespace YarvGame::StartUp::Login {

class LoginRoutineBase;

class SubStepLoginBase : public StartUpSubStep {
public:
    using StartUpSubStep::StartUpSubStep;

    // The completion callback handed to a process: keeps both values, then Continue (Wait -> End).
    // After a stop has begun the values are kept but the sub-step stays stopped.
    virtual void InternalContinue(RoutineProcessErrorCode code, int32_t errCode);

    // Registers the process under `key` and starts its routine on Login::LoginBehaviour(). A key already
    // present is logged and nothing starts (false).
    bool StartRoutine(const std::string& key, std::shared_ptr<LoginRoutineBase> item, engine::Routine routine);
    // Forgets the process (it is not touched).
    void RemoveRoutine(const std::string& key);
    // Cancels the process (it ends at its next step), then forgets it.
    void StopRoutine(const std::string& key, bool disableLog);
    void StopAllRoutines();
    bool HasRoutine(const std::string& key) const { return routineDict.contains(key); }

    ShowUICallBack ShowWaitingUI;
    ShowUICallBack ShowUserNamePasswordUI;
    ShowUICallBack ShowGameLoginUI;
    RoutineProcessErrorCode processErrorCode = RoutineProcessErrorCode::ERROR_NONE;
    int32_t errorCode = 0;

protected:
    // A completion handed to a process: the process can outlive this sub-step (its routine runs on
    // Login::LoginBehaviour()), so the call does nothing once the sub-step is gone.
    template <typename... Args, typename F>
    std::function<void(Args...)> Guard(F f) {
        std::weak_ptr<int> alive = alive_;
        return [alive, f = std::move(f)](Args... args) {
            if (alive.lock()) f(args...);
        };
    }

    tsl::ordered_map<std::string, std::shared_ptr<LoginRoutineBase>> routineDict;

private:
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

class SubStepInputUserNamePassword : public SubStepLoginBase {
public:
    using SubStepLoginBase::SubStepLoginBase;
    // Empties the account and password, waits, and shows the account panel.
    void Start() override;
    // At End (the controller's account button or SDK login): finishes, then checks what was stored.
    void OnUpdate() override;
};

}  // namespace YarvGame::StartUp::Login
