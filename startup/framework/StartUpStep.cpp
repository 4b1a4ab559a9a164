/*
 * Drives a chain of sub-steps by callbacks instead of a central loop. BindSubSteps must come
 * before Start, because it gives each sub-step the closures through which it reports its end or
 * asks for a jump. The end closure raises the step's index and starts the next sub-step on the
 * same call stack, so sub-steps that finish inside their own Start run through in a single call.
 * Stopping takes another path: a routine walks the whole list and does not itself touch the index.
 */
#include "startup/framework/StartUpStep.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "engine/log/Log.h"

namespace YarvGame::StartUp {

std::string ClassNameOf(std::type_index type) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                     std::free);
    std::string full = status == 0 && demangled ? std::string(demangled.get()) : std::string(type.name());
    auto colon = full.rfind("::");
    // Keeps what follows the last "::", so "YarvGame::StartUp::SubStepForEnd" gives
    // "SubStepForEnd"; a name that could not be demangled is used as it is.
    return colon == std::string::npos ? full : full.substr(colon + 2);
}

// ---- sub-steps ----

std::string StartUpSubStep::ToString() const { return name.empty() ? ClassNameOf(typeid(*this)) : name; }

void StartUpSubStep::Start() {
    state = SubStepState::Start;
    forceStopStart = false;
    forceStopEnd = false;
    _isPause = false;
    engine::Log::Info("StartUpSubStep:" + ToString() + ",Start");
    if (started) started(*this);
}

void StartUpSubStep::Continue() {
    if (state != SubStepState::Wait)
        throw StartUpFlowException("[Login.Step7]流程错误，调用Continue的时候状态不是wait");
    state = SubStepState::End;
}

engine::Routine StartUpSubStep::Stop() {
    // The base OnStopStart sets End at once, so the loop below is passed without a wait; an
    // override that leaves another state keeps the routine waiting frame by frame until the
    // sub-step reaches End.
    OnStopStart();
    while (state != SubStepState::End) co_await engine::NextFrame();
    OnStopEnd();
}

void StartUpSubStep::OnStopStart() {
    forceStopStart = true;
    state = SubStepState::End;
}

void StartUpSubStep::OnStopEnd() { forceStopEnd = true; }

void StartUpSubStep::CallSubStepEnd() {
    // A copy: the step may start another sub-step, or be let go, before the callback returns.
    OnSubStepEnd callback = onSubStepEnd;
    if (callback) callback();
}

void StartUpSubStep::Finish() {
    // Set before the callback: the chain it starts may jump back and start this sub-step again,
    // and a later assignment would overwrite that new Start state.
    state = SubStepState::End;
    CallSubStepEnd();
}

void StartUpSubStep::FinishAndPause() {
    _isPause = true;
    state = SubStepState::End;
    CallSubStepEnd();
}

void StartUpSubStep::FinishDirectly() { CallSubStepEnd(); }

void StartUpSubStep::Go(std::type_index subStepType) {
    // Set before the jump, since the target may be this very sub-step, whose Start clears the flag
    // again.
    _isPause = true;
    GotoSubStep callback = go;
    if (callback) callback(subStepType);
}

void RunStatisticsCallback(const std::function<void()>& callback, const std::string& what) {
    if (!callback) return;
    try {
        auto copy = callback;
        copy();
    } catch (const std::exception& e) {
        engine::Log::Error(what + " Error,Message:" + e.what() + ",StackTrace:");
    }
}

void SubStepForEnd::Start() {
    StartUpSubStep::Start();
    FinishAndPause();
}

// ---- steps ----

std::string StartUpStep::ToString() const { return name.empty() ? ClassNameOf(typeid(*this)) : name; }

