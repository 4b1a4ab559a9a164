// Delayed calls by name: they run once on scaled time, die with their component, and are cancelled by
// name or all at once.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Invoke.h"
#include "engine/core/Player.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/time/Time.h"
#include "tests/support/ManualClock.h"

namespace {

// Declares no hooks, so whatever lands in calls comes from the Invoker and not from the
// component's own frame work.
struct Host : engine::Component {};

class InvokeTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::World::Reset();
        host = engine::SceneObject::Create("Host")->AddComponent<Host>();
    }
    void TearDown() override {
        // The scale is put back here so that a test ending with the clock stopped can't freeze the
        // next one.
        engine::Time::SetTimeScale(1.0f);
        engine::World::Reset();
    }
    // Moves the manual clock by the same dt that Step gets, before the step, so the clock and the
    // frame's delta agree.
    void Frame(float dt) {
        clock->Advance(dt);
        engine::Player::Step(dt);
    }
    testsupport::ScopedManualClock clock;
    Host* host = nullptr;
    std::vector<std::string> calls;
};

TEST_F(InvokeTest, ACallRunsOnceWhenTheScaledClockReachesIt) {
    engine::Invoker::Invoke(*host, "Fire", 0.5f, [this] { calls.push_back("Fire"); });
    EXPECT_TRUE(engine::Invoker::IsInvoking(*host, "Fire"));
    Frame(0.25f);
    engine::Time::SetTimeScale(0.0f);
    // Only 0.25 s of scaled time has passed, and this second adds 0. The next 0.25 s brings it to
    // exactly 0.5, so a call due at that instant already runs.
    Frame(1.0f);
    EXPECT_TRUE(calls.empty()) << "a stopped clock holds it";
    engine::Time::SetTimeScale(1.0f);
    Frame(0.25f);
    EXPECT_EQ(calls, std::vector<std::string>{"Fire"});
    Frame(1.0f);
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_FALSE(engine::Invoker::IsInvoking(*host, "Fire"));
}

TEST_F(InvokeTest, CancelByNameOrAllAndDestructionDropCalls) {
    engine::Invoker::Invoke(*host, "A", 0.1f, [this] { calls.push_back("A"); });
    // Two pending calls share one name. The 0.25 s frame passes both due times, so either one
    // surviving the cancel would show up in calls.
    engine::Invoker::Invoke(*host, "A", 0.2f, [this] { calls.push_back("A2"); });
    engine::Invoker::Invoke(*host, "B", 0.1f, [this] { calls.push_back("B"); });
    engine::Invoker::CancelInvoke(*host, "A");
    Frame(0.25f);
    EXPECT_EQ(calls, std::vector<std::string>{"B"});

    engine::Invoker::Invoke(*host, "C", 0.1f, [this] { calls.push_back("C"); });
    engine::Invoker::CancelInvoke(*host);
    auto* other = engine::SceneObject::Create("Other")->AddComponent<Host>();
    // Made after the nameless cancel and on a different host, so only the destruction of that host
    // can stop D. Its lambda captures the test, not the host, so a stray run would be recorded.
    engine::Invoker::Invoke(*other, "D", 0.1f, [this] { calls.push_back("D"); });
    engine::DestroyImmediate(other->sceneObject());
    Frame(0.25f);
    EXPECT_EQ(calls, std::vector<std::string>{"B"});
}

}  // namespace

namespace {

TEST_F(InvokeTest, ARepeatingCallRunsAtItsRateUntilItCancelsItself) {
    engine::Invoker::InvokeRepeating(*host, "Tick", 1.0f, 0.5f, [this] {
        calls.push_back("Tick");
        // The cancel comes from inside the running call, so the Invoker must cope with losing the
        // entry it is executing.
        if (calls.size() == 3) engine::Invoker::CancelInvoke(*host, "Tick");
    });
    Frame(0.75f);
    EXPECT_TRUE(calls.empty());
    Frame(0.25f);  // 1.0
    Frame(0.25f);
    EXPECT_EQ(calls.size(), 1u);
    Frame(0.25f);  // 1.5
    EXPECT_EQ(calls.size(), 2u);
    // Scaled time goes from 1.5 to 3.5, passing the due times 2.0, 2.5, 3.0 and 3.5, yet only one
    // run follows. It is the third, which cancels the repetition.
    Frame(2.0f);  // one run per due frame, however long it was
    EXPECT_EQ(calls.size(), 3u);
    EXPECT_FALSE(engine::Invoker::IsInvoking(*host, "Tick"));
    Frame(2.0f);
    EXPECT_EQ(calls.size(), 3u);
}

}  // namespace
