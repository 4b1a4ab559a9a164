// The step and sub-step machine: running order, jumps, stops, flow errors.
#include <gtest/gtest.h>

#include "engine/core/Player.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "startup/framework/StartUpStep.h"
#include "tests/startup/StepProbes.h"

using namespace YarvGame::StartUp;
using namespace startuptest;

namespace {

// Keeps a step beside the probes bound to it. subs follows the order of Build's template
// arguments, so subs[1] is the second class named, and a test can steer or inspect a probe after
// binding.
struct Built {
    std::shared_ptr<StartUpStep> step;
    std::vector<std::shared_ptr<Probe>> subs;
};

template <typename... Subs>
Built Build(const Journal& log) {
    // The fold expression makes the probes from left to right on one shared journal, so the order
    // of entries across sub-steps can be compared. The step is bound here but not started, which
    // leaves time to set hooks.
    Built b;
    // The step must be owned by a shared_ptr before BindSubSteps, which throws for a step on the
    // stack.
    b.step = std::make_shared<StartUpStep>();
    (b.subs.push_back(std::make_shared<Subs>(log)), ...);
    b.step->BindSubSteps({b.subs.begin(), b.subs.end()});
    // Capturing the journal pointer by value keeps the journal alive as long as the callback.
    b.step->stepEndCallBack = [log] { log->push_back("end"); };
    return b;
}

}  // namespace

