#pragma once
// The persistent host of the running start-up steps. It lives on the scene object "StartUpModule" (kept
// across scene loads) and keeps the rest in static state: the host's callbacks through which every step
// shows a message box, logs out or goes back to step 2; the registry of running steps, polled every
// frame; and the routines that stop every step, log out, go back to step 2 and clear the local cache.
// At most one step of each class runs at a time. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <typeindex>
#include <vector>

#include <tsl/ordered_map.h>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/routine/Routine.h"
#include "startup/framework/MessageType.h"
#include "startup/framework/StartUpStep.h"

namespace YarvGame::StartUp {

class StartUpModule : public engine::Component {
public:
    // Makes the module once and stores the host callbacks. Without msg1 none is stored, without msg2
    // only msg1 (the earlier values stay in force); a missing logout or go-back callback is logged and
    // stored all the same.
    static void Init(MessageOkCallBack msg1, MessageOkCancelCallBack msg2, LogoutCallBack logoutCallBack,
                     GotoStep2CallBack gotoStep2CallBack);

    // Steps 1-6 leave the registry before their end callback runs; the login step stays registered
    // (and polled) after its last sub-step until a stop clears the registry.
    static void Step1_ShowLogo(std::shared_ptr<StartUpStep> step) { StartStep(std::move(step), 1); }
    static void Step2_StartLanguageSystem1(std::shared_ptr<StartUpStep> step) { StartStep(std::move(step), 2); }
    static void Step3_VersionLocation(std::shared_ptr<StartUpStep> step) { StartStep(std::move(step), 3); }
    static void Step4_1_StartResourceSystem(std::shared_ptr<StartUpStep> step) { StartStep(std::move(step), 4); }
    static void Step5_AssetsUpdate(std::shared_ptr<StartUpStep> step) { StartStep(std::move(step), 5); }
    static void Step6_StartLanguageSystem2(std::shared_ptr<StartUpStep> step) { StartStep(std::move(step), 6); }
    static void Step7_Login(std::shared_ptr<StartUpStep> step);

    // Stops every step, sends one empty logout request (never resent), disconnects, then calls the host's
    // logout. Each call starts its own routine. Raises InvalidOperationException before Init.
    static void Logout();
    // Shows the logout reason (kick-out, replaced, closed, else unknown) with the code; OK logs out.
    static void OnLogout(int32_t reason, int32_t reasonCode);
    // As Logout without the request; the host goes back to step 2 and calls `callback` on its way.
    static void GotoStep2(std::function<void()> callback);
    // The routine that stops every running step, one after another.
    static engine::Routine OnStop();
    // Goes back to step 2; on the way `callback`, then the cache (tracked preference keys, their list,
    // the download folder) is deleted. False when the return could not be started.
    static bool ClearCache(std::function<void()> callback);
    static bool CheckAfterForceUpdate(bool isABEncryption);

    // Read access for diagnostics and tests.
    static bool IsStepRunning(std::type_index stepType);
    // The running step of that class, or none.
    static std::shared_ptr<StartUpStep> RunningStep(std::type_index stepType);
    static size_t RunningStepCount() { return RunningSteps.size(); }
    static bool IsStopping() { return OnStopping; }

    void Update() override;
    void OnDestroy() override;

    // Told of every step as it starts, with its number (1-7), before its first sub-step; an observer of
    // the run such as the client's console. Empty by default; a reset does not clear it.
    static inline std::function<void(int number, const StartUpStep& step)> stepStarted;

    static inline MessageOkCancelCallBack messageOkCancelCallBack;
    static inline MessageOkCallBack messageOkCallBack;
    static inline GotoStep2CallBack OnGotoStep2CallBack;
    static inline LogoutCallBack OnLogoutCallBack;

private:
    static bool RegisterRunningStep(std::type_index stepType);
    static bool UnRegisterRunningStep(std::type_index stepType);
    static void RegisterRunningStep(const std::shared_ptr<StartUpStep>& step);
    static void UnRegisterRunningStep(const std::shared_ptr<StartUpStep>& step);
    static void StepEndWrapper(std::shared_ptr<StartUpStep> step, StepEndCallBack callBack);
    static void StartStep(std::shared_ptr<StartUpStep> step, int number);
    static void ForEachRunningStepBackwards(void (StartUpStep::*call)());
    static engine::Routine DoLogout();
    static engine::Routine DoGotoStep2(std::function<void()> callback);
    static engine::Routine StopAllSteps();
    static void RunOnInstance(engine::Routine routine);
    static void ResetState();

    static engine::Handle<StartUpModule> instance;
    static inline std::vector<std::type_index> RunningSteps;
    static inline tsl::ordered_map<std::type_index, std::shared_ptr<StartUpStep>> runnigStartUpSteps;
    static inline bool OnStopping = false;
    static inline std::function<void()> logoutOkAction;
};

}  // namespace YarvGame::StartUp
