#pragma once
// Sub-steps and steps for the framework's tests: they write what happens to them into a shared journal.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "startup/framework/StartUpStep.h"

namespace startuptest {

using Journal = std::shared_ptr<std::vector<std::string>>;

class Probe : public YarvGame::StartUp::StartUpSubStep {
public:
    Probe(Journal journal, std::string displayName = "")
        : StartUpSubStep(std::move(displayName)), log(std::move(journal)) {}

    void Start() override {
        StartUpSubStep::Start();
        log->push_back(ToString() + ".Start");
        if (onStart) onStart(*this);
    }
    void OnUpdate() override {
        ++updates;
        if (onUpdate) onUpdate(*this);
    }
    engine::Routine Stop() override {
        if (throwOnStop) throw YarvGame::StartUp::StartUpFlowException("stop broke");
        return StartUpSubStep::Stop();
    }
    void OnStopStart() override {
        log->push_back(ToString() + ".StopStart");
        if (slowStop) {
            forceStopStart = true;  // the stop winds down until the test sets the state to End
        } else {
            StartUpSubStep::OnStopStart();
        }
    }
    void OnStopEnd() override {
        StartUpSubStep::OnStopEnd();
        log->push_back(ToString() + ".StopEnd");
    }
    void OnDestroy() override { log->push_back(ToString() + ".Destroy"); }

    bool stopStarted() const { return forceStopStart; }
    bool stopEnded() const { return forceStopEnd; }

    Journal log;
    std::function<void(Probe&)> onStart;
    std::function<void(Probe&)> onUpdate;
    bool slowStop = false;
    bool throwOnStop = false;
    int updates = 0;
};

class ProbeA : public Probe {
    using Probe::Probe;
};
class ProbeB : public Probe {
    using Probe::Probe;
};
class ProbeC : public Probe {
    using Probe::Probe;
};
// Derived from a listed class: only the exact class matches in GoStep.
class ProbeDerivedA : public ProbeA {
    using ProbeA::ProbeA;
};
class ProbeUnlisted : public Probe {
    using Probe::Probe;
};

// Step classes: the module runs at most one step of each class.
class StepX : public YarvGame::StartUp::StartUpStep {};
class StepY : public YarvGame::StartUp::StartUpStep {};
class LoginLike : public YarvGame::StartUp::StartUpStep {};

// A component to host routines in tests.
class RoutineHost : public engine::Component {};

}  // namespace startuptest