// Each onStart hook finishes its probe while the step is still inside Start, so the advance to B,
// to C and past the end happens within that single call, with no update in between.
TEST(StartUpStep, SubStepsThatEndInStartRunInOneCallToTheEndCallback) {
    struct Case {
        const char* how;
        std::function<void(Probe&)> finish;
        SubStepState state;
        bool paused;
    };
    // The three ways of finishing give the same journal and differ in what they leave on the
    // probe: End, End with the pause flag, or the untouched Start state.
    const std::vector<Case> cases = {
        {"Finish", [](Probe& p) { p.Finish(); }, SubStepState::End, false},
        {"FinishAndPause", [](Probe& p) { p.FinishAndPause(); }, SubStepState::End, true},
        // Advances the step, the sub-step keeps its state.
        {"FinishDirectly", [](Probe& p) { p.FinishDirectly(); }, SubStepState::Start, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        auto log = std::make_shared<std::vector<std::string>>();
        Built b = Build<ProbeA, ProbeB, ProbeC>(log);
        // The hooks run during Start, so they have to be in place before it.
        for (auto& s : b.subs) s->onStart = c.finish;
        b.step->Start();
        EXPECT_EQ(*log, (std::vector<std::string>{"ProbeA.Start", "ProbeB.Start", "ProbeC.Start", "end"}));
        for (auto& s : b.subs) {
            EXPECT_EQ(s->state, c.state);
            EXPECT_EQ(s->IsPause(), c.paused);
        }
        EXPECT_EQ(b.step->CurrentSubStep(), nullptr);
        // Past the end, another advance completes the step again.
        b.step->NextSubStep();
        EXPECT_EQ(log->back(), "end");
        // The last entry was "end" even before the extra advance, so the count is the real proof:
        // one from Start and one from NextSubStep.
        EXPECT_EQ(std::count(log->begin(), log->end(), "end"), 2);
    }
}

// SubStepForEnd finishes by itself when started and is left in End and paused, as after
// FinishAndPause. A's Finish therefore carries the run straight to the end callback.
TEST(StartUpStep, SubStepForEndEndsTheRunAndAnEmptyStepNeverCompletes) {
    auto log = std::make_shared<std::vector<std::string>>();
    auto step = std::make_shared<StartUpStep>();
    auto a = std::make_shared<ProbeA>(log);
    auto last = std::make_shared<SubStepForEnd>();
    step->BindSubSteps({a, last});
    step->stepEndCallBack = [log] { log->push_back("end"); };
    a->onStart = [](Probe& p) { p.Finish(); };
    step->Start();
    EXPECT_EQ(*log, (std::vector<std::string>{"ProbeA.Start", "end"}));
    EXPECT_EQ(last->state, SubStepState::End);
    EXPECT_TRUE(last->IsPause());

    // With no sub-steps, Start, update and continue do nothing: no completion is reported, and no
    // flow error is thrown although nothing is in Wait.
    auto empty = std::make_shared<StartUpStep>();
    empty->BindSubSteps({});
    bool ended = false;
    empty->stepEndCallBack = [&] { ended = true; };
    empty->Start();
    empty->OnUpdate();
    empty->ContinueSubStep();
    EXPECT_FALSE(ended);
    EXPECT_EQ(empty->CurrentSubStep(), nullptr);
}

// The target is matched on the exact dynamic type, not on inheritance, and the first match in list
// order wins.
TEST(StartUpStep, GoStepTakesTheFirstSubStepOfTheExactClass) {
    struct Case {
        const char* what;
        std::type_index target;
        int expectIndex;  // -1: nothing happens
    };
    // The list below is A, B, B, DerivedA. ProbeB matches indexes 1 and 2 and gives 1, while Probe
    // matches nothing although the listed probes derive from it.
    const std::vector<Case> cases = {
        {"exact class, first of two", typeid(ProbeB), 1},
        {"derived class listed later", typeid(ProbeDerivedA), 3},
        {"class not in the list", typeid(ProbeUnlisted), -1},
        {"base class of listed sub-steps", typeid(Probe), -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto log = std::make_shared<std::vector<std::string>>();
        auto step = std::make_shared<StartUpStep>();
        std::vector<std::shared_ptr<Probe>> subs = {
            std::make_shared<ProbeA>(log, "a"), std::make_shared<ProbeB>(log, "b1"),
            std::make_shared<ProbeB>(log, "b2"), std::make_shared<ProbeDerivedA>(log, "d")};
        step->BindSubSteps({subs.begin(), subs.end()});
        step->Start();
        // Drops A's own start entry, so what follows in the journal comes from the jump alone.
        log->clear();
        step->GoStep(c.target);
        if (c.expectIndex < 0) {
            // An unknown target leaves the current sub-step in place and does not restart it.
            EXPECT_EQ(step->CurrentSubStep(), subs[0].get());
            EXPECT_TRUE(log->empty());
        } else {
            EXPECT_EQ(step->CurrentSubStep(), subs[size_t(c.expectIndex)].get());
            EXPECT_EQ(*log, (std::vector<std::string>{subs[size_t(c.expectIndex)]->name + ".Start"}));
        }
        // GetSubStep follows the same matching rule and returns null where GoStep does nothing.
        EXPECT_EQ(step->GetSubStep(c.target), c.expectIndex < 0 ? nullptr : subs[size_t(c.expectIndex)].get());
    }
}

// Go pauses the calling sub-step first and starts the target afterwards. The order matters for a
// jump to itself: pausing last would leave the restarted sub-step paused.
TEST(StartUpStep, GoPausesTheCallerAndAJumpToItselfRestartsIt) {
    auto log = std::make_shared<std::vector<std::string>>();
    Built b = Build<ProbeA, ProbeB, ProbeC>(log);
    b.step->Start();
    b.subs[0]->Go<ProbeC>();
    EXPECT_TRUE(b.subs[0]->IsPause());
    EXPECT_EQ(b.step->CurrentSubStep(), b.subs[2].get());
    EXPECT_FALSE(b.subs[2]->IsPause());

    b.subs[2]->Go<ProbeC>();
    EXPECT_FALSE(b.subs[2]->IsPause());  // the restart cleared it again
    EXPECT_EQ(log->back(), "ProbeC.Start");
    // Pause and UnPause of the step reach the current sub-step only.
    b.step->Pause();
    EXPECT_TRUE(b.subs[2]->IsPause());
    EXPECT_FALSE(b.subs[1]->IsPause());
    b.step->UnPause();
    EXPECT_FALSE(b.subs[2]->IsPause());
}

TEST(StartUpStep, ContinueOnlyFromWait) {
    for (SubStepState from : {SubStepState::None, SubStepState::Start, SubStepState::End}) {
        SCOPED_TRACE(int(from));
        auto log = std::make_shared<std::vector<std::string>>();
        Built b = Build<ProbeA>(log);
        b.step->Start();
        // The state is written directly, so each case reaches Continue without running the
        // sub-step there.
        b.subs[0]->state = from;
        try {
            b.step->ContinueSubStep();
            // ADD_FAILURE records the failure without throwing, so the remaining states are still
            // tried.
            ADD_FAILURE() << "no flow error";
        } catch (const StartUpFlowException& e) {
            EXPECT_STREQ(e.what(), "[Login.Step7]流程错误，调用Continue的时候状态不是wait");
        }
        // A refused Continue leaves the state as it was.
        EXPECT_EQ(b.subs[0]->state, from);
    }
    auto log = std::make_shared<std::vector<std::string>>();
    Built b = Build<ProbeA>(log);
    b.step->Start();
    b.subs[0]->state = SubStepState::Wait;
    b.step->ContinueSubStep();
    EXPECT_EQ(b.subs[0]->state, SubStepState::End);
    // Continue does not end the sub-step's run: its own next update acts on End.
    EXPECT_EQ(b.step->CurrentSubStep(), b.subs[0].get());
}

// Binding swaps the list but not the index. After A finishes the index is 1, so c2 is current
// although it was not started; Start goes back to index 0 and c1.
TEST(StartUpStep, RebindingReplacesTheListAndKeepsTheIndexUntilTheNextStart) {
    auto log = std::make_shared<std::vector<std::string>>();
    Built b = Build<ProbeA, ProbeB>(log);
    b.step->Start();
    b.subs[0]->Finish();  // index 1
    auto c1 = std::make_shared<ProbeC>(log, "c1");
    auto c2 = std::make_shared<ProbeC>(log, "c2");
    b.step->BindSubSteps({c1, c2});
    EXPECT_EQ(b.step->GetSubSteps().size(), 2u);
    EXPECT_EQ(b.step->CurrentSubStep(), c2.get());
    b.step->Start();
    EXPECT_EQ(b.step->CurrentSubStep(), c1.get());
}

TEST(StartUpStep, UnnamedStepsAndSubStepsShowTheirClassName) {
    engine::ScopedLogCapture cap;
    auto log = std::make_shared<std::vector<std::string>>();
    Built b = Build<ProbeA>(log);
    b.step->Start();
    EXPECT_TRUE(cap->Contains("StartUpSubStep:ProbeA,Start"));
    EXPECT_EQ(b.step->ToString(), "StartUpStep");
    EXPECT_EQ(std::make_shared<StepX>()->ToString(), "StepX");
    // A name given to the constructor takes the place of the class name in the log line.
    auto named = std::make_shared<ProbeA>(log, "Named");
    named->Start();
    EXPECT_TRUE(cap->Contains("StartUpSubStep:Named,Start"));
    // A step made on the stack cannot hand its sub-steps a reference to itself.
    StepX onStack;
    EXPECT_THROW(onStack.BindSubSteps({named}), engine::InvalidOperationException);
    // A missing sub-step is refused before the list changes.
    auto step = std::make_shared<StepX>();
    step->BindSubSteps({named});
    EXPECT_THROW(step->BindSubSteps({named, nullptr}), engine::ArgumentNullException);
    // The size is still 1 rather than 2, so the earlier list survived the refused call.
    EXPECT_EQ(step->GetSubSteps().size(), 1u);
}

namespace {

// The world is reset on both sides of a test, so the host object and its routines do not carry
// over.
class StopFixture : public ::testing::Test {
protected:
    void SetUp() override { engine::World::Reset(); }
    void TearDown() override { engine::World::Reset(); }

    // OnStop returns a routine that needs a component to run on; Player::Step then moves it
    // forward.
    RoutineHost* MakeHost() { return engine::SceneObject::Create("host")->AddComponent<RoutineHost>(); }
};

}  // namespace

// The stops run one after another, not side by side, and include B and C, which had not been
// started.
TEST_F(StopFixture, OnStopStopsEverySubStepInOrderEachToItsEnd) {
    auto log = std::make_shared<std::vector<std::string>>();
    Built b = Build<ProbeA, ProbeB, ProbeC>(log);
    b.subs[1]->slowStop = true;
    b.step->Start();  // only A was started
    log->clear();
    RoutineHost* host = MakeHost();
    engine::RoutineHandle stop = host->StartRoutine(b.step->OnStop());
    // Five frames are enough for A to stop and B to begin. slowStop then holds B until its state
    // becomes End, however many frames pass.
    for (int i = 0; i < 5; ++i) engine::Player::Step(1 / 60.f);
    // B winds down: C's stop has not begun.
    EXPECT_EQ(*log, (std::vector<std::string>{"ProbeA.StopStart", "ProbeA.StopEnd", "ProbeB.StopStart"}));
    EXPECT_TRUE(stop.IsRunning());
    b.subs[1]->state = SubStepState::End;
    // The frame limit makes a stop that hangs fail the next check instead of looping forever.
    for (int i = 0; i < 5 && stop.IsRunning(); ++i) engine::Player::Step(1 / 60.f);
    EXPECT_FALSE(stop.IsRunning());
    EXPECT_EQ(*log, (std::vector<std::string>{"ProbeA.StopStart", "ProbeA.StopEnd", "ProbeB.StopStart",
                                              "ProbeB.StopEnd", "ProbeC.StopStart", "ProbeC.StopEnd"}));
    for (auto& s : b.subs) {
        EXPECT_TRUE(s->stopStarted());
        EXPECT_TRUE(s->stopEnded());
        EXPECT_EQ(s->state, SubStepState::End);
    }
    // A restart clears the stop flags again.
    b.step->Start();
    EXPECT_FALSE(b.subs[0]->stopStarted());
    EXPECT_FALSE(b.subs[0]->stopEnded());
    EXPECT_EQ(b.subs[0]->state, SubStepState::Start);
}

TEST_F(StopFixture, OnDestroyReachesEverySubStepInOrder) {
    auto log = std::make_shared<std::vector<std::string>>();
    Built b = Build<ProbeA, ProbeB>(log);
    log->clear();
    // The step was not started, yet both sub-steps are told, so destruction does not depend on how
    // far the run got.
    b.step->OnDestroy();
    EXPECT_EQ(*log, (std::vector<std::string>{"ProbeA.Destroy", "ProbeB.Destroy"}));
}
