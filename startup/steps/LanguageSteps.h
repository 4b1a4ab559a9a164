#pragma once
// Start-up steps 2 and 6: the two halves of the language module's set-up. Step 2 chooses the text and
// voice language before anything is downloaded; step 6 reads the text tables once the bundles that hold
// them are in place. Each sub-step does its work in Start and ends there.
//
// A failure of the language module is logged with the step's code and leaves the step waiting: without
// the language no text of the start-up panels could be shown. The end callback runs after the guarded
// block, so an error from the next step's start is not taken for a language failure. Main thread only.

#include <memory>

#include "foundation/language/LanguageModule.h"
#include "startup/framework/StartUpStep.h"

namespace YarvGame::StartUp {

class StartLanguageSystem1 : public StartUpStep {};

class SubStepLanSystem1 : public StartUpSubStep {
public:
    void Start() override;

    std::shared_ptr<const Language::LanguageConfigGroup> languageConfigGroup;
};

class SubStepLanSystem2 : public StartUpSubStep {
public:
    void Start() override;
};

// The table half without a step: for an owner that runs it on its own.
class StartLanguageSystem2 {
public:
    static constexpr const char* kStepName = "StartLanguageSystem2";

    // Errors of the table half or of `callBack` are logged, never raised.
    static void Start(StepEndCallBack callBack);
};

}  // namespace YarvGame::StartUp
