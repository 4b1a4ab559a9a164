/*
 * Keeps the registry of running start-up steps, drives them each frame and tears them down on
 * logout or on a return to step 2. RunningSteps holds the order and runnigStartUpSteps the
 * objects, both keyed by the step's class. Starting a step registers it and wraps its end
 * callback, so that ending takes it out again. While OnStopping is set the registry refuses
 * changes. Init has to run first, because the stop routines run on the scene object it creates and
 * the hosts' callbacks come from it.
 */
#include "startup/framework/StartUpModule.h"

#include <fmt/format.h>

#include "assets/resource/ResourceModule.h"
#include "engine/common/Exceptions.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "host/frame/FrameServices.h"
#include "net/packet/Net.h"
#include "proto/Packet.pb.h"
#include "startup/framework/StartUpErrorCode.h"

namespace YarvGame::StartUp {

engine::Handle<StartUpModule> StartUpModule::instance;

namespace {

void LogException(const std::exception& e) { engine::Log::Exception(engine::DescribeException(e)); }

}  // namespace

// May be called again: the scene object is kept and the callbacks are replaced. A missing message
// box callback ends the call there and leaves the remaining callbacks as they were, whereas a
// missing logout or step 2 callback is logged and stored empty.
void StartUpModule::Init(MessageOkCallBack msg1, MessageOkCancelCallBack msg2, LogoutCallBack logoutCallBack,
                         GotoStep2CallBack gotoStep2CallBack) {
    // Init can run many times in one process, while the reset is registered once.
    static bool resetRegistered = false;
    if (!resetRegistered) {
        resetRegistered = true;
        engine::World::RegisterReset("StartUpModule", &StartUpModule::ResetState);
    }
    if (auto& keepAwake = LuaFramework::FrameServices::keepScreenAwake) keepAwake();

    if (!engine::SceneObject::Find("StartUpModule")) {
        engine::SceneObject* object = engine::SceneObject::Create("StartUpModule");
        instance = object->AddComponent<StartUpModule>();
        engine::DontDestroyOnLoad(object);
        engine::Log::Info("[StartUpModule]LoginModule不存在，创建LoginModule");
    } else {
        engine::Log::Info("[StartUpModule]LoginModule已存在，跳过创建，刷新状态");
    }

    if (!msg1) {
        engine::Log::Error("[StartUpModule]错误，初始化的时候没有传入MessageOkCallBack方法");
        return;
    }
    messageOkCallBack = std::move(msg1);
    if (!msg2) {
        engine::Log::Error("[StartUpModule]错误，初始化的时候没有传入MessageOkCancelCallBack方法");
        return;
    }
    messageOkCancelCallBack = std::move(msg2);
    if (!logoutCallBack) engine::Log::Error("[StartUpModule]错误，初始化的时候没有传入LogoutCallBack方法");
    OnLogoutCallBack = std::move(logoutCallBack);
    if (!gotoStep2CallBack) engine::Log::Error("[StartUpModule]错误，初始化的时候没有传入GotoCheckUpdateCallBack方法");
    OnGotoStep2CallBack = std::move(gotoStep2CallBack);
}

// ---- the registry ----

bool StartUpModule::RegisterRunningStep(std::type_index stepType) {
    // Refused without a log entry, since steps that start or end during a stop are expected; the
    // false tells the caller.
    if (OnStopping) return false;
    for (const auto& listed : RunningSteps) {
        if (listed == stepType) {
            engine::Log::Error("[StartUpModule.RegisterRunningStep]内部错误，模块已注册：" + ClassNameOf(stepType));
            return false;
        }
    }
    RunningSteps.push_back(stepType);
    return true;
}

bool StartUpModule::UnRegisterRunningStep(std::type_index stepType) {
    if (OnStopping) return false;
    for (auto it = RunningSteps.begin(); it != RunningSteps.end(); ++it) {
        if (*it == stepType) {
            RunningSteps.erase(it);
            return true;
        }
    }
    engine::Log::Error("[StartUpModule.UnregisterSubModule]内部错误，模块还未注册：" + ClassNameOf(stepType));
    return false;
}

void StartUpModule::RegisterRunningStep(const std::shared_ptr<StartUpStep>& step) {
    if (OnStopping || !step) return;
    const StartUpStep& running = *step;
    // The key is the object's run-time class, so two objects of the same class cannot be
    // registered together, even if they were given different names.
    std::type_index type(typeid(running));
    if (RegisterRunningStep(type) && !runnigStartUpSteps.contains(type)) runnigStartUpSteps.emplace(type, step);
}

void StartUpModule::UnRegisterRunningStep(const std::shared_ptr<StartUpStep>& step) {
    if (OnStopping || !step) return;
    const StartUpStep& running = *step;
    std::type_index type(typeid(running));
    // The object is released when its class was really listed, which keeps the two containers in
    // step.
    if (UnRegisterRunningStep(type)) runnigStartUpSteps.erase(type);
}

// Asks the map of objects. A class registered by type alone is in the list but not here, so it
// does not count as running.
bool StartUpModule::IsStepRunning(std::type_index stepType) { return runnigStartUpSteps.contains(stepType); }

std::shared_ptr<StartUpStep> StartUpModule::RunningStep(std::type_index stepType) {
    auto it = runnigStartUpSteps.find(stepType);
    return it == runnigStartUpSteps.end() ? nullptr : it->second;
}

// ---- starting steps ----

void StartUpModule::StepEndWrapper(std::shared_ptr<StartUpStep> step, StepEndCallBack callBack) {
    // Unregistering comes before the callback, because the callback may start the next step and
    // that step may have the same class, as the plain StartUpStep objects of the tool path do. It
    // would be refused as a duplicate while this one was listed.
    UnRegisterRunningStep(step);
    if (callBack) callBack();
}

void StartUpModule::StartStep(std::shared_ptr<StartUpStep> step, int number) {
    if (!step) throw engine::ArgumentNullException("StartUpModule: no step to start");
    RegisterRunningStep(step);
    // Told before Start, so this step is reported ahead of any step that its end callback starts.
    if (stepStarted) stepStarted(number, *step);
    // The wrapper lives in the step, so it holds the step weakly; it is only called while the step runs.
    std::weak_ptr<StartUpStep> weak = step;
    // Copied before the field is overwritten; the wrapper would otherwise have no way to reach the
    // host's callback.
    StepEndCallBack kept = step->stepEndCallBack;
    step->stepEndCallBack = [weak, kept] {
        if (auto running = weak.lock()) StepEndWrapper(std::move(running), kept);
    };
    step->Start();
}

// Differs from StartStep in leaving the end callback unwrapped: the end of login does not
// unregister the step here, so it goes on receiving updates and is still there for StopAllSteps to
// stop.
void StartUpModule::Step7_Login(std::shared_ptr<StartUpStep> step) {
    if (!step) throw engine::ArgumentNullException("StartUpModule: no step to start");
    RegisterRunningStep(step);
    if (stepStarted) stepStarted(7, *step);
    step->Start();
}

// ---- per frame ----

void StartUpModule::ForEachRunningStepBackwards(void (StartUpStep::*call)()) {
    // Backwards, so that a step may end (and leave the list) inside its own call.
    for (size_t i = RunningSteps.size(); i-- > 0;) {
        // One call can remove several entries. If the step at index 2 of three empties the list,
        // indexes 1 and 0 no longer exist and are skipped.
        if (i >= RunningSteps.size()) continue;
        auto found = runnigStartUpSteps.find(RunningSteps[i]);
        if (found == runnigStartUpSteps.end()) continue;
        // This copy keeps the step alive when its own call takes it out of the map.
        std::shared_ptr<StartUpStep> step = found->second;
        try {
            ((*step).*call)();
        } catch (const std::exception& e) {
            // A broken step does not hold up the others; it stays as it was.
            LogException(e);
        }
    }
}

void StartUpModule::Update() { ForEachRunningStepBackwards(&StartUpStep::OnUpdate); }

void StartUpModule::OnDestroy() { ForEachRunningStepBackwards(&StartUpStep::OnDestroy); }

// ---- routines ----

void StartUpModule::RunOnInstance(engine::Routine routine) {
    // Logout and GotoStep2 both pass through here, so without an active module object they throw
    // instead of quietly doing nothing.
    StartUpModule* host = instance.Get();
    if (!host || !host->isActiveAndEnabled())
        throw engine::InvalidOperationException("StartUpModule: Init has not made the module's scene object");
    host->StartRoutine(std::move(routine));
}

engine::Routine StartUpModule::OnStop() { return StopAllSteps(); }

engine::Routine StartUpModule::StopAllSteps() {
    engine::Log::Info("[StartUpModule]强制停止StartUp流程开始");
    OnStopping = true;
    // Should the routine be ended early (its host destroyed), registration must not stay refused.
    struct StoppingGuard {
        ~StoppingGuard() { OnStopping = false; }
    } guard;
    // Stopping a step can suspend this routine, so it works on its own copies; they keep the steps
    // alive even if ResetState empties the map in the meantime.
    std::vector<std::shared_ptr<StartUpStep>> steps;
    steps.reserve(runnigStartUpSteps.size());
    for (auto it = runnigStartUpSteps.begin(); it != runnigStartUpSteps.end(); ++it) steps.push_back(it->second);
    for (auto& step : steps) {
        engine::Routine stop;
        try {
            stop = step->OnStop();
        } catch (const std::exception& e) {
            LogException(e);
            // A step that throws here is passed over, and the others are still stopped.
            continue;
        }
        co_await std::move(stop);
    }
    // Steps that ended during the stop could not unregister themselves, so both containers are
    // emptied here, before the flag is lowered.
    RunningSteps.clear();
    runnigStartUpSteps.clear();
    OnStopping = false;
    engine::Log::Info("[StartUpModule]强制停止StartUp流程结束");
}

void StartUpModule::Logout() { RunOnInstance(DoLogout()); }

engine::Routine StartUpModule::DoLogout() {
    // The request goes out while the game connection is still open: stopping the login step closes it.
    Network::Net::Instance().Send(Packet::LOGOUT_REQ, Packet::LogoutReq(), false);
    co_await OnStop();
    Network::Net& net = Network::Net::Instance();
    net.Disconnect();
    // A local copy is called, so the callback may replace or clear the field while it runs.
    LogoutCallBack callback = OnLogoutCallBack;
    if (callback) callback();
}

// Does not log out by itself. It turns the server's reason into a message kind, with LogoutUnknown
// for unlisted reasons, and the logout follows when the box runs its OK action. Without a box
// callback nothing happens.
void StartUpModule::OnLogout(int32_t reason, int32_t reasonCode) {
    MessageType kind = MessageType::LogoutUnknown;
    switch (reason) {
        case Packet::LogoutNtf::LOGOUT_KICKOUT: kind = MessageType::LogoutKickOut; break;
        case Packet::LogoutNtf::LOGOUT_REPLACE: kind = MessageType::LogoutReplace; break;
        case Packet::LogoutNtf::LOGOUT_CLOSE: kind = MessageType::LogoutClose; break;
        default: break;
    }
    if (!logoutOkAction) logoutOkAction = [] { Logout(); };
    MessageOkCallBack callback = messageOkCallBack;
    if (callback) callback(kind, reasonCode, logoutOkAction);
}

void StartUpModule::GotoStep2(std::function<void()> callback) { RunOnInstance(DoGotoStep2(std::move(callback))); }

// Stops and disconnects as DoLogout does, but sends no logout request. The callback is handed to
// the host, which decides when to run it; without a host callback it is dropped.
engine::Routine StartUpModule::DoGotoStep2(std::function<void()> callback) {
    co_await OnStop();
    Network::Net::Instance().Disconnect();
    GotoStep2CallBack host = OnGotoStep2CallBack;
    if (host) host(std::move(callback));
}

// True means that the return to step 2 was started, not that the cache is already cleared: that
// happens when the host runs the action, after the caller's own callback. False means the module
// had no active object to run on.
bool StartUpModule::ClearCache(std::function<void()> callback) {
    try {
        GotoStep2([callback] {
            if (callback) callback();
            ResourceModule::ClearCache();
        });
        return true;
    } catch (const std::exception& e) {
        engine::Log::Warning(fmt::format("Clear Cache GotoStep2 Error:{0},Code:{1}", e.what(),
                                         StartUpErrorCode::CLEAR_CACHE_GOSTEP2_ERROR));
        return false;
    }
}

// An exception is logged and becomes false, so callers cannot tell it from a false returned by the
// update.
bool StartUpModule::CheckAfterForceUpdate(bool isABEncryption) {
    try {
        return ResourceModule::ForceUpdateLocalFileDict(isABEncryption);
    } catch (const std::exception& e) {
        engine::Log::Error(fmt::format("强更的时候强制清除缓存出错{0}", e.what()));
        return false;
    }
}

// Empties the static state so that the next Init starts afresh. Steps still listed are let go
// without their OnStop being called.
void StartUpModule::ResetState() {
    messageOkCancelCallBack = nullptr;
    messageOkCallBack = nullptr;
    OnGotoStep2CallBack = nullptr;
    OnLogoutCallBack = nullptr;
    instance = nullptr;
    RunningSteps.clear();
    runnigStartUpSteps.clear();
    OnStopping = false;
    logoutOkAction = nullptr;
}

}  // namespace YarvGame::StartUp
