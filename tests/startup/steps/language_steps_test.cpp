// Steps 2 and 6: the language module's two halves, their failures and what the end callback may raise.
#include <memory>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "engine/log/Log.h"
#include "startup/steps/LanguageSteps.h"
#include "tests/foundation/language/LanguageFixture.h"

using namespace YarvGame::StartUp;

namespace {

// Runs the two language steps against an in-memory config source and reads the results from the
// log capture, the sub-steps' state and the module itself. Step2 and Step6 only build and bind a
// step. The caller must start it, and step 6 is run after step 2 because it fills the module that
// step 2 set up. lan1 and lan2 keep the latest sub-steps alive, so their state can be read after
// the step object is gone.
class LanguageSteps : public languagetest::LanguageTest {
protected:
    void SetUp() override {
        LanguageTest::SetUp();
        // Each table is a JSON array whose first row names the columns and whose later rows hold
        // the data.
        source->tables["string/FinalString"] = R"([["id","string"],["a","b"]])";
        source->tables["normal/StringCommon"] = R"([["id","string"],[1,"通用"]])";
        source->tables["normal/StringHint"] = R"([["id","string"],[1,"提示"]])";
    }

    std::shared_ptr<StartUpStep> Step2(std::function<void()> end) {
        auto step = std::make_shared<StartLanguageSystem1>();
        lan1 = std::make_shared<SubStepLanSystem1>();
        lan1->languageConfigGroup = languagetest::Group();
        step->BindSubSteps({lan1});
        step->stepEndCallBack = std::move(end);
        return step;
    }
    // Binds the second half to a plain StartUpStep that carries only its name. The static
    // StartLanguageSystem2::Start, tested last, runs the same half without any step.
    std::shared_ptr<StartUpStep> Step6(std::function<void()> end) {
        auto step = std::make_shared<StartUpStep>(StartLanguageSystem2::kStepName);
        lan2 = std::make_shared<SubStepLanSystem2>();
        step->BindSubSteps({lan2});
        step->stepEndCallBack = std::move(end);
        return step;
    }

public:
    // Public because the case lambdas receive a LanguageSteps&, and a derived test class may not
    // reach the protected source through a reference to its base.
    testsupport::FakeConfigSource& Source() { return *source; }

protected:
    engine::ScopedLogCapture capture;
    std::shared_ptr<SubStepLanSystem1> lan1;
    std::shared_ptr<SubStepLanSystem2> lan2;
};

TEST_F(LanguageSteps, Step2ThenStep6EachEndInTheCallThatStartsThem) {
    int ends = 0;
    // The returned step is a temporary that dies with this statement, so the end has to be raised
    // inside Start to be counted.
    Step2([&] { ++ends; })->Start();
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(lan1->state, SubStepState::End);
    EXPECT_TRUE(lan1->IsPause());
    EXPECT_EQ(Module().LanguageName(), "Chinese");
    EXPECT_TRUE(capture->Contains(engine::LogLevel::Normal,
                                  "[Login.Step2]第二步，初始化多语言系统C#部分" + std::string(90, '-')));
    EXPECT_TRUE(
        capture->Contains(engine::LogLevel::Normal, "[Login.Step2]初始化多语言系统C#部分完成" + std::string(90, '-')));

    Step6([&] { ++ends; })->Start();
    EXPECT_EQ(ends, 2);
    EXPECT_EQ(lan2->state, SubStepState::End);
    // Row 1 of normal/StringCommon from SetUp, which shows that step 6 loaded the tables.
    EXPECT_EQ(Module().GetConfigString("COMMON", 1), "通用");
    EXPECT_TRUE(capture->Contains(engine::LogLevel::Normal, "[Login.Step6]初始化多语言系统json部分完成"));
}

TEST_F(LanguageSteps, AModuleFailureIsLoggedWithItsCodeAndTheStepWaits) {
    struct Case {
        const char* what;
        std::function<void(LanguageSteps&)> breakIt;
        bool step6;
        const char* text;
        const char* code;
    };
    const std::vector<Case> cases = {
        {"no allowed_language.json", [](LanguageSteps& t) { t.Source().packageFiles.erase("allowed_language.json"); },
         false, "[Login.Step2]初始化多语言系统C#部分错误，原因：", "错误码：10111"},
        {"a broken string table", [](LanguageSteps& t) { t.Source().tables["normal/StringHint"] = "[["; }, true,
         "[Login.Step6]初始化多语言系统json部分错误，原因：", "错误码：10112"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Must run before breakIt, since SetUp writes normal/StringHint again and would undo the
        // damage.
        SetUp();
        c.breakIt(*this);
        int ends = 0;
        if (c.step6) {
            // Step 6 needs the first half done. Its empty callback keeps ends counting step 6
            // alone.
            Step2([] {})->Start();
            Step6([&] { ++ends; })->Start();
        } else {
            Step2([&] { ++ends; })->Start();
        }
        StartUpSubStep* sub = c.step6 ? static_cast<StartUpSubStep*>(lan2.get()) : lan1.get();
        EXPECT_EQ(ends, 0);
        // A failed sub-step stays in Start and unpaused, where a successful one reaches End and
        // pauses, so the step never raises its end.
        EXPECT_EQ(sub->state, SubStepState::Start);
        EXPECT_FALSE(sub->IsPause());
        EXPECT_TRUE(capture->Contains(engine::LogLevel::Error, c.text));
        EXPECT_TRUE(capture->Contains(engine::LogLevel::Error, c.code));
        capture->Clear();
        TearDown();
    }
}

TEST_F(LanguageSteps, AnErrorOfTheNextStepIsNotTakenForALanguageFailure) {
    // The end callback runs inside Start, so its exception passes through the language code. It
    // has to reach the caller with the sub-step already at End, and must not be logged as failure
    // 10111.
    auto step = Step2([] { throw engine::InvalidOperationException("step 3 broke"); });
    EXPECT_THROW(step->Start(), engine::InvalidOperationException);
    EXPECT_EQ(lan1->state, SubStepState::End);
    EXPECT_FALSE(capture->Contains(engine::LogLevel::Error, "10111"));
    EXPECT_FALSE(capture->Contains(engine::LogLevel::Error, "初始化多语言系统C#部分错误"));
}

TEST_F(LanguageSteps, TheStepLessTableHalfLogsItsErrorsWithoutACode) {
    // No step 2 runs here, so the first half is initialised directly.
    Module().Init1(languagetest::Group());
    int calls = 0;
    StartLanguageSystem2::Start([&] { ++calls; });
    EXPECT_EQ(calls, 1);

    // Unlike the step form, this Start catches what the callback throws and logs it as a step 6
    // error, so nothing reaches the caller.
    StartLanguageSystem2::Start([] { throw engine::InvalidOperationException("after"); });
    EXPECT_TRUE(capture->Contains(engine::LogLevel::Error,
                                  "[Login.Step6]初始化多语言系统json部分错误，原因：InvalidOperationException: after"));

    source->tables["normal/StringHint"] = "[[";
    calls = 0;
    // The previous call logged the same prefix, which would otherwise satisfy the check below.
    capture->Clear();
    StartLanguageSystem2::Start([&] { ++calls; });
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(capture->Contains(engine::LogLevel::Error, "[Login.Step6]初始化多语言系统json部分错误，原因："));
    EXPECT_FALSE(capture->Contains(engine::LogLevel::Error, "错误码"));
}

}  // namespace
