#pragma once
// A sub-step that only runs its callback (a funnel event, as a rule) between two real sub-steps and ends
// at once, so its step goes straight on. A failing callback is logged and does not hold the step.

#include <functional>

#include "startup/framework/StartUpStep.h"

namespace YarvGame::StartUp {

class SubStepUploadStatistics : public StartUpSubStep {
public:
    using StartUpSubStep::StartUpSubStep;
    void Start() override;

    std::function<void()> startCallback;
};

}  // namespace YarvGame::StartUp
