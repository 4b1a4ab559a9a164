/*
 * Runs login sub-steps around background processes held in a dictionary by key. StartRoutine files
 * a process before its routine begins, and InternalContinue takes the result, stores both codes
 * and moves the sub-step on unless a stop has begun. The account sub-step waits for the panel
 * instead: Start empties the stored credentials and shows it, and OnUpdate checks them once the
 * state is End.
 */
#include "startup/login/SubStepLoginBase.h"

#include "engine/log/Log.h"
#include "startup/login/LoginProcesses.h"

namespace YarvGame::StartUp::Login {

void SubStepLoginBase::InternalContinue(RoutineProcessErrorCode code, int32_t errCode) {
    processErrorCode = code;
    errorCode = errCode;
    // A process cancelled by a stop still reports; the stopped sub-step has nothing left to continue.
    if (forceStopStart) return;
    Continue();
}

bool SubStepLoginBase::StartRoutine(const std::string& key, std::shared_ptr<LoginRoutineBase> item,
                                    engine::Routine routine) {
    if (routineDict.contains(key)) {
        engine::Log::Error("[Login.Step7]添加协程方法到字典中时，已经存在同样的方法:" + key);
        return false;
    }
    // Filed before the start, so a routine that finishes at once already finds its own key.
    routineDict.emplace(key, std::move(item));
    Login::LoginBehaviour()->StartRoutine(std::move(routine));
    engine::Log::Info("[Login.Step7]开始协程方法成功，方法:" + key);
    return true;
}

void SubStepLoginBase::RemoveRoutine(const std::string& key) {
    if (!routineDict.contains(key)) {
        engine::Log::Error("[Login.Step7]从字典中移除协程方法时，不存在key:" + key);
        return;
    }
    routineDict.erase(key);
    engine::Log::Info("[Login.Step7]移除协程方法成功，方法:" + key);
}

void SubStepLoginBase::StopRoutine(const std::string& key, bool disableLog) {
    auto found = routineDict.find(key);
    if (found == routineDict.end()) {
        if (!disableLog) engine::Log::Info("[Login.Step7]从字典中停止协程方法时，不存在key:" + key);
        return;
    }
    // This copy keeps the process alive through Close, even if the entry is erased meanwhile.
    std::shared_ptr<LoginRoutineBase> process = found->second;
    if (process) process->Close();
    RemoveRoutine(key);
}

void SubStepLoginBase::StopAllRoutines() {
    // Loops over a copy with the dictionary already empty, so a Close that changes routineDict
    // cannot invalidate the iterator.
    auto processes = routineDict;
    routineDict.clear();
    for (auto it = processes.begin(); it != processes.end(); ++it)
        if (it->second) it->second->Close();
}

void SubStepInputUserNamePassword::Start() {
    StartUpSubStep::Start();
    if (!ShowUserNamePasswordUI)
        throw StartUpFlowException("[Login.Step7]流程错误，没有设置显示用户名密码界面的回调函数");
    Login::Account.clear();
    Login::Password.clear();
    engine::Log::Info("[Login.Step7]显示输入用户名密码界面");
    // Set before the panel shows; an answer given during the call would otherwise be overwritten.
    state = SubStepState::Wait;
    auto show = ShowUserNamePasswordUI;
    show(true);
}

void SubStepInputUserNamePassword::OnUpdate() {
    if (IsPause() || forceStopStart || state != SubStepState::End) return;
    FinishAndPause();
    engine::Log::Info("[Login.Step7]接收输入的用户名密码");
    if (Login::Account.empty() || Login::Password.empty())
        throw StartUpFlowException("[Login.Step7]流程错误，没有输入用户名密码");
}

}  // namespace YarvGame::StartUp::Login