void StartUpStep::BindSubSteps(std::vector<std::shared_ptr<StartUpSubStep>> subSteps) {
    std::weak_ptr<StartUpStep> self = weak_from_this();
    if (self.expired())
        throw engine::InvalidOperationException("StartUpStep.BindSubSteps: the step " + ToString() +
                                                " is not owned by a shared_ptr (make it with std::make_shared)");
    // All entries are checked before the list is cleared, so a refused call leaves the earlier
    // binding whole.
    for (size_t i = 0; i < subSteps.size(); ++i)
        if (!subSteps[i])
            throw engine::ArgumentNullException("StartUpStep.BindSubSteps: sub-step " + std::to_string(i) + " of " +
                                                ToString() + " is missing");
    _subSteps.clear();
    for (auto& subStep : subSteps) {
        // The step is kept alive for the length of each call: ending its last sub-step may let it go.
        subStep->onSubStepEnd = [self] {
            if (auto step = self.lock()) step->NextSubStep();
        };
        subStep->go = [self](std::type_index type) {
            if (auto step = self.lock()) step->GoStep(type);
        };
        _subSteps.push_back(std::move(subStep));
    }
}

void StartUpStep::Start() {
    subStepIndex = 0;
    // An empty list starts nothing, and the end callback is not called either.
    if (!_subSteps.empty()) _subSteps[0]->Start();
}

void StartUpStep::NextSubStep() {
    // With three sub-steps, the end of the one at index 2 raises the index to 3, which lies
    // outside the list, so OnComplete runs; OnUpdate, Pause and ContinueSubStep then do nothing
    // until the index is set back.
    ++subStepIndex;
    if (IndexInside())
        _subSteps[size_t(subStepIndex)]->Start();
    else
        OnComplete();
}

void StartUpStep::ContinueSubStep() {
    if (IndexInside()) _subSteps[size_t(subStepIndex)]->Continue();
}

void StartUpStep::OnUpdate() {
    if (!IndexInside()) return;
    // The sub-step may end, and the list be rebound, inside its own update.
    std::shared_ptr<StartUpSubStep> current = _subSteps[size_t(subStepIndex)];
    current->OnUpdate();
}

void StartUpStep::Pause() {
    if (IndexInside()) _subSteps[size_t(subStepIndex)]->Pause();
}

void StartUpStep::UnPause() {
    if (IndexInside()) _subSteps[size_t(subStepIndex)]->UnPause();
}

engine::Routine StartUpStep::OnStop() { return StopAll(_subSteps); }

// The list is taken by value so that the routine owns its sub-steps across the waits, even if the
// step is rebound or released meanwhile.
engine::Routine StartUpStep::StopAll(std::vector<std::shared_ptr<StartUpSubStep>> subSteps) {
    for (auto& subStep : subSteps) {
        engine::Routine stop;
        try {
            stop = subStep->Stop();
        } catch (const std::exception& e) {
            // One sub-step that cannot begin its stop does not keep the others running.
            engine::Log::Exception(engine::DescribeException(e));
            continue;
        }
        co_await std::move(stop);
    }
}

void StartUpStep::GoStep(std::type_index stepType) {
    for (size_t i = 0; i < _subSteps.size(); ++i) {
        const StartUpSubStep& subStep = *_subSteps[i];
        if (std::type_index(typeid(subStep)) != stepType) continue;
        // Set before Start, because a target that finishes at once counts on from here: a jump to
        // index 4 continues with 5. A class that is not in the list leaves the index and the
        // current sub-step as they are.
        subStepIndex = static_cast<int>(i);
        std::shared_ptr<StartUpSubStep> target = _subSteps[i];
        target->Start();
        return;
    }
}

StartUpSubStep* StartUpStep::CurrentSubStep() {
    return IndexInside() ? _subSteps[size_t(subStepIndex)].get() : nullptr;
}

StartUpSubStep* StartUpStep::GetSubStep(std::type_index stepType) const {
    for (auto& subStep : _subSteps) {
        const StartUpSubStep& held = *subStep;
        if (std::type_index(typeid(held)) == stepType) return subStep.get();
    }
    return nullptr;
}

void StartUpStep::OnComplete() {
    // Copied because the callback may replace this member or release the step while it runs.
    StepEndCallBack callback = stepEndCallBack;
    if (callback) callback();
}

void StartUpStep::OnDestroy() {
    for (auto& subStep : std::vector<std::shared_ptr<StartUpSubStep>>(_subSteps)) subStep->OnDestroy();
}

}  // namespace YarvGame::StartUp
