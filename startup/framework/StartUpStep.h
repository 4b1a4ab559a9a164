#pragma once
// Steps made of sub-steps. A step holds its sub-steps in running order and a current index; its owner
// polls the step every frame, which polls the current sub-step. A sub-step ends itself (Finish,
// FinishAndPause, FinishDirectly), and ending it makes the step start the next one inside the same
// call; after the last one the step calls its end callback, where the next step is built.
//
// Steps are shared objects (std::make_shared): a sub-step reaches its step through a weak reference
// bound by BindSubSteps, so a sub-step that outlives its step calls nothing. Classes are named by
// std::type_index; only the exact class of a sub-step matches in GoStep and GetSubStep.
//
// Main thread only.

#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "engine/common/Exceptions.h"
#include "engine/routine/Routine.h"

namespace Packet {
class Token;
}

namespace engine {
class SceneObject;
class Transform;
}  // namespace engine

namespace YarvGame::StartUp {

enum class MessageType : int32_t;

// A broken rule of the step flow (a Continue outside Wait, and those the login flow raises).
class StartUpFlowException : public engine::Exception {
public:
    using engine::Exception::Exception;
    const char* TypeName() const noexcept override { return "StartUpFlowException"; }
};

// The class name of a step or sub-step type, without its namespaces.
std::string ClassNameOf(std::type_index type);

enum class SubStepState : int32_t { None = 0, Start = 1, Wait = 2, End = 3 };

// Callbacks of the framework and of its host.
using StepEndCallBack = std::function<void()>;
using MessageOkCallBack = std::function<void(MessageType msg, int32_t msgCode, std::function<void()> okCallBack)>;
using MessageOkCancelCallBack = std::function<void(MessageType msg, int32_t msgCode, std::function<void()> okCallBack,
                                                   std::function<void()> cancelCallBack)>;
using LogoutCallBack = std::function<void()>;
using GotoStep2CallBack = std::function<void(std::function<void()> callback)>;
using ShowOneLogoCallBack = std::function<void(int32_t id)>;
using AlignBGCallBack = std::function<void(engine::Transform* background, engine::SceneObject* logoPanelRoot)>;
using CustomWaitCallBack = std::function<bool()>;
using BundleUpdateCallBack = std::function<void(const std::string& url)>;
using ModifyTokenHandler = std::function<void(Packet::Token& token)>;

// Sub-steps that start an asynchronous action and are told its outcome.
class IStartUpStepAction {
public:
    virtual ~IStartUpStepAction() = default;
    virtual void OnSuccess() = 0;
    virtual void OnFailure() = 0;
};

class StartUpSubStep {
public:
    using OnSubStepEnd = std::function<void()>;
    using GotoSubStep = std::function<void(std::type_index subStepType)>;

    StartUpSubStep() = default;
    explicit StartUpSubStep(std::string displayName) : name(std::move(displayName)) {}
    virtual ~StartUpSubStep() = default;
    StartUpSubStep(const StartUpSubStep&) = delete;
    StartUpSubStep& operator=(const StartUpSubStep&) = delete;

    // `name`, or the class name when it is empty.
    virtual std::string ToString() const;
    // State Start, stop and pause flags cleared, the start logged. Overrides call this first.
    virtual void Start();
    virtual void OnUpdate() {}
    // Wait -> End; in any other state raises StartUpFlowException and leaves the state alone.
    virtual void Continue();
    // Marks the stop (OnStopStart), then ends at the first step that finds the state End (OnStopEnd).
    virtual engine::Routine Stop();
    virtual void OnStopStart();
    virtual void OnStopEnd();
    virtual void ForceStop() {}
    virtual void OnDestroy() {}

    void FinishAndPause();
    void Finish();
    // Advances the step; state and pause flag stay as they are.
    void FinishDirectly();
    // Pauses and asks the step to jump to the first sub-step of that exact class.
    void Go(std::type_index subStepType);
    template <typename T>
    void Go() {
        Go(std::type_index(typeid(T)));
    }
    bool IsPause() const { return _isPause; }
    void Pause() { _isPause = true; }
    void UnPause() { _isPause = false; }

    // Told of every sub-step as it starts (after its start is logged); an observer of the run such as the
    // client's console. Empty by default.
    static inline std::function<void(const StartUpSubStep&)> started;

    std::string name;
    OnSubStepEnd onSubStepEnd;
    GotoSubStep go;
    SubStepState state = SubStepState::None;

protected:
    void CallSubStepEnd();

    bool forceStopStart = false;
    bool forceStopEnd = false;

private:
    bool _isPause = false;
};

// A sub-step whose completions arrive from outside (processes, downloads, prompts): each completion is
// wrapped with Guard, so that one arriving after the sub-step is gone does nothing.
class GuardedSubStep : public StartUpSubStep {
public:
    using StartUpSubStep::StartUpSubStep;

protected:
    template <typename... Args, typename F>
    std::function<void(Args...)> Guard(F f) {
        std::weak_ptr<int> alive = alive_;
        return [alive, f = std::move(f)](Args... args) {
            if (alive.lock()) f(args...);
        };
    }

private:
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

// Runs a statistics sub-step's start callback: an error it raises is logged as
// "<what> Error,Message:<message>,StackTrace:" and goes no further, so the step is never held by it.
void RunStatisticsCallback(const std::function<void()>& callback, const std::string& what);

// Ends its step's run without work of its own.
class SubStepForEnd : public StartUpSubStep {
public:
    using StartUpSubStep::StartUpSubStep;
    void Start() override;
};

class StartUpStep : public std::enable_shared_from_this<StartUpStep> {
public:
    StartUpStep() { _subSteps.reserve(16); }
    explicit StartUpStep(std::string displayName) : StartUpStep() { name = std::move(displayName); }
    virtual ~StartUpStep() = default;
    StartUpStep(const StartUpStep&) = delete;
    StartUpStep& operator=(const StartUpStep&) = delete;

    virtual std::string ToString() const;
    // Replaces the list; each sub-step's end and go callbacks reach this step's (overridable)
    // NextSubStep and GoStep. The index is kept. Raises InvalidOperationException when this step is not
    // owned by a shared_ptr.
    virtual void BindSubSteps(std::vector<std::shared_ptr<StartUpSubStep>> subSteps);
    virtual void Start();
    virtual void NextSubStep();
    virtual void ContinueSubStep();
    virtual void OnUpdate();
    virtual void Pause();
    virtual void UnPause();
    // Runs every sub-step's Stop in list order, started or not, each to its end before the next.
    virtual engine::Routine OnStop();
    virtual void GoStep(std::type_index stepType);
    // The current sub-step, or nullptr past the end.
    virtual StartUpSubStep* CurrentSubStep();
    virtual void OnComplete();
    virtual void OnDestroy();

    template <typename T>
    void GoStep() {
        GoStep(std::type_index(typeid(T)));
    }
    StartUpSubStep* GetSubStep(std::type_index stepType) const;
    template <typename T>
    T* GetSubStep() const {
        return static_cast<T*>(GetSubStep(std::type_index(typeid(T))));
    }
    const std::vector<std::shared_ptr<StartUpSubStep>>& GetSubSteps() const { return _subSteps; }

    StepEndCallBack stepEndCallBack;
    std::string name;

protected:
    bool IndexInside() const { return subStepIndex >= 0 && size_t(subStepIndex) < _subSteps.size(); }

private:
    static engine::Routine StopAll(std::vector<std::shared_ptr<StartUpSubStep>> subSteps);

    std::vector<std::shared_ptr<StartUpSubStep>> _subSteps;
    int subStepIndex = 0;
};

}  // namespace YarvGame::StartUp
