// The bundle-corruption capture: which pool names it keeps, when it prints them, and what turns it off.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/SceneObject.h"
#include "engine/log/Log.h"
#include "engine/ui/Reporter.h"
#include "engine/wiring/Slot.h"
#include "platform/diag/ExceptionCapture.h"
#include "startup/install/InstallStartUp.h"
#include "startup/steps/WebConfigFiles.h"
#include "tests/assets/resource/ResourceFixture.h"

using YarvGame::Device::YarvExceptionCapture;
using YarvGame::StartUp::WebConfig;

namespace {

// Feeds pool names and log lines to the static exception capture, then checks its queue and the
// error lines it prints. SetUp wires the start-up slots, turns the web switch on and creates the
// viewer object, so a test only has to call InitExceptionCapture before making pools. From there
// names enter through MakePool, messages enter through engine::Log and reach the capture when
// Deliver runs, and Queue and Printed read the outcome.
class ExceptionCaptureTest : public restest::ResourceTest {
protected:
    void SetUp() override {
        ResourceTest::SetUp();
        YarvExceptionCapture::Reset();
        YarvGame::StartUp::InstallStartUp();
        SetWebSwitch(1);
        reporter = engine::SceneObject::Create("Reporter")->AddComponent<engine::Reporter>();
    }
    void TearDown() override {
        YarvExceptionCapture::Reset();
        WebConfig::Reset();
        // Empties the slots that InstallStartUp filled, so the wiring does not carry over into
        // tests that expect none.
        engine::Slots::ResetAll();
        ResourceTest::TearDown();
    }
    static void SetWebSwitch(int value) {
        WebConfig::InitInstance(R"({"exception_switch":)" + std::to_string(value) + "}");
    }
    // A pool made by name: the capture hears of it before its template is looked for.
    void MakePool(const std::string& name) { pools().CreatePool(name, nullptr, 1, false, root, 5); }
    // Copied front to back, which is oldest name first.
    std::vector<std::string> Queue() const {
        return {YarvExceptionCapture::abQueue.begin(), YarvExceptionCapture::abQueue.end()};
    }
    std::vector<std::string> Printed() {
        std::vector<std::string> out;
        // Tests also log errors of their own, so only texts that begin with the list's heading
        // count; rfind with position 0 is a starts-with test.
        for (const auto& text : log->Texts(engine::LogLevel::Error))
            if (text.rfind("AB资源异常名单:", 0) == 0) out.push_back(text);
        return out;
    }
    // Lets the viewer hand over what was logged, twice, so that a printed line comes back through it too.
    void Deliver() {
        reporter->Deliver();
        reporter->Deliver();
    }

