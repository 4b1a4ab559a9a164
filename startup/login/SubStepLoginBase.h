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

// Completions handed to a process go through Guard: a process can outlive its sub-step (its routine
// runs on Login::LoginBehaviour()).
class SubStepLoginBase : public GuardedSubStep {
public:
    using GuardedSubStep::GuardedSubStep;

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
    // A message box's answer bound to this sub-step: a logout stops the sub-step and can free it while its
    // box is still up; a press after that does nothing.
    std::function<void()> BoxAnswer(std::function<void()> answer) {
        return Guard<>([this, answer = std::move(answer)] {
            if (!forceStopStart) answer();
        });
    }

    tsl::ordered_map<std::string, std::shared_ptr<LoginRoutineBase>> routineDict;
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
