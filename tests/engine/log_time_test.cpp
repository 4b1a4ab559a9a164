/*
 * Checks log capture under several threads, and the two kinds of time: a frame clock advanced by
 * BeginFrame, and a real-time source that the test replaces with a manual clock. No test here
 * waits for real time to pass.
 */
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/log/Log.h"
#include "engine/time/Time.h"
#include "tests/support/ManualClock.h"

using namespace engine;

TEST(Log, CaptureSeesLevelsAndLinesFromThreadsWhole) {
    ScopedLogCapture capture;
    Log::Info("plain");
    Log::Warning("[模块] 警告");
    Log::ErrorF("row {0} of {1}", 3, 7);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 100; ++i) Log::Exception("thread-" + std::to_string(t));
        });
    for (auto& th : threads) th.join();

    EXPECT_TRUE(capture->Contains(LogLevel::Warning, "[模块] 警告"));
    EXPECT_TRUE(capture->Contains(LogLevel::Error, "row 3 of 7"));
    EXPECT_EQ(capture->Count(LogLevel::Exception), 400u);
    // Together with the count of 4 × 100, this shows that no line was lost or mixed into another.
    for (auto& text : capture->Texts(LogLevel::Exception)) EXPECT_EQ(text.rfind("thread-", 0), 0u);
}

TEST(Time, FrameClockScalesAndManualSourceMovesTogether) {
    testsupport::ScopedManualClock clock;
    Time::SetTimeScale(0.5f);
    Time::BeginFrame(0.1f);
    Time::BeginFrame(0.1f);
    // Two frames of 0.1 give 0.2 unscaled; at scale 0.5 the game time is 0.1 and the last step
    // 0.05.
    EXPECT_EQ(Time::frameCount(), 2);
    EXPECT_FLOAT_EQ(Time::unscaledTime(), 0.2f);
    EXPECT_FLOAT_EQ(Time::time(), 0.1f);
    EXPECT_FLOAT_EQ(Time::deltaTime(), 0.05f);

    int64_t utc0 = Time::UtcNowMilliseconds();
    clock->Advance(1.5);
    EXPECT_DOUBLE_EQ(Time::realtimeSinceStartup(), 1.5);
    EXPECT_EQ(Time::UtcNowMilliseconds() - utc0, 1500);
    EXPECT_EQ(Time::MonotonicNanoseconds(), 1500000000);
    clock->SetUtcMilliseconds(0);  // the wall clock jumps; the stopwatch does not
    EXPECT_EQ(Time::MonotonicNanoseconds(), 1500000000);

    // A negative scale is clamped to 0, so time stops and never runs backwards.
    Time::SetTimeScale(-3);
    EXPECT_EQ(Time::timeScale(), 0.f);
}