    engine::ScopedLogCapture log;
    engine::Reporter* reporter = nullptr;
};

TEST_F(ExceptionCaptureTest, KeepsTheLastNamesOnceEach) {
    YarvExceptionCapture::InitExceptionCapture(true, 10);
    EXPECT_TRUE(log->Contains(engine::LogLevel::Normal, "YarvExceptionCapture.InitExceptionCapture开启了异常捕捉"));
    // Twelve names against a limit of ten: pool0 and pool1, the oldest, fall out and pool2 to
    // pool11 remain.
    for (int i = 0; i < 12; ++i) MakePool("pool" + std::to_string(i));
    // A name already in the queue is not added again, so it does not push pool2 out either.
    MakePool("pool11");
    std::vector<std::string> expected;
    for (int i = 2; i < 12; ++i) expected.push_back("pool" + std::to_string(i));
    EXPECT_EQ(Queue(), expected);
}

TEST_F(ExceptionCaptureTest, LimitsBelowOneKeepOneName) {
    // Zero and negative limits both act as one: "b" takes the place of "a".
    for (int count : {0, -3}) {
        YarvExceptionCapture::Reset();
        YarvExceptionCapture::InitExceptionCapture(true, count);
        MakePool("a");
        MakePool("b");
        EXPECT_EQ(Queue(), std::vector<std::string>{"b"}) << count;
    }
}

TEST_F(ExceptionCaptureTest, StaysOffWithoutTheWebSwitchOrTheScriptsAsking) {
    struct Case {
        const char* what;
        bool isCapture;
        bool webSwitch;
        bool slotFilled;
    };
    // Each row takes away one of the three conditions and leaves the other two met. The row that
    // clears the slot stands last because the loop does not run InstallStartUp again to refill it.
    for (const Case& c : {Case{"web switch 0", true, false, true}, Case{"not asked", false, true, true},
                          Case{"no web configuration", true, true, false}}) {
        YarvExceptionCapture::Reset();
        log->Clear();
        SetWebSwitch(c.webSwitch ? 1 : 0);
        if (!c.slotFilled) YarvExceptionCapture::exceptionSwitch.Clear();
        YarvExceptionCapture::InitExceptionCapture(c.isCapture, 10);
        MakePool("a");
        EXPECT_FALSE(YarvExceptionCapture::isOpenCapture) << c.what;
        EXPECT_TRUE(Queue().empty()) << c.what;
        EXPECT_FALSE(log->Contains("InitExceptionCapture")) << c.what;
    }
}

TEST_F(ExceptionCaptureTest, ACorruptionErrorPrintsTheNamesOnce) {
    YarvExceptionCapture::InitExceptionCapture(true, 10);
    MakePool("ui_main");
    MakePool("hero");
    // Hands over and then drops whatever setting up the pools logged, so the checks below see only
    // lines caused by the messages that follow.
    Deliver();
    log->Clear();
    // Much the same words as the error below, but as a warning: the level has to match as well as
    // the text.
    engine::Log::Warning("The file 'none' is corrupted");
    Deliver();
    EXPECT_TRUE(Printed().empty());
    engine::Log::Error("The file 'none' is corrupted! Remove it and launch again.");
    Deliver();
    // One entry after two deliveries shows that the printed list, itself an error line, does not
    // set off another print when it comes back.
    EXPECT_EQ(Printed(), std::vector<std::string>{"AB资源异常名单:#ui_main#hero"});
    log->Clear();
    // A second built-in pattern. Printing did not empty the queue, so the names are there to be
    // printed again.
    engine::Log::Error("Position out of bounds!");
    Deliver();
    EXPECT_EQ(Printed().size(), 1u);
}

TEST_F(ExceptionCaptureTest, ASetListIsCompiledOnceAndABadPatternIsReportedThen) {
    // The first pattern has an unclosed parenthesis and cannot compile; the second is valid. The
    // bad one must neither stop the good one from working nor vanish from the list that is read
    // back.
    YarvExceptionCapture::exceptionInfoList = {"bundle (\\d+ broken", "bundle \\d+ broken"};
    const auto warnings = log->Texts(engine::LogLevel::Warning);
    ASSERT_EQ(warnings.size(), 1u) << "reported when the list is set";
    EXPECT_NE(warnings[0].find("\"bundle (\\d+ broken\""), std::string::npos) << warnings[0];
    EXPECT_EQ(YarvExceptionCapture::exceptionInfoList.patterns().size(), 2u) << "the list reads as it was set";
    YarvExceptionCapture::InitExceptionCapture(true, 10);
    MakePool("hero");
    Deliver();
    // Also drops the warning from setting the list, so the later check for no warnings covers the
    // three matching lines alone.
    log->Clear();
    for (int i = 0; i < 3; ++i) {
        engine::Log::Error("bundle " + std::to_string(i) + " broken");
        Deliver();
    }
    EXPECT_EQ(Printed().size(), 3u) << "the good pattern matches";
    EXPECT_TRUE(log->Texts(engine::LogLevel::Warning).empty()) << "nothing compiled again per line";
    log->Clear();
    engine::Log::Error("The file 'none' is corrupted");
    Deliver();
    EXPECT_TRUE(Printed().empty()) << "the defaults were replaced";
}

TEST_F(ExceptionCaptureTest, ClearStopsCaptureButKeepsTheNamesForPrintAB) {
    YarvExceptionCapture::InitExceptionCapture(true, 10);
    MakePool("kept");
    YarvExceptionCapture::Clear();
    // Made after Clear, so it must not join the queue, while "kept" stays.
    MakePool("late");
    log->Clear();
    engine::Log::Error("The file 'none' is corrupted");
    Deliver();
    EXPECT_TRUE(Printed().empty());
    EXPECT_EQ(Queue(), std::vector<std::string>{"kept"});
    // A direct call prints the queue even though capture is off.
    YarvExceptionCapture::PrintAB();
    EXPECT_EQ(Printed(), std::vector<std::string>{"AB资源异常名单:#kept"});
}

TEST_F(ExceptionCaptureTest, WithoutTheViewerNamesAreKeptButNeverPrintedByThemselves) {
    // The viewer component still exists and still delivers, but no object goes by the name
    // "Reporter" when the capture starts, so the capture does not hear the log lines. Renaming
    // after InitExceptionCapture would not test this.
    engine::SceneObject::Find("Reporter")->SetName("Other");
    YarvExceptionCapture::InitExceptionCapture(true, 10);
    MakePool("a");
    engine::Log::Error("The file 'none' is corrupted");
    Deliver();
    EXPECT_EQ(Queue(), std::vector<std::string>{"a"});
    EXPECT_TRUE(Printed().empty());
}

}  // namespace
